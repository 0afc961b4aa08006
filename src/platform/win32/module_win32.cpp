// The program's own module and process: the embedded package resource, COM
// and the error mode.
#include <windows.h>
#include <objbase.h>

#include "platform/platform.h"
#include "platform/win32/win32_handles.h"

namespace plat {

int findPackageResource(Instance instance, const uint8_t** bytes, uint32_t* size) {
  HMODULE module = win32::toHinstance(instance);
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(102), "UPDATE");
  if (found == nullptr) return 0;
  DWORD length = SizeofResource(module, found);
  if (length == 0) return 0;
  HGLOBAL loaded = LoadResource(module, found);
  if (loaded == nullptr) return 0;
  const void* locked = LockResource(loaded);
  if (locked == nullptr) return 0;
  *bytes = static_cast<const uint8_t*>(locked);
  *size = length;
  return 1;
}

void initializeCom() { CoInitialize(nullptr); }

void suppressCriticalErrorBoxes() { SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS); }

}  // namespace plat
