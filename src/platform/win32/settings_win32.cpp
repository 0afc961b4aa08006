// Text comparison, profile files and the current user's registry.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/win32_handles.h"

namespace plat {

using win32::fromHkey;
using win32::toHkey;

int compareNoCase(const char* a, const char* b) { return lstrcmpiA(a, b); }

uint32_t readProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                           uint32_t size, const char* path) {
  return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, path);
}

long openUserRegistryKey(const char* subKey, uint32_t access, RegKey* key) {
  HKEY opened = nullptr;
  LONG result = RegOpenKeyExA(HKEY_CURRENT_USER, subKey, 0, access, &opened);
  *key = result == ERROR_SUCCESS ? fromHkey(opened) : nullptr;
  return result;
}

long queryRegistryValue(RegKey key, const char* name, void* data, uint32_t* size) {
  DWORD capacity = *size;
  LONG result = RegQueryValueExA(toHkey(key), name, nullptr, nullptr, static_cast<BYTE*>(data), &capacity);
  *size = capacity;
  return result;
}

long closeRegistryKey(RegKey key) { return RegCloseKey(toHkey(key)); }

}  // namespace plat
