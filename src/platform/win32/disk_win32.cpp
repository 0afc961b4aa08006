// Temporary folder, process id, free space and drive types.
#include <windows.h>

#include <array>

#include "platform/platform.h"

namespace plat {

namespace {

using GetDiskFreeSpaceExFn = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

// GetDiskFreeSpaceExA is looked up at run time, as systems without it are
// still served by the cluster query. Once found, the address is kept for the
// process (kernel32 stays loaded in every process, so releasing our extra
// reference leaves it valid); a failed lookup is tried again next time.
GetDiskFreeSpaceExFn lookUpDiskFreeSpaceEx() {
  static GetDiskFreeSpaceExFn found = nullptr;
  if (found != nullptr) return found;
  HMODULE kernel = LoadLibraryA("kernel32.dll");
  if (kernel == nullptr) return nullptr;
  FARPROC address = GetProcAddress(kernel, "GetDiskFreeSpaceExA");
  // Through the generic function pointer type, which converts to any other
  // without a cast-function-type warning.
  found = reinterpret_cast<GetDiskFreeSpaceExFn>(reinterpret_cast<void (*)()>(address));
  FreeLibrary(kernel);
  return found;
}

}  // namespace

uint32_t getTempFolder(char* buffer, uint32_t size) { return GetTempPathA(size, buffer); }

uint32_t getProcessId() { return GetCurrentProcessId(); }

FreeSpaceQuery queryDiskFreeSpaceEx(const char* root) {
  FreeSpaceQuery query{};
  GetDiskFreeSpaceExFn getFreeSpace = lookUpDiskFreeSpaceEx();
  if (getFreeSpace == nullptr) return query;
  query.available = 1;
  ULARGE_INTEGER freeToCaller{}, totalBytes{}, totalFree{};
  query.ok = getFreeSpace(root, &freeToCaller, &totalBytes, &totalFree) ? 1 : 0;
  if (query.ok) {
    query.freeToCaller = freeToCaller.QuadPart;
    query.totalBytes = totalBytes.QuadPart;
    query.totalFree = totalFree.QuadPart;
  }
  return query;
}

int queryDiskFreeSpaceClusters(const char* root, uint32_t* sectorsPerCluster, uint32_t* bytesPerSector,
                               uint32_t* freeClusters, uint32_t* totalClusters) {
  DWORD sectors = 0, bytes = 0, freeCount = 0, totalCount = 0;
  if (!GetDiskFreeSpaceA(root, &sectors, &bytes, &freeCount, &totalCount)) return 0;
  *sectorsPerCluster = sectors;
  *bytesPerSector = bytes;
  *freeClusters = freeCount;
  *totalClusters = totalCount;
  return 1;
}

uint32_t getDriveType(const char* driveText) {
  // "D:" becomes the root "D:\" that GetDriveTypeA requires; a text that
  // already ends in a backslash is passed as it is.
  std::array<char, MAX_PATH + 1> root{};
  size_t length = 0;
  while (driveText[length] != '\0' && length < MAX_PATH - 1) {
    root[length] = driveText[length];
    ++length;
  }
  if (length == 0 || root[length - 1] != '\\') root[length++] = '\\';
  root[length] = '\0';
  return GetDriveTypeA(root.data());
}

}  // namespace plat
