// The program's own module and process: the embedded package and its
// digest, COM and the error mode.
#include <windows.h>
#include <objbase.h>

#include "platform/platform.h"
#include "platform/win32/win32_handles.h"

namespace plat {

namespace {

// Whether the module has a resource of type name "UPDATE" and that id; when
// it has, its bytes and size, or null bytes and size 0 when it is empty or
// cannot be loaded and locked.
bool findUpdateResource(HMODULE module, WORD id, const uint8_t** bytes, uint32_t* size) {
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), "UPDATE");
  if (found == nullptr) return false;
  *bytes = nullptr;
  *size = 0;
  const DWORD length = SizeofResource(module, found);
  if (length == 0) return true;
  HGLOBAL loaded = LoadResource(module, found);
  if (loaded == nullptr) return true;
  const void* locked = LockResource(loaded);
  if (locked == nullptr) return true;
  *bytes = static_cast<const uint8_t*>(locked);
  *size = length;
  return true;
}

}  // namespace

int findPackageResource(Instance instance, const uint8_t** bytes, uint32_t* size) {
  const uint8_t* found = nullptr;
  uint32_t length = 0;
  if (!findUpdateResource(win32::toHinstance(instance), 102, &found, &length) || found == nullptr) return 0;
  *bytes = found;
  *size = length;
  return 1;
}

int findDigestResource(Instance instance, const uint8_t** bytes, uint32_t* size) {
  return findUpdateResource(win32::toHinstance(instance), 103, bytes, size) ? 1 : 0;
}

void initializeCom() { CoInitialize(nullptr); }

void suppressCriticalErrorBoxes() { SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS); }

}  // namespace plat
