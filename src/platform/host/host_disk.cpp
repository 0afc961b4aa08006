// Volumes of the simulated Windows: drive types, free space, the temporary
// folder and the process id.
#include <algorithm>
#include <cstring>

#include "platform/host/host_world.h"

namespace hostsim::detail {

namespace {

constexpr uint32_t kSectorsPerCluster = 8;
constexpr uint32_t kBytesPerSector = 512;
constexpr uint64_t kBytesPerCluster = uint64_t{kSectorsPerCluster} * kBytesPerSector;
constexpr uint64_t kDiscBytes = uint64_t{650} << 20;

// The drive of a root text such as "C:", "C:\" or "C:\Game\"; null when the
// text names no mapped drive, or an optical drive without a disc.
const DriveState* volumeOf(const char* root) {
  if (!root || !root[0] || root[1] != ':') return nullptr;
  const int index = driveIndexOf(root[0]);
  if (index < 0) return nullptr;
  const auto& drive = world().drives[index];
  if (!drive || drive->folder.empty()) return nullptr;
  return &*drive;
}

uint64_t totalBytesOf(const DriveState& drive) {
  if (drive.type == kDriveCdrom) return std::max(kDiscBytes, drive.freeToCaller);
  return std::max(kDefaultTotalBytes, drive.freeToCaller);
}

uint32_t clustersOf(uint64_t bytes) {
  return static_cast<uint32_t>(std::min<uint64_t>(bytes / kBytesPerCluster, UINT32_MAX));
}

}  // namespace

}  // namespace hostsim::detail

namespace plat {

using namespace hostsim::detail;

FreeSpaceQuery queryDiskFreeSpaceEx(const char* root) {
  FreeSpaceQuery query{};
  if (!world().extendedFreeSpace) return query;
  query.available = 1;
  const DriveState* drive = volumeOf(root);
  if (!drive || drive->failFreeSpace) return query;
  query.ok = 1;
  query.freeToCaller = drive->freeToCaller;
  query.totalFree = drive->freeToCaller;
  query.totalBytes = totalBytesOf(*drive);
  return query;
}

int queryDiskFreeSpaceClusters(const char* root, uint32_t* sectorsPerCluster, uint32_t* bytesPerSector,
                               uint32_t* freeClusters, uint32_t* totalClusters) {
  const DriveState* drive = volumeOf(root);
  if (!drive || drive->failFreeSpace) return 0;
  if (sectorsPerCluster) *sectorsPerCluster = kSectorsPerCluster;
  if (bytesPerSector) *bytesPerSector = kBytesPerSector;
  if (freeClusters) *freeClusters = clustersOf(drive->freeToCaller);
  if (totalClusters) *totalClusters = clustersOf(totalBytesOf(*drive));
  return 1;
}

uint32_t getDriveType(const char* driveText) {
  if (!driveText || !driveText[0] || driveText[1] != ':') return kDriveNoRootDir;
  if (driveText[2] != '\0' && !(driveText[2] == '\\' && driveText[3] == '\0')) return kDriveNoRootDir;
  const int index = driveIndexOf(driveText[0]);
  if (index < 0) return kDriveNoRootDir;
  const auto& drive = world().drives[index];
  return drive ? drive->type : kDriveNoRootDir;
}

uint32_t getTempFolder(char* buffer, uint32_t size) {
  std::string folder = world().tempFolder;
  if (folder.empty()) return 0;
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  const auto length = static_cast<uint32_t>(folder.size());
  // Too small a buffer: the size needed, terminator included, and no text.
  if (!buffer || size <= length) return length + 1;
  std::memcpy(buffer, folder.c_str(), length + 1);
  return length;
}

uint32_t getProcessId() { return world().processId; }

}  // namespace plat
