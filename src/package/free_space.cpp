// Free space of a volume: the extended query when the system has it, else
// the cluster geometry; and the volume root a path names.
#include "package/package_reader.h"

void driveOfPath(const char* path, char (&drive)[3]) {
  drive[0] = path[0];
  drive[1] = path[0] != '\0' ? path[1] : '\0';
  drive[2] = '\0';
}

int queryFreeSpace(const char* root, uint64_t* freeToCaller, uint64_t* totalBytes, uint64_t* totalFree) {
  const plat::FreeSpaceQuery extended = plat::queryDiskFreeSpaceEx(root);
  if (extended.available && extended.ok) {
    *freeToCaller = extended.freeToCaller;
    *totalBytes = extended.totalBytes;
    if (totalFree != nullptr) *totalFree = extended.totalFree;
    return 1;
  }
  uint32_t sectorsPerCluster = 0;
  uint32_t bytesPerSector = 0;
  uint32_t freeClusters = 0;
  uint32_t totalClusters = 0;
  if (!plat::queryDiskFreeSpaceClusters(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters)) {
    return 0;
  }
  const uint64_t bytesPerCluster = uint64_t{sectorsPerCluster} * bytesPerSector;
  *freeToCaller = freeClusters * bytesPerCluster;
  *totalBytes = totalClusters * bytesPerCluster;
  if (totalFree != nullptr) *totalFree = *freeToCaller;
  return 1;
}
