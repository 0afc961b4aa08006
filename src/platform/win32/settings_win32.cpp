// Text comparison and conversion, profile files and the current user's registry.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/win32_handles.h"

namespace plat {

using win32::fromHkey;
using win32::toHkey;

int compareNoCase(const char* a, const char* b) { return lstrcmpiA(a, b); }

uint32_t narrowUnicodeUnit(uint16_t unit, char (&out)[2], int* exact) {
  constexpr UINT kCodePage = 932;
  const wchar_t wide = static_cast<wchar_t>(unit);
  int length = WideCharToMultiByte(kCodePage, 0, &wide, 1, out, sizeof out, nullptr, nullptr);
  if (length <= 0) {
    out[0] = '?';
    length = 1;
  }
  if (exact != nullptr) {
    char strict[2];
    BOOL usedDefault = FALSE;
    const int strictLength =
        WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, &wide, 1, strict, sizeof strict, nullptr, &usedDefault);
    *exact = strictLength > 0 && !usedDefault ? 1 : 0;
  }
  return static_cast<uint32_t>(length);
}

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
