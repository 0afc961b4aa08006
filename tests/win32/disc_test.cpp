// Drive types and the shell copy from an optical drive. The runner gives
// this program a drive D: of type cdrom whose disc is the folder disc1 made
// by tests/win32/CMakeLists.txt:
//   DISC1.CHK, DATA\README.TXT, MOVIES\OPENING.DAT, MOVIES\表示\CLIP.DAT
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

constexpr uint32_t kDriveNoRootDir = 1;
constexpr uint32_t kDriveFixed = 3;
constexpr uint16_t kFileCopyFlags = plat::kFofNoConfirmation | plat::kFofNoConfirmMkdir;  // 0x0210
constexpr uint16_t kFolderCopyFlags = kFileCopyFlags | plat::kFofNoErrorUi;              // 0x0610

std::string readFileText(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "(missing)";
  char buffer[256];
  DWORD done = 0;
  ReadFile(file, buffer, sizeof buffer, &done, nullptr);
  CloseHandle(file);
  return std::string(buffer, done);
}

void writeFileText(const std::string& path, const std::string& text) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  DWORD done = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
  CloseHandle(file);
}

// A path as the shell copy takes it: a list of one path ended by two zeros.
std::string pathList(const std::string& path) { return path + std::string(2, '\0'); }

struct CopyOutcome {
  int result;
  int aborted;
};

CopyOutcome copyWithShell(const std::string& from, const std::string& to, uint16_t flags) {
  std::string fromList = pathList(from), toList = pathList(to);
  CopyOutcome outcome{-1, -1};
  outcome.result = plat::shellCopy(nullptr, fromList.c_str(), toList.c_str(), flags, &outcome.aborted);
  return outcome;
}

bool exists(const std::string& path) { return plat::getFileAttributes(path.c_str()) != plat::kInvalidAttributes; }

class DiscCopy : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { plat::initializeCom(); }

  // A fresh install folder for each test.
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    CreateDirectoryA("C:\\DiscCopyTest", nullptr);
    install_ = std::string("C:\\DiscCopyTest\\") + info->name();
    ASSERT_EQ(plat::makeDirectory(install_.c_str()), 1);
  }

  std::string install_;
};

TEST(DriveType, OpticalFixedAndMissingDrives) {
  EXPECT_EQ(plat::getDriveType("D:"), plat::kDriveCdrom);
  EXPECT_EQ(plat::getDriveType("d:"), plat::kDriveCdrom);
  EXPECT_EQ(plat::getDriveType("D:\\"), plat::kDriveCdrom);
  EXPECT_EQ(plat::getDriveType("C:"), kDriveFixed);
  EXPECT_EQ(plat::getDriveType("Q:"), kDriveNoRootDir);
}

TEST(DriveType, DiscIsProbedByItsCheckFile) {
  uint32_t check = plat::getFileAttributes("D:\\DISC1.CHK");
  ASSERT_NE(check, plat::kInvalidAttributes);
  EXPECT_EQ(check & plat::kAttrDirectory, 0u);
  EXPECT_NE(plat::getFileAttributes("D:\\MOVIES") & plat::kAttrDirectory, 0u);
  EXPECT_NE(plat::getFileAttributes("D:\\") & plat::kAttrDirectory, 0u);
  EXPECT_EQ(plat::getFileAttributes("D:\\DISC2.CHK"), plat::kInvalidAttributes);
}

// The updater's start-up call: probes of empty drives fail quietly from
// then on, and whatever error mode the process had is kept.
TEST(DriveType, CriticalErrorBoxesAreSuppressedForTheWholeProcess) {
  SetErrorMode(SEM_NOGPFAULTERRORBOX);
  plat::suppressCriticalErrorBoxes();
  EXPECT_EQ(GetErrorMode(), static_cast<UINT>(SEM_NOGPFAULTERRORBOX | SEM_FAILCRITICALERRORS));
  EXPECT_EQ(plat::getFileAttributes("Q:\\DISC1.CHK"), plat::kInvalidAttributes);
}

TEST_F(DiscCopy, FileIntoFoldersThatDoNotExistYet) {
  std::string target = install_ + "\\DATA\\SUB\\README.TXT";
  CopyOutcome outcome = copyWithShell("D:\\DATA\\README.TXT", target, kFileCopyFlags);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.aborted, 0);
  EXPECT_EQ(readFileText(target), "readme from disc 1\n");
}

TEST_F(DiscCopy, FileReplacesTheInstalledOneWithoutAsking) {
  ASSERT_EQ(plat::makeDirectory((install_ + "\\DATA").c_str()), 1);
  std::string target = install_ + "\\DATA\\README.TXT";
  writeFileText(target, "old installed text, longer than the new one\n");
  CopyOutcome outcome = copyWithShell("D:\\DATA\\README.TXT", target, kFileCopyFlags);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.aborted, 0);
  EXPECT_EQ(readFileText(target), "readme from disc 1\n");
}

TEST_F(DiscCopy, ReadOnlyInstalledFileIsReplacedToo) {
  std::string target = install_ + "\\README.TXT";
  writeFileText(target, "old read-only text\n");
  ASSERT_EQ(plat::setFileAttributes(target.c_str(), plat::kAttrReadOnly), 1);
  CopyOutcome outcome = copyWithShell("D:\\DATA\\README.TXT", target, kFileCopyFlags);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.aborted, 0);
  EXPECT_EQ(readFileText(target), "readme from disc 1\n");
}

TEST_F(DiscCopy, FolderLandsUnderItsOwnNameWithEverythingBelow) {
  CopyOutcome outcome = copyWithShell("D:\\MOVIES", install_, kFolderCopyFlags);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.aborted, 0);
  EXPECT_EQ(readFileText(install_ + "\\MOVIES\\OPENING.DAT"), "opening movie\n");
  EXPECT_EQ(readFileText(install_ + "\\MOVIES\\表示\\CLIP.DAT"), "clip\n");
}

TEST_F(DiscCopy, FolderWithBackslashTrailByteInItsName) {
  CopyOutcome outcome = copyWithShell("D:\\MOVIES\\表示", install_, kFolderCopyFlags);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(readFileText(install_ + "\\表示\\CLIP.DAT"), "clip\n");
}

TEST_F(DiscCopy, MissingSourceFailsAndCopiesNothing) {
  CopyOutcome outcome = copyWithShell("D:\\NOSUCH", install_, kFolderCopyFlags);
  EXPECT_NE(outcome.result, 0);
  EXPECT_EQ(outcome.aborted, 0);
  EXPECT_FALSE(exists(install_ + "\\NOSUCH"));
}

TEST_F(DiscCopy, CopiedFileAttributesCanBeReset) {
  std::string target = install_ + "\\DISC1.CHK";
  ASSERT_EQ(copyWithShell("D:\\DISC1.CHK", target, kFileCopyFlags).result, 0);
  EXPECT_EQ(plat::setFileAttributes(target.c_str(), plat::kAttrNormal), 1);
  EXPECT_EQ(plat::getFileAttributes(target.c_str()) & plat::kAttrReadOnly, 0u);
}

}  // namespace
