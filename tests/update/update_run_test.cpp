// Whole update runs: the precheck, the four modes against every kind of
// target, OverwriteOnly, the data folder, failures and the three end states.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/text.h"
#include "platform/host/host_sim.h"
#include "run_fixture.h"
#include "support/host_fixture.h"
#include "support/installation_snapshot.h"
#include "support/package_fixture.h"

namespace {

const std::string kPackageBytes = "package bytes of a.dat";
const std::string kOldBytes = "installed bytes";

PackageInput entryOf(const std::string& name, const std::string& bytes = kPackageBytes, bool compress = true) {
  return PackageInput{name, std::vector<uint8_t>(bytes.begin(), bytes.end()), kPackageTime, compress};
}

void expectPackageFile(const std::string& path, const std::string& bytes = kPackageBytes) {
  ASSERT_TRUE(hostfix::fileExists(path)) << path;
  EXPECT_EQ(hostfix::readFile(path), bytes) << path;
  EXPECT_EQ(hostfix::lastWriteTime(path), kPackageTime) << path;
  EXPECT_FALSE(hostfix::isReadOnly(path)) << path;
}

// ---- the four modes against every kind of target ---------------------------

enum class Target { Missing, Older, Newer, ReadOnlyOlder, ReadOnlyNewer, Folder };
enum class Outcome {
  Package,       // the package entry with its time
  Kept,          // bytes, time and read-only bit as they were
  KeptWritable,  // bytes and time as they were, read-only bit cleared
  Rewritten,     // the file's own bytes written back (a new time)
  Skipped,       // nothing there changed, nothing shown
  Fails,         // write-failure notice, wizard ended with -1
};

struct ModeCase {
  const char* line;
  const char* path;
  Target target;
  Outcome outcome;
};

std::string targetName(Target target) {
  switch (target) {
    case Target::Missing: return "Missing";
    case Target::Older: return "Older";
    case Target::Newer: return "Newer";
    case Target::ReadOnlyOlder: return "ReadOnlyOlder";
    case Target::ReadOnlyNewer: return "ReadOnlyNewer";
    case Target::Folder: return "Folder";
  }
  return "";
}

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.line << " over " << targetName(c.target) << " at " << c.path; }

class ModeTargetTest : public UpdateRunTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeTargetTest, WritesByTheRulesOfItsMode) {
  const ModeCase& c = GetParam();
  usePackage({entryOf("a.dat")});
  writeManifest({std::string("UpdateFile00=") + c.line});
  const bool readOnly = c.target == Target::ReadOnlyOlder || c.target == Target::ReadOnlyNewer;
  const plat::FileTime before =
      c.target == Target::Newer || c.target == Target::ReadOnlyNewer ? kNewTime : kOldTime;
  if (c.target == Target::Folder) {
    hostfix::makeFolder(c.path);
  } else if (c.target != Target::Missing) {
    hostfix::writeFile(c.path, kOldBytes, before);
    if (readOnly) hostfix::setReadOnly(c.path);
  }

  const bool fails = c.outcome == Outcome::Fails;
  runWizard(fails ? Ending::EndsWizard : Ending::StaysOpen, fails ? 1 : 0);

  if (fails) {
    expectEnded();
    EXPECT_EQ(noticeTexts(), std::vector<std::string>{kWriteFailed});
    expectOnlyUpdaterNotices();
  } else {
    expectCompleted();
    EXPECT_TRUE(hostsim::messageBoxes().empty());
  }
  switch (c.outcome) {
    case Outcome::Package:
      expectPackageFile(c.path);
      break;
    case Outcome::Kept:
    case Outcome::KeptWritable:
      EXPECT_EQ(hostfix::readFile(c.path), kOldBytes);
      EXPECT_EQ(hostfix::lastWriteTime(c.path), before);
      EXPECT_EQ(hostfix::isReadOnly(c.path), c.outcome == Outcome::Kept && readOnly);
      break;
    case Outcome::Rewritten:
      EXPECT_EQ(hostfix::readFile(c.path), kOldBytes);
      EXPECT_NE(hostfix::lastWriteTime(c.path), before) << "not written back";
      EXPECT_NE(hostfix::lastWriteTime(c.path), kPackageTime);
      break;
    case Outcome::Skipped:
    case Outcome::Fails:
      EXPECT_EQ(hostfix::fileExists(c.path), false);
      EXPECT_EQ(hostfix::folderExists(c.path), c.target == Target::Folder);
      break;
  }
}

const char* const kGamePath = "C:\\Game\\a.dat";
const char* const kSavePath = "C:\\Save\\a.dat";

INSTANTIATE_TEST_SUITE_P(
    Modes, ModeTargetTest,
    ::testing::Values(
        ModeCase{"a.dat", kGamePath, Target::Missing, Outcome::Package},
        ModeCase{"a.dat", kGamePath, Target::Older, Outcome::Package},
        ModeCase{"a.dat", kGamePath, Target::Newer, Outcome::Package},
        ModeCase{"a.dat", kGamePath, Target::ReadOnlyOlder, Outcome::Package},
        ModeCase{"a.dat", kGamePath, Target::ReadOnlyNewer, Outcome::Package},
        ModeCase{"a.dat", kGamePath, Target::Folder, Outcome::Fails},
        ModeCase{"u,a.dat", kGamePath, Target::Missing, Outcome::Package},
        ModeCase{"u,a.dat", kGamePath, Target::Older, Outcome::Package},
        ModeCase{"u,a.dat", kGamePath, Target::Newer, Outcome::Kept},
        ModeCase{"u,a.dat", kGamePath, Target::ReadOnlyOlder, Outcome::Package},
        ModeCase{"u,a.dat", kGamePath, Target::ReadOnlyNewer, Outcome::KeptWritable},
        ModeCase{"u,a.dat", kGamePath, Target::Folder, Outcome::Fails},
        ModeCase{"d,a.dat", kSavePath, Target::Missing, Outcome::Package},
        ModeCase{"d,a.dat", kSavePath, Target::Older, Outcome::Rewritten},
        ModeCase{"d,a.dat", kSavePath, Target::Newer, Outcome::Rewritten},
        ModeCase{"d,a.dat", kSavePath, Target::ReadOnlyOlder, Outcome::Kept},
        ModeCase{"d,a.dat", kSavePath, Target::ReadOnlyNewer, Outcome::Kept},
        ModeCase{"d,a.dat", kSavePath, Target::Folder, Outcome::Fails},
        ModeCase{"o,a.dat", kGamePath, Target::Missing, Outcome::Skipped},
        ModeCase{"o,a.dat", kGamePath, Target::Older, Outcome::Package},
        ModeCase{"o,a.dat", kGamePath, Target::Newer, Outcome::Package},
        ModeCase{"o,a.dat", kGamePath, Target::ReadOnlyOlder, Outcome::Package},
        ModeCase{"o,a.dat", kGamePath, Target::ReadOnlyNewer, Outcome::Package},
        ModeCase{"o,a.dat", kGamePath, Target::Folder, Outcome::Skipped}),
    [](const ::testing::TestParamInfo<ModeCase>& info) {
      const std::string line = info.param.line;
      const std::string mode = line.size() > 2 && line[1] == ',' ? std::string(1, line[0]) : "always";
      return "mode_" + mode + "_" + targetName(info.param.target);
    });

// ---- several entries ----------------------------------------------------------

TEST_F(UpdateRunTest, OverwriteOnlySkipsMissingTargetsInEveryModeAndStillCompletes) {
  usePackage({entryOf("a.dat"), entryOf("b.dat"), entryOf("c.dat"), entryOf("e.dat"), entryOf("f.dat"),
              entryOf("g.dat")});
  writeManifest({"OverwriteOnly=1", "UpdateFile00=a.dat", "UpdateFile01=u,b.dat", "UpdateFile02=d,c.dat",
                 "UpdateFile03=o,e.dat", "UpdateFile04=f.dat", "UpdateFile05=g.dat"});
  hostfix::writeFile("C:\\Game\\f.dat", kOldBytes, kNewTime);
  hostfix::makeFolder("C:\\Game\\g.dat");

  runWizard(Ending::StaysOpen);

  expectCompleted();
  EXPECT_TRUE(hostsim::messageBoxes().empty());
  for (const char* path : {"C:\\Game\\a.dat", "C:\\Game\\b.dat", "C:\\Save\\c.dat", "C:\\Game\\e.dat"}) {
    EXPECT_FALSE(hostfix::fileExists(path)) << path;
  }
  expectPackageFile("C:\\Game\\f.dat");
  EXPECT_TRUE(hostfix::folderExists("C:\\Game\\g.dat"));
}

TEST_F(UpdateRunTest, OverwriteOnlyZeroOrNoNumberWritesAsUsual) {
  for (const char* value : {"0", "off", " 0x1"}) {
    SCOPED_TRACE(value);
    restart();
    usePackage({entryOf("a.dat")});
    writeManifest({std::string("OverwriteOnly=") + value, "UpdateFile00=a.dat"});
    runWizard(Ending::StaysOpen);
    expectCompleted();
    expectPackageFile(kGamePath);
  }
}

TEST_F(UpdateRunTest, DataModeRewritesAnExistingFileWithoutThePackageEntry) {
  usePackage({entryOf("other.dat")});
  writeManifest({"UpdateFile00=d,save\\cfg.dat", "UpdateFile01=other.dat"});
  hostfix::writeFile("C:\\Save\\save\\cfg.dat", "player settings", kOldTime);

  runWizard(Ending::StaysOpen);

  expectCompleted();
  EXPECT_TRUE(hostsim::messageBoxes().empty());
  EXPECT_EQ(hostfix::readFile("C:\\Save\\save\\cfg.dat"), "player settings");
  EXPECT_NE(hostfix::lastWriteTime("C:\\Save\\save\\cfg.dat"), kOldTime);
  expectPackageFile("C:\\Game\\other.dat");
}

TEST_F(UpdateRunTest, DataModeWritesThePackageWhenTheFileCannotBeRead) {
  usePackage({entryOf("cfg.dat")});
  writeManifest({"UpdateFile00=d,cfg.dat"});
  hostfix::writeFile("C:\\Save\\cfg.dat", kOldBytes, kOldTime);
  hostsim::injectFault(hostsim::Fault::Read, "cfg.dat");

  runWizard(Ending::StaysOpen);

  expectCompleted();
  expectPackageFile("C:\\Save\\cfg.dat");
}

TEST_F(UpdateRunTest, EntriesLandBelowTheDataFolderWhichIsCreatedOneLevelDeep) {
  copyText(state.dataFolder, "Patch");
  usePackage({entryOf("a.dat"), entryOf("b.dat", "bytes of b"), entryOf("c.dat", "bytes of c")});
  writeManifest({"UpdateFile00=a.dat", "UpdateFile01=d,b.dat", "UpdateFile02=sub\\c.dat"});
  hostfix::makeFolder("C:\\Game\\Patch\\sub");

  runWizard(Ending::StaysOpen);

  expectCompleted();
  expectPackageFile("C:\\Game\\Patch\\a.dat");
  expectPackageFile("C:\\Save\\Patch\\b.dat", "bytes of b");
  expectPackageFile("C:\\Game\\Patch\\sub\\c.dat", "bytes of c");
  EXPECT_FALSE(hostfix::fileExists("C:\\Game\\a.dat"));
}

// The write into the missing folder fails, and the run is undone: a.dat and
// the data-folder level it made go again.
TEST_F(UpdateRunTest, MissingFoldersOfANameAreNotCreated) {
  copyText(state.dataFolder, "Patch");
  usePackage({entryOf("a.dat"), entryOf("c.dat")});
  writeManifest({"UpdateFile00=a.dat", "UpdateFile01=sub\\c.dat"});

  runWizard(Ending::EndsWizard, 1);

  expectEnded();
  EXPECT_EQ(noticeTexts(), std::vector<std::string>{kWriteFailed});
  EXPECT_FALSE(hostfix::folderExists("C:\\Game\\Patch"));
  EXPECT_EQ(hostfix::snapshotOf({"C:\\Game"}).files.size(), 0u);
}

TEST_F(UpdateRunTest, OnlyTheLastLevelOfTheDataFolderIsCreated) {
  copyText(state.dataFolder, "x\\y");
  usePackage({entryOf("a.dat")});
  writeManifest({"UpdateFile00=a.dat"});

  runWizard(Ending::EndsWizard, 1);

  expectEnded();
  EXPECT_EQ(noticeTexts(), std::vector<std::string>{kWriteFailed});
  EXPECT_FALSE(hostfix::folderExists("C:\\Game\\x"));
}

TEST_F(UpdateRunTest, DataModeWithoutADataPathWritesBelowTheCurrentFolder) {
  state.dataPath[0] = '\0';
  hostfix::makeFolder("C:\\Work");
  hostsim::setCurrentFolder("C:\\Work");
  usePackage({entryOf("a.dat")});
  writeManifest({"UpdateFile00=d,a.dat"});

  runWizard(Ending::StaysOpen);

  expectCompleted();
  expectPackageFile("C:\\Work\\a.dat");
}

// After the notices the run is undone: every file as it was, created ones
// gone, no backup, temporary file or journal left.
TEST_F(UpdateRunTest, AFailedExtractionStopsTheRunAndUndoesEarlierFiles) {
  usePackage({entryOf("a.dat"), entryOf("b.dat"), entryOf("c.dat")});
  writeManifest({"UpdateFile00=a.dat", "UpdateFile01=d,b.dat", "UpdateFile02=missing.dat", "UpdateFile03=c.dat",
                 "CopyFile00=1:movie"});
  hostfix::writeFile(kGamePath, kOldBytes, kOldTime);
  hostfix::setReadOnly(kGamePath);
  hostfix::writeFile("C:\\Save\\b.dat", "saved by the player", kOldTime);
  const hostfix::Snapshot before = hostfix::snapshotOf({"C:\\Game", "C:\\Save"});

  runWizard(Ending::EndsWizard, 2);

  expectEnded();
  EXPECT_EQ(noticeTexts(), (std::vector<std::string>{"Can't Find File in Resource !!", kWriteFailed}));
  expectOnlyUpdaterNotices();
  EXPECT_EQ(hostfix::differences(before, hostfix::snapshotOf({"C:\\Game", "C:\\Save"})), std::vector<std::string>{});
  EXPECT_TRUE(hostsim::shellCopies().empty());
}

TEST_F(UpdateRunTest, AFailedWriteShowsTheNoticeAndLeavesTheOldFile) {
  usePackage({entryOf("a.dat")});
  writeManifest({"UpdateFile00=a.dat"});
  hostfix::writeFile(kGamePath, kOldBytes, kOldTime);
  hostsim::injectFault(hostsim::Fault::Write);

  runWizard(Ending::EndsWizard, 1);

  expectEnded();
  EXPECT_EQ(noticeTexts(), std::vector<std::string>{kWriteFailed});
  EXPECT_EQ(hostfix::readFile(kGamePath), kOldBytes);
  EXPECT_EQ(hostfix::lastWriteTime(kGamePath), kOldTime);
}

TEST_F(UpdateRunTest, EntriesEndingInTheSameFileNameTakeTheSamePackageEntry) {
  usePackage({entryOf("a.dat")});
  writeManifest({"UpdateFile00=x\\a.dat", "UpdateFile01=o,y\\A.DAT"});
  hostfix::makeFolder("C:\\Game\\x");
  hostfix::writeFile("C:\\Game\\y\\A.DAT", kOldBytes, kOldTime);

  runWizard(Ending::StaysOpen);

  expectCompleted();
  expectPackageFile("C:\\Game\\x\\a.dat");
  expectPackageFile("C:\\Game\\y\\A.DAT");
}

TEST_F(UpdateRunTest, NamesThatLeaveTheirBaseFolderAreRefusedLikeAFailedWrite) {
  struct EscapeCase {
    const char* line;
    const char* dataFolder;
  };
  const EscapeCase cases[] = {
      {"UpdateFile00=..\\evil.dat", ""},
      {"UpdateFile00=u,Game\\..\\..\\evil.dat", ""},
      {"UpdateFile00=d,..\\evil.dat", ""},
      {"UpdateFile00=\\evil.dat", ""},
      {"UpdateFile00=x:\\evil.dat", ""},
      {"UpdateFile00=o,..\\evil.dat", ""},
      {"UpdateFile00=evil.dat", ".."},
      {"UpdateFile00=evil.dat", "C:\\"},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " DataFolder=" + c.dataFolder);
    restart();
    copyText(state.dataFolder, c.dataFolder);
    usePackage({entryOf("evil.dat")});
    writeManifest({c.line});
    hostfix::writeFile("C:\\evil.dat", kOldBytes, kOldTime);

    runWizard(Ending::EndsWizard, 1);

    expectEnded();
    EXPECT_EQ(noticeTexts(), std::vector<std::string>{kWriteFailed});
    EXPECT_EQ(hostfix::readFile("C:\\evil.dat"), kOldBytes);
    EXPECT_FALSE(hostfix::fileExists("C:\\Game\\evil.dat"));
  }
}

// ---- lists without lines ---------------------------------------------------------

TEST_F(UpdateRunTest, AManifestWithoutListKeysEndsTheWizard) {
  for (const auto& lines : {std::vector<std::string>{"RequiredDiskSpace=0"},
                            std::vector<std::string>{"UpdateFile01=a.dat", "CopyFile01=1:movie"}}) {
    restart();
    usePackage({entryOf("a.dat")});
    writeManifest(lines);

    runWizard(Ending::EndsWizard, 1);

    expectEnded();
    EXPECT_EQ(noticeTexts(), std::vector<std::string>{"No 'UpdateFileXX' and 'CopyFileXX'"});
    expectOnlyUpdaterNotices();
    EXPECT_FALSE(hostfix::fileExists(kGamePath));
  }
}

TEST_F(UpdateRunTest, ListsWhoseLinesAreAllForAnotherInstallModeNeedNoUpdate) {
  usePackage({entryOf("a.dat")});
  writeManifest({"UpdateFile00=2,a.dat", "UpdateFile01=3,d,a.dat", "CopyFile00=2,1:movie"});

  runWizard(Ending::StaysOpen, 1);

  expectCompleted();
  EXPECT_EQ(noticeTexts(), std::vector<std::string>{"アップデートする必要のあるファイルはありません"});
  expectOnlyUpdaterNotices();
  EXPECT_FALSE(hostfix::fileExists(kGamePath));
  EXPECT_TRUE(hostsim::shellCopies().empty());
}

// ---- the disk-space precheck -------------------------------------------------------

struct SpaceCase {
  const char* required;  // nullptr: no key
  uint64_t free;
  const char* shortfall;  // nullptr: passes
};

TEST_F(UpdateRunTest, RequiredDiskSpaceIsComparedUnsignedAndTheShortfallShown) {
  constexpr uint64_t kGiB = uint64_t{1} << 30;
  // Just the space the package entry takes: extraction checks it too.
  const uint64_t kFileSize = kPackageBytes.size();
  const SpaceCase cases[] = {
      {nullptr, kFileSize, nullptr},
      {"0", kFileSize, nullptr},
      {"abc", kFileSize, nullptr},
      {"100", 100, nullptr},
      {"101", 100, "1"},
      {" +101", 100, "1"},
      {"-1", 4 * kGiB, nullptr},
      {"-1", 4 * kGiB - 1, nullptr},
      {"-1", 4 * kGiB - 2, "1"},
      {"-1", 0, "4294967295"},
      {"-2147483648", kGiB, "1073741824"},
      {"99999999999", 0, "2147483647"},
      {"3000000000", 2 * kGiB, nullptr},  // clamped to 2147483647
  };
  for (const SpaceCase& c : cases) {
    SCOPED_TRACE(std::string(c.required ? c.required : "(none)") + " free " + std::to_string(c.free));
    restart();
    usePackage({entryOf("a.dat")});
    std::vector<std::string> lines{"UpdateFile00=a.dat"};
    if (c.required != nullptr) lines.push_back(std::string("RequiredDiskSpace=") + c.required);
    writeManifest(lines);
    hostsim::setFreeSpace('C', c.free);
    state.updateCount = 7;  // shows whether the lists were built

    runWizard(Ending::StaysOpen);

    if (c.shortfall == nullptr) {
      expectCompleted();
      expectPackageFile(kGamePath);
    } else {
      expectRefused(std::string("ディスク容量が足りません。\rC: ドライブに ") + c.shortfall +
                    " バイトの空き容量が必要です");
      EXPECT_EQ(state.updateCount, 7);
      EXPECT_FALSE(hostfix::fileExists(kGamePath));
    }
    EXPECT_TRUE(hostsim::messageBoxes().empty());
  }
}

TEST_F(UpdateRunTest, ThePrecheckPassesWhenTheFreeSpaceCannotBeQueried) {
  usePackage({entryOf("a.dat")});
  writeManifest({"RequiredDiskSpace=-1", "UpdateFile00=a.dat"});
  hostsim::failFreeSpaceQuery('C', true);

  runWizard(Ending::StaysOpen);

  expectCompleted();
  expectPackageFile(kGamePath);
}

TEST_F(UpdateRunTest, ThePrecheckLooksAtTheInstallFoldersDriveOnly) {
  hostsim::mapDrive('E');
  hostfix::makeFolder("E:\\Save");
  copyText(state.dataPath, "E:\\Save");
  usePackage({entryOf("a.dat")});
  writeManifest({"RequiredDiskSpace=1000", "UpdateFile00=d,a.dat"});
  hostsim::setFreeSpace('C', 1000);
  hostsim::setFreeSpace('E', 999);

  runWizard(Ending::StaysOpen);

  expectCompleted();
  expectPackageFile("E:\\Save\\a.dat");
}

}  // namespace
