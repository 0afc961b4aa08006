// The temporary folder, drive type and free space of the scratch drive.
#include <cstring>
#include <string>

#include "contract_support.h"

namespace {

using SystemContract = ContractTest;

TEST_F(SystemContract, TempFolderIsAnExistingFolderEndingInABackslash) {
  char buffer[260] = {};
  const uint32_t length = plat::getTempFolder(buffer, sizeof buffer);
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, sizeof buffer);
  EXPECT_EQ(length, std::strlen(buffer));
  EXPECT_EQ(buffer[length - 1], '\\');
  EXPECT_NE(plat::getFileAttributes(buffer) & plat::kAttrDirectory, 0u);
  EXPECT_NE(plat::getFileAttributes(buffer), plat::kInvalidAttributes);

  // Too small a buffer: the size needed, terminator included.
  char small[2] = {'x', 'y'};
  EXPECT_EQ(plat::getTempFolder(small, sizeof small), length + 1);
}

TEST_F(SystemContract, ScratchDriveIsFixed) {
  const std::string drive = folder.substr(0, 2);
  EXPECT_EQ(plat::getDriveType(drive.c_str()), 3u);
}

TEST_F(SystemContract, FreeSpaceOfTheScratchDriveIsSane) {
  const std::string drive = folder.substr(0, 2);
  for (const std::string& root : {drive, drive + "\\"}) {
    const plat::FreeSpaceQuery query = plat::queryDiskFreeSpaceEx(root.c_str());
    if (query.available) {
      EXPECT_EQ(query.ok, 1) << root;
      EXPECT_GT(query.totalBytes, 0u) << root;
      EXPECT_LE(query.freeToCaller, query.totalFree) << root;
      EXPECT_LE(query.totalFree, query.totalBytes) << root;
    }
    uint32_t sectors = 0;
    uint32_t bytes = 0;
    uint32_t freeClusters = 0;
    uint32_t totalClusters = 0;
    ASSERT_EQ(plat::queryDiskFreeSpaceClusters(root.c_str(), &sectors, &bytes, &freeClusters, &totalClusters), 1) << root;
    EXPECT_GT(sectors, 0u);
    EXPECT_GT(bytes, 0u);
    EXPECT_GT(totalClusters, 0u);
    EXPECT_LE(freeClusters, totalClusters);
  }
}

}  // namespace
