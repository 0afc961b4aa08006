// The simulated Windows' own features, which the seam's contract cannot
// show: drive mapping and path rules, discs, links, faults, operation sweeps
// and process restarts, free-space control, the registry, window search, the
// scripted user, the recorded dialog with its keyboard, focus and input
// times, and the shell copy.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/host_sim.h"
#include "platform/platform.h"
#include "support/host_fixture.h"

namespace {

namespace fs = std::filesystem;

class HostSim : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::reset();
    driveC = hostsim::mapDrive('C');
  }
  void TearDown() override { hostsim::reset(); }
  std::string driveC;
};

bool writeWhole(const char* path, std::string_view bytes) {
  plat::File file = plat::createFileForWrite(path);
  if (!file) return false;
  uint32_t done = 0;
  const int ok = plat::writeFileBytes(file, bytes.data(), static_cast<uint32_t>(bytes.size()), &done);
  plat::closeFile(file);
  return ok == 1 && done == bytes.size();
}

std::string readWhole(const char* path) {
  plat::File file = plat::openFileForRead(path);
  if (!file) return "<cannot open>";
  char buffer[256];
  uint32_t done = 0;
  const int ok = plat::readFileBytes(file, buffer, sizeof buffer, &done);
  plat::closeFile(file);
  return ok ? std::string(buffer, done) : "<cannot read>";
}

std::string readHost(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- paths --------------------------------------------------------------------------

TEST_F(HostSim, WindowsPathsLandInTheDriveFolder) {
  ASSERT_EQ(plat::makeDirectory("C:\\Game"), 1);
  ASSERT_TRUE(writeWhole("C:/Game/Data.Bin", "bytes"));
  EXPECT_EQ(readHost(driveC + "/Game/Data.Bin"), "bytes");
  EXPECT_EQ(hostsim::hostPath("c:\\GAME\\data.bin"), driveC + "/Game/Data.Bin");
  EXPECT_EQ(hostsim::hostPath("C:\\Game\\New\\File.txt"), driveC + "/Game/New/File.txt");
  EXPECT_EQ(hostsim::hostPath("C:\\"), driveC);
}

TEST_F(HostSim, RelativePathsFollowTheCurrentFolder) {
  hostfix::writeHostFile(driveC + "/Game/a.txt", "a");
  hostsim::setCurrentFolder("C:\\Game");
  for (const char* path : {"a.txt", ".\\a.txt", "..\\Game\\a.txt", "\\Game\\a.txt", "C:a.txt", "C:\\..\\..\\Game\\.\\a.txt"}) {
    EXPECT_EQ(readWhole(path), "a") << path;
  }
}

TEST_F(HostSim, PathsThatNameNoReachableFileFail) {
  for (const char* path : {"E:\\a.txt", "\\\\server\\share\\a.txt", "C:\\a?b.txt", "C:\\a:b.txt", "C:\\a|b", "1:\\a.txt", ""}) {
    EXPECT_EQ(plat::getFileAttributes(path), plat::kInvalidAttributes) << path;
    EXPECT_EQ(plat::createFileForWrite(path), nullptr) << path;
    EXPECT_EQ(hostsim::hostPath(path), "") << path;
  }
  EXPECT_TRUE(hostfix::hostFolderContents(driveC).empty());
  EXPECT_EQ(plat::getDriveType("E:"), 1u);
  EXPECT_EQ(plat::getDriveType("C:"), hostsim::kDriveFixed);
}

TEST_F(HostSim, TrailBytesAreNeverSeparatorsNorFolded) {
  // 表 is 0x95 0x5C; ア is 0x83 0x41 and ヂ 0x83 0x61, which differ only in
  // what would be the case bit of an ASCII letter.
  ASSERT_EQ(plat::makeDirectory("C:\\表示"), 1);
  ASSERT_TRUE(writeWhole("C:\\表示\\ア.txt", "a"));
  EXPECT_EQ(hostfix::hostFolderContents(driveC), std::vector<std::string>{"表示"});
  EXPECT_EQ(hostfix::hostFolderContents(driveC + "/表示"), std::vector<std::string>{"ア.txt"});
  EXPECT_EQ(plat::getFileAttributes("C:\\表示\\ヂ.txt"), plat::kInvalidAttributes);
  EXPECT_EQ(readWhole("C:\\表示\\ア.TXT"), "a");
}

TEST_F(HostSim, NativeHostPathsAreTakenAsTheyStand) {
  const std::string folder = hostsim::newHostFolder();
  const std::string file = folder + "/native.bin";
  ASSERT_TRUE(writeWhole(file.c_str(), "native"));
  EXPECT_EQ(readHost(file), "native");
  EXPECT_NE(plat::getFileAttributes(folder.c_str()) & plat::kAttrDirectory, 0u);
}

TEST_F(HostSim, ResetRemovesTheDriveFolders) {
  hostfix::writeHostFile(driveC + "/a.txt", "a");
  hostsim::reset();
  EXPECT_FALSE(fs::exists(driveC));
  EXPECT_EQ(plat::getFileAttributes("C:\\"), plat::kInvalidAttributes);
  EXPECT_NE(hostsim::mapDrive('C'), driveC);
}

// ---- files ----------------------------------------------------------------------------

TEST_F(HostSim, AllThreeTimesAreKept) {
  const plat::FileTime time = 127000000000000001ULL;
  plat::File file = plat::createFileForWrite("C:\\t.bin");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(plat::setFileTimes(file, time), 1);
  uint32_t done = 0;
  ASSERT_EQ(plat::writeFileBytes(file, "late", 4, &done), 1);  // keeps the time set on the handle
  plat::closeFile(file);
  const hostsim::FileTimes times = hostsim::fileTimes("C:\\T.BIN");
  ASSERT_TRUE(times.ok);
  EXPECT_EQ(times.creation, time);
  EXPECT_EQ(times.lastAccess, time);
  EXPECT_EQ(times.lastWrite, time);
  EXPECT_FALSE(hostsim::fileTimes("C:\\missing").ok);
}

TEST_F(HostSim, AttributesOfNewFilesAndWhereReadOnlyIsKept) {
  ASSERT_TRUE(writeWhole("C:\\a.txt", "a"));
  EXPECT_EQ(plat::getFileAttributes("C:\\a.txt"), 0x20u);  // archive, as Windows sets on writing
  EXPECT_EQ(plat::setFileAttributes("C:\\a.txt", plat::kAttrNormal), 1);
  EXPECT_EQ(plat::getFileAttributes("C:\\a.txt"), plat::kAttrNormal);
  hostfix::writeHostFile(driveC + "/b.txt", "b");
  EXPECT_EQ(plat::getFileAttributes("C:\\b.txt"), plat::kAttrNormal);
  EXPECT_EQ(plat::getFileAttributes("C:\\b.txt\\"), plat::kInvalidAttributes);

  ASSERT_EQ(plat::setFileAttributes("C:\\b.txt", plat::kAttrReadOnly), 1);
  struct stat info;
  ASSERT_EQ(stat((driveC + "/b.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0222, 0u);  // kept in the permission bits
}

TEST_F(HostSim, ReadOnlyFileRefusesWritingAndReplacementAsWindowsDoes) {
  // Tests run as root, who passes permission bits: the simulation enforces
  // the attribute itself (Wine run as root does not, so this is no contract
  // test).
  hostfix::writeFile("C:\\locked.txt", "keep me");
  hostfix::writeFile("C:\\other.txt", "new");
  hostfix::setReadOnly("C:\\locked.txt");
  EXPECT_EQ(plat::createFileForWrite("C:\\LOCKED.TXT"), nullptr);
  EXPECT_EQ(plat::replaceFileWith("C:\\other.txt", "C:\\locked.txt"), 0);
  EXPECT_EQ(plat::removeFile("C:\\locked.txt"), 0);
  EXPECT_EQ(hostfix::readFile("C:\\locked.txt"), "keep me");
  EXPECT_EQ(plat::getFileAttributes("C:\\locked.txt"), plat::kAttrReadOnly);
  EXPECT_TRUE(hostfix::fileExists("C:\\other.txt"));
  ASSERT_EQ(plat::setFileAttributes("C:\\locked.txt", plat::kAttrNormal), 1);
  EXPECT_EQ(plat::replaceFileWith("C:\\other.txt", "C:\\locked.txt"), 1);
  EXPECT_EQ(hostfix::readFile("C:\\locked.txt"), "new");
}

TEST_F(HostSim, ReadHandleCannotSetTimes) {
  // SetFileTime needs FILE_WRITE_ATTRIBUTES, which GENERIC_READ lacks on
  // Windows (Wine lets it pass, so this is no contract test).
  const plat::FileTime time = 126444736000000000ULL;
  hostfix::writeFile("C:\\a.bin", "a", time);
  plat::File file = plat::openFileForRead("C:\\a.bin");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(plat::setFileTimes(file, time + 10), 0);
  plat::closeFile(file);
  EXPECT_EQ(hostfix::lastWriteTime("C:\\a.bin"), time);
}

TEST_F(HostSim, ReplaceDoesNotCrossDrives) {
  hostsim::mapDrive('D');
  ASSERT_TRUE(writeWhole("C:\\a.tmp", "a"));
  EXPECT_EQ(plat::replaceFileWith("C:\\a.tmp", "D:\\a.txt"), 0);
  EXPECT_EQ(readWhole("C:\\a.tmp"), "a");
}

TEST_F(HostSim, HandleMisuseAndLeaksAreRecorded) {
  ASSERT_TRUE(writeWhole("C:\\a.txt", "a"));
  plat::File file = plat::openFileForRead("C:\\a.txt");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(hostsim::openFileCount(), 1);
  plat::closeFile(file);
  EXPECT_EQ(hostsim::openFileCount(), 0);
  EXPECT_TRUE(hostsim::misuseErrors().empty());
  plat::closeFile(file);
  char byte;
  uint32_t done = 7;
  EXPECT_EQ(plat::readFileBytes(file, &byte, 1, &done), 0);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(hostsim::misuseErrors().size(), 2u);
}

// Links are host symbolic links. The simulation reports them as Windows
// does (Wine shows less: see link_contract_test.cpp): every link, even one
// that leads nowhere, has attributes of its own with kAttrReparsePoint.
TEST_F(HostSim, LinksReportThemselvesEvenWhenTheyLeadNowhere) {
  const std::string outside = hostsim::newHostFolder();
  hostfix::writeHostFile(outside + "/file.txt", "outside");
  hostfix::plantLink("C:\\folder-link", outside);
  hostfix::plantLink("C:\\file-link", outside + "/file.txt");
  hostfix::plantLink("C:\\nowhere-link", outside + "/missing.txt");
  EXPECT_EQ(plat::getFileAttributes("C:\\folder-link"), plat::kAttrReparsePoint | plat::kAttrDirectory);
  EXPECT_EQ(plat::getFileAttributes("C:\\file-link"), plat::kAttrReparsePoint | 0x20u);
  EXPECT_EQ(plat::getFileAttributes("C:\\nowhere-link"), plat::kAttrReparsePoint | 0x20u);
  EXPECT_EQ(plat::isReparsePoint("C:\\nowhere-link"), 1);
  EXPECT_EQ(plat::isReparsePoint("C:\\FOLDER-LINK"), 1);
  EXPECT_EQ(plat::getFileAttributes("C:\\folder-link\\file.txt"), 0x80u);
  EXPECT_EQ(readWhole("C:\\folder-link\\file.txt"), "outside");

  // A folder search lists each link with the same attributes.
  plat::FolderSearch search = nullptr;
  ASSERT_EQ(plat::openFolderSearch("C:\\", &search), 1);
  int listed = 0;
  for (plat::FolderEntry entry; plat::nextFolderEntry(search, &entry); ++listed) {
    EXPECT_EQ(entry.attributes, plat::getFileAttributes((std::string("C:\\") + entry.name).c_str())) << entry.name;
  }
  plat::closeFolderSearch(search);
  EXPECT_EQ(listed, 3);
}

TEST_F(HostSim, ANameTakenAgainSoonTakesBackItsCreationTime) {
  const plat::FileTime old = 127000000000000000ULL;
  const plat::FileTime fresh = 128000000000000000ULL;
  for (const std::string removal : {"delete", "move away", "replace"}) {
    SCOPED_TRACE(removal);
    hostsim::reset();
    hostsim::mapDrive('C');
    ASSERT_TRUE(writeWhole("C:\\a.txt", "old"));
    ASSERT_EQ(plat::setFileTimesByPath("C:\\a.txt", old), 1);
    ASSERT_TRUE(writeWhole("C:\\new.tmp", "new"));
    ASSERT_EQ(plat::setFileTimesByPath("C:\\new.tmp", fresh), 1);
    if (removal == "delete") {
      ASSERT_EQ(plat::removeFile("C:\\a.txt"), 1);
      ASSERT_EQ(plat::moveFile("C:\\new.tmp", "C:\\A.TXT"), 1);
    } else if (removal == "move away") {
      ASSERT_EQ(plat::moveFile("C:\\a.txt", "C:\\aside.bak"), 1);
      ASSERT_EQ(plat::moveFile("C:\\new.tmp", "C:\\a.txt"), 1);
      EXPECT_EQ(hostsim::fileTimes("C:\\aside.bak").creation, old) << "a new name keeps its own";
    } else {
      ASSERT_EQ(plat::replaceFileWith("C:\\new.tmp", "C:\\a.txt"), 1);
    }
    const hostsim::FileTimes times = hostsim::fileTimes("C:\\a.txt");
    EXPECT_EQ(times.creation, old);
    EXPECT_EQ(times.lastWrite, fresh);
  }
  // A file created under the name takes it too.
  ASSERT_EQ(plat::removeFile("C:\\a.txt"), 1);
  ASSERT_TRUE(writeWhole("C:\\a.txt", "again"));
  EXPECT_EQ(hostsim::fileTimes("C:\\a.txt").creation, old);
}

// ---- faults ---------------------------------------------------------------------------

TEST_F(HostSim, EachFaultFailsItsOperationOnceForMatchingPaths) {
  // Each operation makes what it needs first; only the armed kind can fail.
  using Run = std::function<bool(const std::string& path)>;
  const Run write = [](const std::string& path) { return writeWhole(path.c_str(), "data"); };
  const Run writeAndRead = [](const std::string& path) {
    return writeWhole(path.c_str(), "data") && readWhole(path.c_str()) == "data";
  };
  const struct {
    hostsim::Fault fault;
    const char* what;
    Run run;
  } cases[] = {
      {hostsim::Fault::Create, "create", write},
      {hostsim::Fault::Write, "write", write},
      {hostsim::Fault::ShortWrite, "short write", write},
      {hostsim::Fault::SetTime, "set time",
       [](const std::string& path) {
         plat::File file = plat::createFileForWrite(path.c_str());
         const int ok = file ? plat::setFileTimes(file, 126000000000000000ULL) : 0;
         plat::closeFile(file);
         return ok == 1;
       }},
      {hostsim::Fault::Rename, "rename",
       [](const std::string& path) {
         return writeWhole((path + ".tmp").c_str(), "x") && plat::replaceFileWith((path + ".tmp").c_str(), path.c_str()) == 1;
       }},
      {hostsim::Fault::Open, "open", writeAndRead},
      {hostsim::Fault::Read, "read", writeAndRead},
      {hostsim::Fault::Remove, "remove",
       [](const std::string& path) { return writeWhole(path.c_str(), "x") && plat::removeFile(path.c_str()) == 1; }},
      {hostsim::Fault::MakeDirectory, "make directory",
       [](const std::string& path) { return plat::makeDirectory(path.c_str()) == 1; }},
  };
  int round = 0;
  for (const auto& c : cases) {
    const std::string n = std::to_string(++round);
    hostsim::injectFault(c.fault, "target");
    EXPECT_TRUE(c.run("C:\\other-" + n)) << c.what << ": a path that does not match";
    EXPECT_FALSE(c.run("C:\\TARGET-" + n)) << c.what << ": the armed fault";
    EXPECT_TRUE(c.run("C:\\TARGET-" + n + "-again")) << c.what << ": only once";
    EXPECT_EQ(hostsim::openFileCount(), 0) << c.what;
  }
  // A failed create or folder leaves nothing behind.
  EXPECT_EQ(plat::getFileAttributes("C:\\TARGET-1"), plat::kInvalidAttributes);
  EXPECT_EQ(plat::getFileAttributes("C:\\TARGET-9"), plat::kInvalidAttributes);
}

TEST_F(HostSim, ShortWriteReportsTheBytesItWrote) {
  hostsim::injectFault(hostsim::Fault::ShortWrite);
  plat::File file = plat::createFileForWrite("C:\\a.bin");
  ASSERT_NE(file, nullptr);
  uint32_t done = 0;
  EXPECT_EQ(plat::writeFileBytes(file, "abcdefg", 7, &done), 1);
  EXPECT_EQ(done, 3u);
  plat::closeFile(file);
  EXPECT_EQ(readHost(driveC + "/a.bin"), "abc");
}

TEST_F(HostSim, FaultWithNegativeCountStaysArmed) {
  hostsim::injectFault(hostsim::Fault::Create, "", -1);
  for (int attempt = 0; attempt < 3; ++attempt) EXPECT_EQ(plat::createFileForWrite("C:\\a.txt"), nullptr);
  hostsim::reset();
  hostsim::mapDrive('C');
  EXPECT_TRUE(writeWhole("C:\\a.txt", "a"));
}

// ---- operation sweeps --------------------------------------------------------------

TEST_F(HostSim, EveryChangingOperationIsCountedAndTheChosenOneFails) {
  // Each changing call of the seam, with whether it succeeded.
  const std::vector<std::pair<const char*, std::function<bool()>>> changes = {
      {"create", [] { plat::File f = plat::createNewFileForWrite("C:\\a.txt"); plat::closeFile(f); return f != nullptr; }},
      {"write", [] { return writeWhole("C:\\a.txt", "abc"); }},
      {"flush", [] { plat::File f = plat::createFileForWrite("C:\\a.txt"); const bool ok = plat::flushFile(f) == 1; plat::closeFile(f); return ok; }},
      {"time", [] { return plat::setFileTimesByPath("C:\\a.txt", 127000000000000000ULL) == 1; }},
      {"attributes", [] { return plat::setFileAttributes("C:\\a.txt", plat::kAttrNormal) == 1; }},
      {"move", [] { return plat::moveFile("C:\\a.txt", "C:\\b.txt") == 1; }},
      {"replace", [] { return writeWhole("C:\\c.txt", "c") && plat::replaceFileWith("C:\\c.txt", "C:\\b.txt") == 1; }},
      {"folder", [] { return plat::makeDirectory("C:\\dir") == 1; }},
      {"folder removed", [] { return plat::removeFolder("C:\\dir") == 1; }},
      {"delete", [] { return plat::removeFile("C:\\b.txt") == 1; }},
  };
  // Unfaulted, the calls count up; reads and queries do not count.
  for (const auto& [what, call] : changes) {
    EXPECT_TRUE(call()) << what;
  }
  const uint64_t total = hostsim::fileChangeCount();
  EXPECT_EQ(total, 14u);
  const plat::File reader = plat::openFileForRead("C:\\missing.txt");
  EXPECT_EQ(plat::getFileAttributes("C:\\dir"), plat::kInvalidAttributes);
  EXPECT_EQ(hostsim::fileChangeCount(), total);
  EXPECT_EQ(reader, nullptr);

  // The k-th fails, as a single failure: some call reports it, and the
  // process is not taken for killed.
  for (uint64_t k = 1; k <= total; ++k) {
    SCOPED_TRACE(k);
    hostsim::reset();
    hostsim::mapDrive('C');
    hostsim::failFileChangeAt(k);
    int failed = 0;
    for (const auto& [what, call] : changes) failed += call() ? 0 : 1;
    EXPECT_GE(failed, 1);
    EXPECT_FALSE(hostsim::isKilled());
  }

  // A kill: from the k-th on, every change fails and nothing reaches the disk.
  hostsim::reset();
  hostsim::mapDrive('C');
  hostsim::killAtFileChange(3);
  EXPECT_TRUE(writeWhole("C:\\a.txt", "abc"));
  EXPECT_FALSE(hostsim::isKilled());
  EXPECT_FALSE(writeWhole("C:\\b.txt", "abc"));
  EXPECT_TRUE(hostsim::isKilled());
  EXPECT_EQ(plat::removeFile("C:\\a.txt"), 0);
  EXPECT_EQ(plat::makeDirectory("C:\\dir"), 0);
  EXPECT_EQ(readWhole("C:\\a.txt"), "abc");
  EXPECT_EQ(plat::getFileAttributes("C:\\dir"), plat::kInvalidAttributes);
}

TEST_F(HostSim, ANewProcessKeepsTheDiskAndLosesWhatTheOldOneHeld) {
  hostsim::addWindow("Game", "a game");
  plat::File held = plat::createNewFileForWrite("C:\\held.txt");
  ASSERT_NE(held, nullptr);
  hostsim::killAtFileChange(1);
  hostsim::answerMessageBox(plat::kIdOk);
  plat::suppressCriticalErrorBoxes();
  EXPECT_EQ(plat::removeFile("C:\\held.txt"), 0);

  hostsim::restartProcess(77);
  EXPECT_FALSE(hostsim::criticalErrorBoxesSuppressed()) << "the error mode is the old process's own";
  EXPECT_EQ(hostsim::openFileCount(), 0);
  EXPECT_EQ(plat::getProcessId(), 77u);
  EXPECT_FALSE(hostsim::isKilled());
  EXPECT_EQ(hostsim::fileChangeCount(), 0u);
  EXPECT_TRUE(hostsim::scriptFinished());
  EXPECT_NE(plat::findTopLevelWindow("Game", "a game"), nullptr);
  EXPECT_EQ(plat::removeFile("C:\\held.txt"), 1) << "released with its process";
}

// ---- volumes --------------------------------------------------------------------------

TEST_F(HostSim, FreeSpaceIsWhatTheTestSets) {
  plat::FreeSpaceQuery query = plat::queryDiskFreeSpaceEx("C:");
  EXPECT_EQ(query.available, 1);
  EXPECT_EQ(query.ok, 1);
  EXPECT_EQ(query.freeToCaller, uint64_t{1} << 40);

  hostsim::setFreeSpace('c', 10000);
  query = plat::queryDiskFreeSpaceEx("C:\\");
  EXPECT_EQ(query.freeToCaller, 10000u);
  EXPECT_EQ(query.totalFree, 10000u);

  hostsim::setExtendedFreeSpaceQuery(false);
  query = plat::queryDiskFreeSpaceEx("C:");
  EXPECT_EQ(query.available, 0);
  uint32_t sectors = 0, bytes = 0, freeClusters = 0, totalClusters = 0;
  ASSERT_EQ(plat::queryDiskFreeSpaceClusters("C:", &sectors, &bytes, &freeClusters, &totalClusters), 1);
  EXPECT_EQ(uint64_t{sectors} * bytes * freeClusters, 8192u);  // rounded down to whole clusters

  hostsim::setExtendedFreeSpaceQuery(true);
  hostsim::failFreeSpaceQuery('C', true);
  EXPECT_EQ(plat::queryDiskFreeSpaceEx("C:").ok, 0);
  EXPECT_EQ(plat::queryDiskFreeSpaceClusters("C:", &sectors, &bytes, &freeClusters, &totalClusters), 0);
  EXPECT_EQ(plat::queryDiskFreeSpaceEx("E:").ok, 0);
  EXPECT_EQ(plat::queryDiskFreeSpaceEx("\\x").ok, 0);
}

TEST_F(HostSim, DiscsCanBeSwappedAndRemoved) {
  const std::string disc1 = hostsim::newHostFolder();
  const std::string disc2 = hostsim::newHostFolder();
  hostfix::writeHostFile(disc1 + "/DISC1.CHK", "1");
  hostfix::writeHostFile(disc2 + "/DISC2.CHK", "2");

  hostsim::insertDisc('D', disc1);
  EXPECT_EQ(plat::getDriveType("D:"), plat::kDriveCdrom);
  EXPECT_NE(plat::getFileAttributes("D:\\disc1.chk"), plat::kInvalidAttributes);
  EXPECT_EQ(plat::getFileAttributes("D:\\DISC2.CHK"), plat::kInvalidAttributes);
  EXPECT_EQ(plat::createFileForWrite("D:\\new.txt"), nullptr);  // read-only media
  EXPECT_EQ(plat::removeFile("D:\\DISC1.CHK"), 0);

  hostsim::insertDisc('D', "");
  EXPECT_EQ(plat::getDriveType("D:"), plat::kDriveCdrom);
  EXPECT_EQ(plat::getFileAttributes("D:\\"), plat::kInvalidAttributes);

  hostsim::insertDisc('D', disc2);
  EXPECT_NE(plat::getFileAttributes("D:\\DISC2.CHK"), plat::kInvalidAttributes);
  EXPECT_EQ(readWhole("D:\\DISC2.CHK"), "2");

  const std::string empty = hostsim::mapDrive('E', hostsim::kDriveCdrom);
  EXPECT_NE(plat::getFileAttributes("E:\\") & plat::kAttrDirectory, 0u);  // an empty disc
  EXPECT_TRUE(fs::is_directory(empty));
}

TEST_F(HostSim, TempFolderAndProcessId) {
  char buffer[64];
  EXPECT_EQ(plat::getTempFolder(buffer, sizeof buffer), 0u);
  hostsim::setTempFolder("C:\\TEMP");
  ASSERT_EQ(plat::getTempFolder(buffer, sizeof buffer), 8u);
  EXPECT_STREQ(buffer, "C:\\TEMP\\");
  hostsim::setTempFolder("C:\\TEMP\\");
  EXPECT_EQ(plat::getTempFolder(buffer, sizeof buffer), 8u);
  EXPECT_EQ(plat::getTempFolder(buffer, 8), 9u);

  EXPECT_EQ(plat::getProcessId(), 4242u);
  hostsim::setProcessId(77);
  EXPECT_EQ(plat::getProcessId(), 77u);
}

// ---- registry ---------------------------------------------------------------------------

TEST_F(HostSim, RegistryValuesAreRawBytes) {
  hostsim::putRegistryString("Software\\Maker\\Game", "InstPath", "C:\\Game");
  hostsim::putRegistryDword("Software\\Maker\\Game", "InstMode", 0x01020304);
  plat::RegKey key = nullptr;
  ASSERT_EQ(plat::openUserRegistryKey("SOFTWARE\\maker\\GAME", plat::kKeyRead, &key), 0);
  EXPECT_EQ(hostsim::openRegistryKeyCount(), 1);

  char text[16];
  uint32_t size = sizeof text;
  ASSERT_EQ(plat::queryRegistryValue(key, "instpath", text, &size), 0);
  EXPECT_EQ(size, 8u);  // the terminating zero included
  EXPECT_STREQ(text, "C:\\Game");

  size = 7;
  EXPECT_EQ(plat::queryRegistryValue(key, "InstPath", text, &size), 234);
  EXPECT_EQ(size, 8u);
  size = 0;
  EXPECT_EQ(plat::queryRegistryValue(key, "InstPath", nullptr, &size), 0);
  EXPECT_EQ(size, 8u);

  uint8_t dword[4];
  size = sizeof dword;
  ASSERT_EQ(plat::queryRegistryValue(key, "InstMode", dword, &size), 0);
  EXPECT_EQ(std::vector<uint8_t>(dword, dword + 4), (std::vector<uint8_t>{4, 3, 2, 1}));

  EXPECT_EQ(plat::queryRegistryValue(key, "DataPath", text, &size), 2);
  EXPECT_EQ(plat::closeRegistryKey(key), 0);
  EXPECT_EQ(hostsim::openRegistryKeyCount(), 0);

  EXPECT_EQ(plat::openUserRegistryKey("Software\\Other", plat::kKeyRead, &key), 2);
  ASSERT_EQ(plat::openUserRegistryKey("Software\\Maker", plat::kKeyRead, &key), 0);  // parents exist
  EXPECT_EQ(plat::closeRegistryKey(key), 0);
  EXPECT_EQ(plat::closeRegistryKey(key), 6);
  EXPECT_EQ(hostsim::misuseErrors().size(), 1u);
}

// ---- windows ------------------------------------------------------------------------------

intptr_t idleProc(plat::Window, uint32_t, uintptr_t, intptr_t) { return 0; }

TEST_F(HostSim, WindowSearchComparesWholeTextsWithoutCase) {
  plat::Window game = hostsim::addWindow("GameClass", "ゲーム Title");
  plat::Window other = hostsim::addWindow("Other", "Title");
  EXPECT_EQ(plat::findTopLevelWindow("gameclass", "ゲーム TITLE"), game);
  EXPECT_EQ(plat::findTopLevelWindow("GameClass", nullptr), game);
  EXPECT_EQ(plat::findTopLevelWindow(nullptr, "title"), other);
  EXPECT_EQ(plat::findTopLevelWindow("GameClas", nullptr), nullptr);
  EXPECT_EQ(plat::findTopLevelWindow("GameClass", "ゲーム"), nullptr);
  hostsim::removeWindow(game);
  EXPECT_EQ(plat::findTopLevelWindow("GameClass", nullptr), nullptr);

  plat::bringWindowToFront(other);
  EXPECT_EQ(hostsim::broughtToFront(), std::vector<plat::Window>{other});
}

TEST_F(HostSim, OpenDialogAndShownMessageBoxAreWindows) {
  EXPECT_EQ(plat::findTopLevelWindow(plat::kDialogClass, "UPDATE"), nullptr);
  plat::Window seenDialog = nullptr;
  plat::Window seenBox = nullptr;
  hostsim::runStep([&] {
    seenDialog = plat::findTopLevelWindow(plat::kDialogClass, "update");
    plat::showMessageBox(seenDialog, "text", "Box Caption", plat::kMbOk);
  });
  hostsim::answerMessageBox(plat::kIdOk, [&] { seenBox = plat::findTopLevelWindow("#32770", "box caption"); });
  hostsim::runStep([&] { plat::endDialog(seenDialog, 5); });
  EXPECT_EQ(plat::runModalDialog(nullptr, 100, nullptr, idleProc, 0), 5);
  ASSERT_NE(seenDialog, nullptr);
  EXPECT_EQ(seenDialog, hostsim::lastDialog()->window);
  EXPECT_NE(seenBox, nullptr);
  EXPECT_NE(seenBox, seenDialog);
  EXPECT_EQ(plat::findTopLevelWindow(plat::kDialogClass, nullptr), nullptr);
  EXPECT_TRUE(hostsim::scriptErrors().empty());
}

// ---- the scripted user --------------------------------------------------------------------

TEST_F(HostSim, MessageBoxesTakeScriptedAnswers) {
  plat::Window owner = hostsim::addWindow("Owner", "");
  bool ranWhileShown = false;
  hostsim::answerMessageBox(plat::kIdOk, [&] { ranWhileShown = true; });
  EXPECT_EQ(plat::showMessageBox(owner, "ディスクを入れて下さい", "UPDATE", plat::kMbOkCancel), plat::kIdOk);
  EXPECT_TRUE(ranWhileShown);
  ASSERT_EQ(hostsim::messageBoxes().size(), 1u);
  const hostsim::MessageBoxRecord& box = hostsim::messageBoxes()[0];
  EXPECT_EQ(box.text, "ディスクを入れて下さい");
  EXPECT_EQ(box.caption, "UPDATE");
  EXPECT_EQ(box.type, plat::kMbOkCancel);
  EXPECT_EQ(box.owner, owner);
  EXPECT_TRUE(hostsim::scriptFinished());
  EXPECT_TRUE(hostsim::scriptErrors().empty());
}

TEST_F(HostSim, AStandingAnswerTakesTheBoxesTheScriptHasNoAnswerFor) {
  hostsim::answerEveryMessageBox(plat::kIdOk);
  hostsim::answerMessageBox(plat::kIdCancel);
  EXPECT_EQ(plat::showMessageBox(nullptr, "first", "UPDATE", plat::kMbOkCancel), plat::kIdCancel);
  EXPECT_EQ(plat::showMessageBox(nullptr, "second", "UPDATE", plat::kMbOkCancel), plat::kIdOk);
  hostsim::pressButton(1);
  EXPECT_EQ(plat::showMessageBox(nullptr, "third", "UPDATE", plat::kMbOk), plat::kIdOk);
  EXPECT_TRUE(hostsim::scriptErrors().empty());
  EXPECT_EQ(hostsim::messageBoxes().size(), 3u);
  hostsim::answerEveryMessageBox(0);
  EXPECT_EQ(plat::showMessageBox(nullptr, "fourth", "UPDATE", plat::kMbOk), plat::kIdCancel);
  EXPECT_EQ(hostsim::scriptErrors().size(), 1u);
}

TEST_F(HostSim, UnexpectedMessageBoxIsAnErrorAndLeavesTheStep) {
  EXPECT_EQ(plat::showMessageBox(nullptr, "surprise", "UPDATE", plat::kMbOk), plat::kIdCancel);
  hostsim::pressButton(1);
  EXPECT_EQ(plat::showMessageBox(nullptr, "another", "UPDATE", plat::kMbOk), plat::kIdCancel);
  ASSERT_EQ(hostsim::scriptErrors().size(), 2u);
  EXPECT_NE(hostsim::scriptErrors()[0].find("surprise"), std::string::npos);
  EXPECT_NE(hostsim::scriptErrors()[1].find("another"), std::string::npos);
  EXPECT_FALSE(hostsim::scriptFinished());
  EXPECT_EQ(hostsim::messageBoxes().size(), 2u);
}

TEST_F(HostSim, MessageBoxOwnedByAClosedWindowFails) {
  hostsim::runStep([] { plat::endDialog(hostsim::lastDialog()->window, 0); });
  plat::runModalDialog(nullptr, 100, nullptr, idleProc, 0);
  EXPECT_EQ(plat::showMessageBox(hostsim::lastDialog()->window, "late", "UPDATE", plat::kMbOk), 0);
  EXPECT_TRUE(hostsim::messageBoxes().empty());
  EXPECT_EQ(hostsim::misuseErrors().size(), 1u);
}

// ---- the simulated dialog ------------------------------------------------------------------

// A dialog procedure that exercises the control calls and records what it
// received.
struct ProcLog {
  std::vector<std::pair<uint32_t, uintptr_t>> messages;
};
ProcLog* procLog = nullptr;

intptr_t testProc(plat::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  procLog->messages.emplace_back(message, wParam);
  if (message == plat::kMsgInitDialog) {
    plat::setWindowTitle(window, "テスト");
    plat::setControlText(window, 1001, "start");
    plat::enableControl(window, 4, 0);
    plat::showControl(window, 1000, 0);  // absent from template 100: nothing happens
    return lParam;  // the test chooses whether the dialog manager sets the focus
  }
  if (message == plat::kMsgSetCursor) {
    plat::setCursorShape(plat::CursorShape::Wait);
    return 1;
  }
  if (message != plat::kMsgCommand) return 0;
  switch (wParam) {
    case 1:
      plat::setControlText(window, 1001, "next");
      plat::focusControl(window, 2);
      return 1;
    case 2:
      plat::endDialog(window, -1);
      return 1;
    case 1002:
      plat::checkRadioButton(window, 1002, 1003, 1002);
      return 1;
    case 7: {
      const int answer = plat::showMessageBox(window, "続けますか", "テスト", plat::kMbOkCancel);
      plat::setControlText(window, 1001, answer == plat::kIdOk ? "ok" : "cancel");
      return 1;
    }
    default:
      return 0;
  }
}

class HostSimDialog : public HostSim {
 protected:
  void SetUp() override {
    HostSim::SetUp();
    procLog = &log;
  }
  void TearDown() override {
    procLog = nullptr;
    HostSim::TearDown();
  }
  ProcLog log;
};

TEST_F(HostSimDialog, TemplatesHaveTheWizardControls) {
  struct Expected {
    int id;
    const char* className;
    const char* text;
  };
  const std::vector<Expected> template100 = {
      {1, "button", "次へ"}, {2, "button", "中止"}, {4, "button", "戻る"}, {1001, "static", "Info"}};
  std::vector<Expected> template101 = template100;
  template101.push_back({1000, "edit", ""});
  template101.push_back({1002, "button", "同意する"});
  template101.push_back({1003, "button", "同意しない"});

  for (const auto& [templateId, expected] : {std::pair{100, template100}, std::pair{101, template101}}) {
    const hostsim::DialogRecord* seen = nullptr;
    hostsim::runStep([&] {
      seen = hostsim::lastDialog();
      plat::endDialog(seen->window, 0);
    });
    EXPECT_EQ(plat::runModalDialog(nullptr, templateId, nullptr, idleProc, 0), 0);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->templateId, templateId);
    EXPECT_EQ(seen->title, "UPDATE");
    ASSERT_EQ(seen->controls.size(), expected.size());
    for (size_t at = 0; at < expected.size(); ++at) {
      const hostsim::ControlState& control = seen->controls[at];
      EXPECT_EQ(control.id, expected[at].id);
      EXPECT_EQ(control.className, expected[at].className);
      EXPECT_EQ(control.text, expected[at].text);
      EXPECT_TRUE(control.enabled && control.visible);
      EXPECT_FALSE(control.checked);
      EXPECT_EQ(control.focused, control.id == 1);  // the first tab stop, once the dialog is up
    }
  }
}

TEST_F(HostSimDialog, UnknownTemplateFailsWithoutCallingTheProcedure) {
  EXPECT_EQ(plat::runModalDialog(nullptr, 102, nullptr, testProc, 0), -1);
  EXPECT_TRUE(log.messages.empty());
  EXPECT_EQ(hostsim::lastDialog(), nullptr);
}

TEST_F(HostSimDialog, StepsReachTheProcedureAndEveryStateIsRecorded) {
  hostsim::pressButton(1);
  hostsim::runStep([] { EXPECT_EQ(hostsim::sendToDialog(plat::kMsgSetCursor, 0, 0), 1); });
  hostsim::pressButton(1002);
  hostsim::sendCommand(0x00010001);  // a notification code: delivered as it is
  hostsim::pressButton(2);
  const intptr_t result = plat::runModalDialog(nullptr, 101, nullptr, testProc, 1);

  EXPECT_EQ(result, -1);
  const hostsim::DialogRecord* dialog = hostsim::lastDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->ended);
  EXPECT_EQ(dialog->result, -1);
  EXPECT_EQ(dialog->title, "テスト");
  EXPECT_EQ(dialog->statusHistory, (std::vector<std::string>{"start", "next"}));
  EXPECT_EQ(hostsim::control(1001)->text, "next");
  EXPECT_FALSE(hostsim::control(4)->enabled);
  EXPECT_TRUE(hostsim::control(2)->focused);
  EXPECT_FALSE(hostsim::control(1)->focused);
  EXPECT_TRUE(hostsim::control(1002)->checked);
  EXPECT_FALSE(hostsim::control(1003)->checked);
  EXPECT_EQ(hostsim::cursorHistory(), std::vector<plat::CursorShape>{plat::CursorShape::Wait});
  const std::vector<std::pair<uint32_t, uintptr_t>> expected = {
      {plat::kMsgInitDialog, 0}, {plat::kMsgCommand, 1},          {plat::kMsgSetCursor, 0},
      {plat::kMsgCommand, 1002}, {plat::kMsgCommand, 0x00010001}, {plat::kMsgCommand, 2}};
  EXPECT_EQ(log.messages, expected);
  EXPECT_TRUE(hostsim::scriptErrors().empty());
  EXPECT_TRUE(hostsim::scriptFinished());
}

// What the dialog's initialisation leaves for the focus.
struct InitFocus {
  intptr_t result;    // of kMsgInitDialog
  int disabledAtInit;  // 0: none
  int focusedAtInit;   // 0: none
  int expected;        // the control with the focus once the dialog is up
};
const InitFocus* initFocus = nullptr;

intptr_t initFocusProc(plat::Window window, uint32_t message, uintptr_t, intptr_t) {
  if (message != plat::kMsgInitDialog) return 0;
  if (initFocus->disabledAtInit) plat::enableControl(window, initFocus->disabledAtInit, 0);
  if (initFocus->focusedAtInit) plat::focusControl(window, initFocus->focusedAtInit);
  return initFocus->result;
}

TEST_F(HostSimDialog, InitialFocusIsTheFirstTabStopUnlessTheProcedureChoseOne) {
  const InitFocus cases[] = {
      {1, 0, 0, 1},  // the dialog manager's choice
      {0, 0, 0, 1},  // the activation's choice when nothing has the focus
      {0, 1, 0, 2},  // Next disabled: Cancel is the first tab stop
      {0, 0, 2, 2},  // the procedure's choice stays
      {1, 0, 2, 1},  // unless it asks the dialog manager to choose
  };
  for (const InitFocus& c : cases) {
    SCOPED_TRACE(::testing::Message() << "result " << c.result << ", disabled " << c.disabledAtInit
                                      << ", focused " << c.focusedAtInit);
    initFocus = &c;
    hostsim::runStep([&] {
      for (const auto& control : hostsim::lastDialog()->controls) EXPECT_EQ(control.focused, control.id == c.expected) << control.id;
      plat::endDialog(hostsim::lastDialog()->window, 0);
    });
    plat::runModalDialog(nullptr, 100, nullptr, initFocusProc, 0);
  }
  initFocus = nullptr;
}

TEST_F(HostSimDialog, DisabledOrMissingButtonsCannotBePressed) {
  hostsim::pressButton(4);     // disabled at init
  hostsim::pressButton(1002);  // not in template 100
  hostsim::sendCommand(4);     // delivered whatever the button's state
  hostsim::pressButton(2);
  EXPECT_EQ(plat::runModalDialog(nullptr, 100, nullptr, testProc, 0), -1);
  ASSERT_EQ(hostsim::scriptErrors().size(), 2u);
  EXPECT_NE(hostsim::scriptErrors()[0].find("pressButton(4)"), std::string::npos);
  EXPECT_NE(hostsim::scriptErrors()[1].find("pressButton(1002)"), std::string::npos);
  const std::vector<std::pair<uint32_t, uintptr_t>> expected = {
      {plat::kMsgInitDialog, 0}, {plat::kMsgCommand, 4}, {plat::kMsgCommand, 2}};
  EXPECT_EQ(log.messages, expected);
}

TEST_F(HostSimDialog, ScriptThatEndsWhileTheDialogIsOpenFailsVisibly) {
  hostsim::pressButton(1);
  EXPECT_EQ(plat::runModalDialog(nullptr, 100, nullptr, testProc, 0), -99);
  ASSERT_EQ(hostsim::scriptErrors().size(), 1u);
  EXPECT_FALSE(hostsim::lastDialog()->ended);

  hostsim::reset();
  hostsim::answerMessageBox(plat::kIdOk);
  EXPECT_EQ(plat::runModalDialog(nullptr, 100, nullptr, testProc, 0), -99);
  EXPECT_EQ(hostsim::scriptErrors().size(), 1u);
  EXPECT_FALSE(hostsim::scriptFinished());  // the answer is left for the test to see
}

TEST_F(HostSimDialog, ButtonsPressedWhileAMessageBoxIsUpArriveInsideIt) {
  hostsim::sendCommand(7);  // no button has id 7: a command from elsewhere
  hostsim::answerMessageBox(plat::kIdOk, [] { hostsim::pressButtonNow(2); });
  hostsim::pressButton(1);  // never taken: the dialog ended inside the box
  EXPECT_EQ(plat::runModalDialog(nullptr, 100, nullptr, testProc, 0), -1);
  const std::vector<std::pair<uint32_t, uintptr_t>> expected = {
      {plat::kMsgInitDialog, 0}, {plat::kMsgCommand, 7}, {plat::kMsgCommand, 2}};
  EXPECT_EQ(log.messages, expected);
  EXPECT_EQ(hostsim::control(1001)->text, "ok");  // the box returned after the end was requested
  ASSERT_EQ(hostsim::messageBoxes().size(), 1u);
  EXPECT_EQ(hostsim::messageBoxes()[0].owner, hostsim::lastDialog()->window);
  EXPECT_FALSE(hostsim::scriptFinished());
  EXPECT_TRUE(hostsim::scriptErrors().empty());
}

TEST_F(HostSimDialog, ControlCallsAfterTheDialogClosedAreMisuse) {
  hostsim::pressButton(2);
  plat::runModalDialog(nullptr, 100, nullptr, testProc, 0);
  const plat::Window closed = hostsim::lastDialog()->window;
  plat::setControlText(closed, 1001, "late");
  plat::endDialog(closed, 3);
  EXPECT_EQ(hostsim::misuseErrors().size(), 2u);
  EXPECT_EQ(hostsim::control(1001)->text, "start");
  EXPECT_EQ(hostsim::lastDialog()->result, -1);
  hostsim::sendToDialog(plat::kMsgSetCursor, 0, 0);
  EXPECT_EQ(hostsim::scriptErrors().size(), 1u);
}

// ---- keyboard, focus and the times of input ---------------------------------------------------

// What a dialog procedure saw of each message, and when.
struct Seen {
  uint32_t message;
  uintptr_t wParam;
  uint32_t inputTime;
  uint32_t tickCount;
  bool operator==(const Seen&) const = default;
};
void PrintTo(const Seen& seen, std::ostream* out) {
  *out << "{" << seen.message << ", " << std::hex << seen.wParam << std::dec << ", made " << seen.inputTime
       << ", handled " << seen.tickCount << "}";
}

struct InputLog {
  std::vector<Seen> seen;
  // Optional reaction to a message; its result is the procedure's.
  std::function<intptr_t(plat::Window, uint32_t, uintptr_t)> react;
};
InputLog* inputLog = nullptr;

intptr_t inputProc(plat::Window window, uint32_t message, uintptr_t wParam, intptr_t) {
  if (message == plat::kMsgInitDialog) {
    plat::enableControl(window, 4, 0);
    return 0;
  }
  inputLog->seen.push_back(Seen{message, wParam, plat::getInputTime(), plat::getTickCount()});
  return inputLog->react ? inputLog->react(window, message, wParam) : 0;
}

class HostSimInput : public HostSim {
 protected:
  void SetUp() override {
    HostSim::SetUp();
    inputLog = &log;
  }
  void TearDown() override {
    inputLog = nullptr;
    HostSim::TearDown();
  }
  // The messages seen, without their times.
  std::vector<std::pair<uint32_t, uintptr_t>> messages() const {
    std::vector<std::pair<uint32_t, uintptr_t>> out;
    for (const Seen& seen : log.seen) out.emplace_back(seen.message, seen.wParam);
    return out;
  }
  static void expectFocus(int id) {
    hostsim::runStep([id] {
      for (const auto& control : hostsim::lastDialog()->controls) EXPECT_EQ(control.focused, control.id == id) << control.id;
    });
  }
  static void endNow() { hostsim::runStep([] { plat::endDialog(hostsim::lastDialog()->window, 0); }); }
  InputLog log;
};

constexpr uint32_t kClose = plat::kMsgClose;
constexpr uint32_t kCommand = plat::kMsgCommand;

TEST_F(HostSimInput, KeysFollowTheFocusAndTheDefaultButton) {
  using hostsim::Key;
  expectFocus(1);                      // Back is disabled at init
  hostsim::pressKey(Key::Tab);         // to Cancel, which becomes the default button
  expectFocus(2);
  hostsim::pressKey(Key::Enter);       // 2
  hostsim::pressKey(Key::Tab);         // round to Next (Back is disabled)
  hostsim::pressKey(Key::Enter);       // 1
  hostsim::pressKey(Key::Space);       // 1
  hostsim::pressButton(2);             // a click focuses Cancel but leaves the default on Next
  hostsim::pressKey(Key::Enter);       // 1
  hostsim::runStep([] { plat::enableControl(hostsim::lastDialog()->window, 2, 0); });
  expectFocus(0);                      // disabling the focused control leaves the focus nowhere
  for (Key key : {Key::Enter, Key::Escape, Key::Tab, Key::Space}) hostsim::pressKey(key);  // nothing
  hostsim::pressKey(Key::AltF4);       // the close message; Cancel is disabled, so no command
  hostsim::runStep([] {
    const plat::Window window = hostsim::lastDialog()->window;
    plat::enableControl(window, 2, 1);
    plat::focusControl(window, 2);    // the default button too
    plat::showControl(window, 2, 0);  // the focus goes on to the first tab stop
  });
  expectFocus(1);
  hostsim::pressKey(Key::Enter);       // 1 is focused but not the default: the default id, 1
  hostsim::runStep([] {
    const plat::Window window = hostsim::lastDialog()->window;
    plat::showControl(window, 2, 1);
    plat::focusControl(window, 2);
    plat::enableControl(window, 1, 0);
    plat::showControl(window, 2, 0);  // no tab stop left: the dialog keeps the focus
  });
  expectFocus(0);
  hostsim::pressKey(Key::Enter);       // the default id, 1, is disabled: nothing
  hostsim::pressKey(Key::Escape);      // the dialog has the keyboard: 2
  hostsim::clickCloseBox();            // the close message, then a posted 2
  endNow();
  EXPECT_EQ(plat::runModalDialog(nullptr, 100, nullptr, inputProc, 0), 0);
  const std::vector<std::pair<uint32_t, uintptr_t>> expected = {
      {kCommand, 2}, {kCommand, 1}, {kCommand, 1}, {kCommand, 2}, {kCommand, 1}, {kClose, 0},
      {kCommand, 1}, {kCommand, 2}, {kClose, 0},   {kCommand, 2}};
  EXPECT_EQ(messages(), expected);
  EXPECT_TRUE(hostsim::scriptErrors().empty());
}

TEST_F(HostSimInput, EscapeAndTheCloseBoxAreIgnoredWhileCancelIsDisabled) {
  // Whether the procedure handles the close message decides the rest.
  log.react = [](plat::Window, uint32_t message, uintptr_t) -> intptr_t { return message == kClose ? 1 : 0; };
  hostsim::runStep([] { plat::enableControl(hostsim::lastDialog()->window, 2, 0); });
  hostsim::pressKey(hostsim::Key::Escape);
  hostsim::clickCloseBox();
  hostsim::pressKey(hostsim::Key::AltF4);
  endNow();
  plat::runModalDialog(nullptr, 100, nullptr, inputProc, 0);
  const std::vector<std::pair<uint32_t, uintptr_t>> expected = {{kClose, 0}, {kClose, 0}};
  EXPECT_EQ(messages(), expected);
}

TEST_F(HostSimInput, SecondClickOfADoubleClickLandsOnWhatTheFirstLeft) {
  // Back disables itself when clicked, as the wizard's Back does.
  log.react = [](plat::Window window, uint32_t message, uintptr_t wParam) -> intptr_t {
    if (message == kCommand && wParam == 4) plat::enableControl(window, 4, 0);
    return 0;
  };
  hostsim::doubleClickButton(1002);  // a radio button: a click, then a double-click notification
  expectFocus(1002);
  hostsim::runStep([] { plat::enableControl(hostsim::lastDialog()->window, 4, 1); });
  hostsim::doubleClickButton(4);  // the second click meets a disabled button: nothing
  hostsim::doubleClickButton(1);  // a push button: two clicks
  endNow();
  plat::runModalDialog(nullptr, 101, nullptr, inputProc, 0);
  const std::vector<std::pair<uint32_t, uintptr_t>> expected = {
      {kCommand, 1002}, {kCommand, (5u << 16) | 1002}, {kCommand, 4}, {kCommand, 1}, {kCommand, 1}};
  EXPECT_EQ(messages(), expected);
  EXPECT_TRUE(hostsim::scriptErrors().empty());
}

TEST_F(HostSimInput, InputCarriesTheTimeTheUserMadeIt) {
  // Next takes two seconds of writing, as a slow update would.
  log.react = [](plat::Window, uint32_t message, uintptr_t wParam) -> intptr_t {
    if (message == kCommand && wParam == 1) {
      EXPECT_TRUE(writeWhole("C:\\slow.dat", "data"));
    }
    return 0;
  };
  constexpr uint32_t start = 0xFFFFF000u;  // the clock wraps on the way
  hostsim::setTickCount(start);
  hostsim::setWriteDuration(2000);
  hostsim::setDoubleClickTime(900);
  hostsim::pressButton(2);                           // after reading the page
  hostsim::pressButton(1);                           // the slow one
  hostsim::pressButton(2, hostsim::rightAfter(150));  // made meanwhile: waits in the queue
  hostsim::clickCloseBox(hostsim::rightAfter(300));   // likewise; the Cancel it posts is new
  hostsim::runStep([] {
    EXPECT_EQ(plat::getDoubleClickTime(), 900u);
    hostsim::advanceClock(500);
  });
  hostsim::pressButton(2);
  hostsim::sendCommandUntimed(8);  // the time of the repaint after the last step
  hostsim::runStep([] { hostsim::sendCommandNow(7); });  // made now
  endNow();
  plat::runModalDialog(nullptr, 100, nullptr, inputProc, 0);
  const uint32_t busyUntil = start + 2000 + 2000;
  const std::vector<Seen> expected = {
      {kCommand, 2, start + 1000, start + 1000},
      {kCommand, 1, start + 2000, start + 2000},
      {kCommand, 2, start + 2150, busyUntil},
      {kClose, 0, start + 2450, busyUntil},
      {kCommand, 2, busyUntil, busyUntil},
      {kCommand, 2, busyUntil + 1500, busyUntil + 1500},
      {kCommand, 8, busyUntil + 1500, busyUntil + 2500},
      {kCommand, 7, busyUntil + 2500, busyUntil + 2500},
  };
  EXPECT_EQ(log.seen, expected);
}

// ---- shell copy -------------------------------------------------------------------------------

class HostSimShell : public HostSim {
 protected:
  void SetUp() override {
    HostSim::SetUp();
    disc = hostsim::newHostFolder();
    hostsim::insertDisc('D', disc);
    ASSERT_EQ(plat::makeDirectory("C:\\Game"), 1);
  }
  // The shell's lists: one path, ended by two zero bytes.
  static std::string list(const std::string& path) { return path + std::string(2, '\0'); }
  int copy(const std::string& from, const std::string& to, int* aborted, uint16_t flags = 0x0210) {
    return plat::shellCopy(owner, list(from).c_str(), list(to).c_str(), flags, aborted);
  }
  std::string disc;
  plat::Window owner = reinterpret_cast<plat::Window>(uintptr_t{0x1234});
};

TEST_F(HostSimShell, FileSourceGoesToTheGivenPathReplacingReadOnlyFiles) {
  const plat::FileTime time = 127000000000001234ULL;
  hostfix::writeFile("D:\\DATA\\MOVIE.DAT", "movie", time);  // the fixture fills discs too
  hostfix::writeHostFile(driveC + "/Game/DATA/OLD.DAT", "old");
  ASSERT_EQ(plat::setFileAttributes("C:\\Game\\DATA\\OLD.DAT", plat::kAttrReadOnly), 1);

  int aborted = 9;
  EXPECT_EQ(copy("D:\\DATA\\MOVIE.DAT", "C:\\Game\\DATA\\NEW\\MOVIE.DAT", &aborted), 0);
  EXPECT_EQ(aborted, 0);
  EXPECT_EQ(readHost(driveC + "/Game/DATA/NEW/MOVIE.DAT"), "movie");
  EXPECT_EQ(hostsim::fileTimes("C:\\Game\\DATA\\NEW\\MOVIE.DAT").lastWrite, time);

  EXPECT_EQ(copy("D:\\DATA\\MOVIE.DAT", "C:\\Game\\DATA\\OLD.DAT", &aborted), 0);
  EXPECT_EQ(readHost(driveC + "/Game/DATA/OLD.DAT"), "movie");

  ASSERT_EQ(hostsim::shellCopies().size(), 2u);
  const hostsim::ShellCopyRecord& first = hostsim::shellCopies()[0];
  EXPECT_EQ(first.from, "D:\\DATA\\MOVIE.DAT");
  EXPECT_EQ(first.to, "C:\\Game\\DATA\\NEW\\MOVIE.DAT");
  EXPECT_EQ(first.flags, 0x0210);
  EXPECT_EQ(first.owner, owner);
}

TEST_F(HostSimShell, ReadOnlySourceGivesAReadOnlyCopy) {
  hostfix::writeHostFile(disc + "/A.DAT", "a");
  fs::permissions(disc + "/A.DAT", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  int aborted = 0;
  EXPECT_EQ(copy("D:\\A.DAT", "C:\\Game\\A.DAT", &aborted), 0);
  EXPECT_NE(plat::getFileAttributes("C:\\Game\\A.DAT") & plat::kAttrReadOnly, 0u);
  EXPECT_EQ(plat::setFileAttributes("C:\\Game\\A.DAT", plat::kAttrNormal), 1);
  EXPECT_EQ(plat::getFileAttributes("C:\\Game\\A.DAT"), plat::kAttrNormal);
}

TEST_F(HostSimShell, FolderSourceIsCopiedIntoTheDestinationUnderItsName) {
  hostfix::writeHostFile(disc + "/MOVIES/表示/CLIP.DAT", "clip");
  hostfix::writeHostFile(disc + "/MOVIES/OPENING.DAT", "opening");
  hostfix::writeHostFile(driveC + "/Game/MOVIES/OPENING.DAT", "stale");
  hostfix::writeHostFile(driveC + "/Game/MOVIES/MINE.DAT", "mine");
  int aborted = 0;
  EXPECT_EQ(copy("D:\\MOVIES", "C:\\Game", &aborted, 0x0610), 0);
  EXPECT_EQ(readHost(driveC + "/Game/MOVIES/表示/CLIP.DAT"), "clip");
  EXPECT_EQ(readHost(driveC + "/Game/MOVIES/OPENING.DAT"), "opening");
  EXPECT_EQ(readHost(driveC + "/Game/MOVIES/MINE.DAT"), "mine");  // merged, not replaced
}

TEST_F(HostSimShell, MissingSourceFailsAndScriptedOutcomesCopyNothing) {
  hostfix::writeHostFile(disc + "/A.DAT", "a");
  int aborted = 0;
  EXPECT_NE(copy("D:\\MISSING", "C:\\Game", &aborted, 0x0610), 0);
  EXPECT_EQ(aborted, 0);

  hostsim::setNextShellCopy(hostsim::CopyOutcome::Fail);
  hostsim::setNextShellCopy(hostsim::CopyOutcome::Cancel);
  EXPECT_NE(copy("D:\\A.DAT", "C:\\Game\\A.DAT", &aborted), 0);
  EXPECT_EQ(aborted, 0);
  EXPECT_NE(copy("D:\\A.DAT", "C:\\Game\\A.DAT", &aborted), 0);
  EXPECT_EQ(aborted, 1);
  EXPECT_EQ(plat::getFileAttributes("C:\\Game\\A.DAT"), plat::kInvalidAttributes);
  EXPECT_EQ(copy("D:\\A.DAT", "C:\\Game\\A.DAT", &aborted), 0);  // back to copying
  EXPECT_EQ(aborted, 0);
  EXPECT_EQ(readHost(driveC + "/Game/A.DAT"), "a");
  EXPECT_EQ(hostsim::shellCopies().size(), 4u);
}

TEST_F(HostSimShell, DestinationHeldOpenOrFaultedFails) {
  hostfix::writeHostFile(disc + "/A.DAT", "new");
  hostfix::writeHostFile(driveC + "/Game/A.DAT", "old");
  plat::File hold = plat::openFileForRead("C:\\Game\\A.DAT");
  ASSERT_NE(hold, nullptr);
  int aborted = 0;
  EXPECT_NE(copy("D:\\A.DAT", "C:\\Game\\A.DAT", &aborted), 0);
  plat::closeFile(hold);
  EXPECT_EQ(readHost(driveC + "/Game/A.DAT"), "old");

  hostsim::injectFault(hostsim::Fault::Create, "A.DAT");
  EXPECT_NE(copy("D:\\A.DAT", "C:\\Game\\A.DAT", &aborted), 0);
  EXPECT_EQ(readHost(driveC + "/Game/A.DAT"), "old");
}

// ---- the package resource ----------------------------------------------------------------------

TEST_F(HostSim, PackageResourceIsWhatTheTestSet) {
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
  EXPECT_EQ(plat::findPackageResource(nullptr, &bytes, &size), 0);
  hostsim::setPackageResource({1, 2, 3});
  ASSERT_EQ(plat::findPackageResource(nullptr, &bytes, &size), 1);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + size), (std::vector<uint8_t>{1, 2, 3}));
  hostsim::clearPackageResource();
  EXPECT_EQ(plat::findPackageResource(nullptr, &bytes, &size), 0);
}

}  // namespace
