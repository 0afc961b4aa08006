// The shell's copy operation with its own progress window.
#include <windows.h>
#include <shellapi.h>

#include "platform/platform.h"
#include "platform/win32/win32_handles.h"

namespace plat {

int shellCopy(Window owner, const char* from, const char* to, uint16_t flags, int* anyAborted) {
  // Zero except for the members the copy needs: no progress title, no name
  // mappings.
  SHFILEOPSTRUCTA operation{};
  operation.hwnd = win32::toHwnd(owner);
  operation.wFunc = FO_COPY;
  operation.pFrom = from;
  operation.pTo = to;
  operation.fFlags = flags;
  int result = SHFileOperationA(&operation);
  if (anyAborted != nullptr) *anyAborted = operation.fAnyOperationsAborted ? 1 : 0;
  return result;
}

}  // namespace plat
