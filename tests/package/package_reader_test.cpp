// The package reader on the simulated Windows: lookups and their notices,
// entries in memory, extraction with its checks in their order and under an
// injected fault, and the free-space query.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "core/text.h"
#include "package/package_format.h"
#include "package/package_reader.h"
#include "platform/host/host_sim.h"
#include "stream_helpers.h"
#include "support/host_fixture.h"
#include "support/package_fixture.h"

namespace {

constexpr const char* kMissingNotice = "Can't Find File in Resource !!";
const plat::FileTime kEntryTime = fileTimeOf(2004, 4, 1, 10, 0, 0);

std::string textOf(const uint8_t* data, uint32_t size) { return std::string(reinterpret_cast<const char*>(data), size); }
std::string textOf(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Names in a folder of the simulated C: drive.
std::set<std::string> filesIn(const std::string& windowsFolder) {
  std::set<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(hostsim::hostPath(windowsFolder))) {
    names.insert(item.path().filename().string());
  }
  return names;
}

class PackageReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { hostfix::startFreshWindows(); }
  void TearDown() override {
    hostfix::expectCleanScript();
    EXPECT_EQ(hostsim::openFileCount(), 0);
    detachPackage(state);
  }

  void attach(const std::vector<uint8_t>& packageImage) {
    image = packageImage;
    ASSERT_TRUE(attachPackage(state, image));
  }
  // The texts of the notices shown so far; each must carry the caption.
  std::vector<std::string> notices() const {
    std::vector<std::string> texts;
    for (const auto& box : hostsim::messageBoxes()) {
      EXPECT_EQ(box.caption, state.caption);
      EXPECT_EQ(box.type, plat::kMbOk | plat::kMbIconError);
      texts.push_back(box.text);
    }
    return texts;
  }
  // Compressed entry `name` damaged so that its stream no longer decodes.
  void damageStreamOf(const char* name) {
    FoundEntry entry;
    ASSERT_TRUE(findPackageEntry(state, name, &entry));
    ASSERT_TRUE(entry.compressed);
    std::fill(image.begin() + entry.dataOffset, image.begin() + entry.dataOffset + entry.storedSize, 0);
  }

  UpdaterState state;
  std::vector<uint8_t> image;
};

const std::vector<uint8_t> kIniText = bytesOf("[SETUP]\r\nGameTitle=テスト\r\n[UPDATE]\r\nUpdateFile01=GAME.EXE\r\n"
                                              "UpdateFile02=GAME.EXE\r\nUpdateFile03=GAME.EXE\r\n");

// ---- lookups and entries in memory ------------------------------------------

TEST_F(PackageReaderTest, LookupIgnoresCaseAndTheFirstOfTwoSameNamesWins) {
  attach(makePackage({{"UPDATE.INI", kIniText, kEntryTime, true},
                      {"データ.DAT", bytesOf("first"), kEntryTime, false},
                      {"データ.dat", bytesOf("second"), kEntryTime, false}}));
  FoundEntry entry;
  ASSERT_TRUE(findPackageEntry(state, "update.ini", &entry));
  EXPECT_STREQ(entry.name, "UPDATE.INI");
  const PackageBytes bytes = loadPackageEntry(state, "Update.Ini");
  ASSERT_NE(bytes.data, nullptr);
  EXPECT_EQ(textOf(bytes.data, bytes.size), textOf(kIniText));
  const PackageBytes first = loadPackageEntry(state, "データ.DAT");
  ASSERT_NE(first.data, nullptr);
  EXPECT_EQ(textOf(first.data, first.size), "first");
  EXPECT_TRUE(notices().empty());
}

TEST_F(PackageReaderTest, EveryLookupInAnEmptyPackageShowsTheMissingEntryNotice) {
  for (int box = 0; box < 4; ++box) hostsim::answerMessageBox(plat::kIdOk);
  copyText(state.caption, "テスト アップデート");
  for (const bool compressIndex : {true, false}) {
    attach(makePackage({}, PackOptions{compressIndex, CompressionLevel::Default}));
    EXPECT_EQ(loadPackageEntry(state, "UPDATE.INI").data, nullptr);
    EXPECT_EQ(extractPackageEntry(state, "UPDATE.INI", "C:\\TEMP\\UPDATE.INI", false), 0);
  }
  EXPECT_EQ(notices(), std::vector<std::string>(4, kMissingNotice));
  EXPECT_FALSE(hostfix::fileExists("C:\\TEMP\\UPDATE.INI"));
}

TEST_F(PackageReaderTest, LookupWithoutADirectoryShowsTheMissingEntryNotice) {
  hostsim::answerMessageBox(plat::kIdOk);
  FoundEntry entry;
  EXPECT_EQ(findPackageEntry(state, "UPDATE.INI", &entry), 0);
  EXPECT_EQ(notices(), std::vector<std::string>{kMissingNotice});
}

TEST_F(PackageReaderTest, StoredEntryIsAViewIntoTheImageAndACompressedOneAnOwnedBlock) {
  attach(makePackage({{"AGREE.TXT", kIniText, kEntryTime, false}, {"INTRO.TXT", kIniText, kEntryTime, true}}));
  const PackageBytes stored = loadPackageEntry(state, "AGREE.TXT");
  ASSERT_NE(stored.data, nullptr);
  EXPECT_EQ(stored.decoded, nullptr);
  EXPECT_GE(stored.data, image.data());
  EXPECT_LE(stored.data + stored.size, image.data() + image.size());
  EXPECT_EQ(stored.size, kIniText.size());

  const PackageBytes decoded = loadPackageEntry(state, "INTRO.TXT");
  ASSERT_NE(decoded.decoded, nullptr);
  EXPECT_EQ(decoded.data, decoded.decoded.get());
  EXPECT_EQ(textOf(decoded.data, decoded.size), textOf(kIniText));
}

TEST_F(PackageReaderTest, EntryWhoseStreamDoesNotDecodeIsReportedMissing) {
  attach(makePackage({{"INTRO.TXT", kIniText, kEntryTime, true}}));
  damageStreamOf("INTRO.TXT");
  hostsim::answerMessageBox(plat::kIdOk);
  const PackageBytes bytes = loadPackageEntry(state, "INTRO.TXT");
  EXPECT_EQ(bytes.data, nullptr);
  EXPECT_EQ(bytes.decoded, nullptr);
  EXPECT_EQ(notices(), std::vector<std::string>{kMissingNotice});
}

TEST_F(PackageReaderTest, EntryDecodingToAnotherSizeThanRecordedIsReportedMissing) {
  for (const int delta : {+1, -1}) {
    SCOPED_TRACE(delta);
    std::vector<uint8_t> edited = makePackage({{"INTRO.TXT", kIniText, kEntryTime, true}},
                                              PackOptions{false, CompressionLevel::Default});
    uint8_t* record = edited.data() + loadLe32(edited.data() + kHeaderIndexOffsetAt);
    ASSERT_EQ(loadLe32(record + kEntryFlagsAt), kEntryCompressed);
    storeLe32(record + kEntryUnpackedSizeAt, static_cast<uint32_t>(kIniText.size() + delta));
    attach(edited);
    hostsim::answerMessageBox(plat::kIdOk);
    EXPECT_EQ(loadPackageEntry(state, "INTRO.TXT").data, nullptr);
    hostsim::answerMessageBox(plat::kIdOk);
    EXPECT_EQ(extractPackageEntry(state, "INTRO.TXT", "C:\\TEMP\\INTRO.TXT", false), 0);
    EXPECT_FALSE(hostfix::fileExists("C:\\TEMP\\INTRO.TXT"));
  }
  EXPECT_EQ(notices(), std::vector<std::string>(4, kMissingNotice));
}

// ---- extraction ------------------------------------------------------------------

TEST_F(PackageReaderTest, ExtractedFilesHoldTheEntryWithAllThreeTimesSetToItsTime) {
  const std::vector<uint8_t> big = textLike(300000, 9);
  // A stored entry goes to the file in pieces: more than one piece's worth.
  const std::vector<uint8_t> movie = randomBytes((5u << 20) / 2 + 5, 3);
  attach(makePackage({{"GAME.EXE", big, kEntryTime, true},
                      {"RAW.DAT", kIniText, kEntryTime + 7, false},
                      {"MOVIE.DAT", movie, kEntryTime, false}}));
  // An installed file of another time: the file that replaces it must not
  // keep its creation time.
  hostfix::writeFile("C:\\Game\\GAME.EXE", "version 1.00", kEntryTime - 5000);
  ASSERT_EQ(extractPackageEntry(state, "GAME.EXE", "C:\\Game\\GAME.EXE", false), 1);
  ASSERT_EQ(extractPackageEntry(state, "raw.dat", "C:\\Game\\RAW.DAT", false), 1);
  ASSERT_EQ(extractPackageEntry(state, "MOVIE.DAT", "C:\\Game\\MOVIE.DAT", false), 1);
  EXPECT_EQ(hostfix::readFile("C:\\Game\\MOVIE.DAT"), textOf(movie));
  // Times first: reading a file may move its last-access time.
  for (const auto& [path, time] : {std::pair{"C:\\Game\\GAME.EXE", kEntryTime}, std::pair{"C:\\Game\\RAW.DAT", kEntryTime + 7}}) {
    const hostsim::FileTimes times = hostsim::fileTimes(path);
    ASSERT_TRUE(times.ok);
    EXPECT_EQ(times.creation, time) << path;
    EXPECT_EQ(times.lastAccess, time) << path;
    EXPECT_EQ(times.lastWrite, time) << path;
  }
  EXPECT_EQ(hostfix::readFile("C:\\Game\\GAME.EXE"), textOf(big));
  EXPECT_EQ(hostfix::readFile("C:\\Game\\RAW.DAT"), textOf(kIniText));
  EXPECT_EQ(filesIn("C:\\Game"), (std::set<std::string>{"GAME.EXE", "MOVIE.DAT", "RAW.DAT"}));
}

TEST_F(PackageReaderTest, KeepNewerLeavesOnlyATargetWrittenLaterThanTheEntry) {
  struct Case {
    const char* what;
    bool exists;
    plat::FileTime targetTime;
    bool keepNewer;
    bool replaced;
  };
  const std::vector<Case> cases = {
      {"same time", true, kEntryTime, true, true},
      {"one tick later", true, kEntryTime + 1, true, false},
      {"one tick earlier", true, kEntryTime - 1, true, true},
      {"much later", true, fileTimeOf(2030, 1, 1), true, false},
      {"missing", false, 0, true, true},
      {"later, keepNewer off", true, kEntryTime + 1, false, true},
  };
  attach(makePackage({{"SAVE.DAT", kIniText, kEntryTime, true}}));
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.what);
    hostfix::startFreshWindows();
    if (testCase.exists) hostfix::writeFile("C:\\Game\\SAVE.DAT", "installed", testCase.targetTime);
    hostfix::makeFolder("C:\\Game");
    EXPECT_EQ(extractPackageEntry(state, "SAVE.DAT", "C:\\Game\\SAVE.DAT", testCase.keepNewer), 1);
    EXPECT_EQ(hostfix::readFile("C:\\Game\\SAVE.DAT"), testCase.replaced ? textOf(kIniText) : "installed");
    EXPECT_EQ(hostfix::lastWriteTime("C:\\Game\\SAVE.DAT"), testCase.replaced ? kEntryTime : testCase.targetTime);
  }
}

TEST_F(PackageReaderTest, KeepNewerTreatsATargetThatCannotBeOpenedAsOlder) {
  attach(makePackage({{"SAVE.DAT", kIniText, kEntryTime, true}}));
  hostfix::writeFile("C:\\Game\\SAVE.DAT", "installed", kEntryTime + 1);
  hostsim::injectFault(hostsim::Fault::Open, "SAVE.DAT");
  EXPECT_EQ(extractPackageEntry(state, "SAVE.DAT", "C:\\Game\\SAVE.DAT", true), 1);
  EXPECT_EQ(hostfix::readFile("C:\\Game\\SAVE.DAT"), textOf(kIniText));
}

TEST_F(PackageReaderTest, ReadOnlyTargetLosesTheAttributeEvenWhenKept) {
  attach(makePackage({{"SAVE.DAT", kIniText, kEntryTime, true}}));
  for (const bool keptNewer : {true, false}) {
    SCOPED_TRACE(keptNewer);
    hostfix::writeFile("C:\\Game\\SAVE.DAT", "installed", keptNewer ? kEntryTime + 1 : kEntryTime - 1);
    hostfix::setReadOnly("C:\\Game\\SAVE.DAT");
    EXPECT_EQ(extractPackageEntry(state, "SAVE.DAT", "C:\\Game\\SAVE.DAT", true), 1);
    EXPECT_FALSE(hostfix::isReadOnly("C:\\Game\\SAVE.DAT"));
    EXPECT_EQ(hostfix::readFile("C:\\Game\\SAVE.DAT"), keptNewer ? "installed" : textOf(kIniText));
  }
}

// The folder is found before anything is decoded: the entry is written to
// the file as it is decoded, so nothing is decoded for a target that cannot
// take it, and a damaged entry gives no notice there.
TEST_F(PackageReaderTest, DirectoryAtTheTargetFailsSilentlyAfterTheSpaceCheck) {
  attach(makePackage({{"GAME.EXE", kIniText, kEntryTime, true}}));
  hostfix::makeFolder("C:\\Game\\GAME.EXE");
  EXPECT_EQ(extractPackageEntry(state, "GAME.EXE", "C:\\Game\\GAME.EXE", false), 0);
  EXPECT_TRUE(notices().empty());

  // The space check runs first: its notice shows although a folder is there.
  hostsim::setFreeSpace('C', kIniText.size() - 1);
  hostsim::answerMessageBox(plat::kIdOk);
  EXPECT_EQ(extractPackageEntry(state, "GAME.EXE", "C:\\Game\\GAME.EXE", false), 0);
  ASSERT_EQ(notices().size(), 1u);

  hostsim::setFreeSpace('C', 1 << 20);
  damageStreamOf("GAME.EXE");
  EXPECT_EQ(extractPackageEntry(state, "GAME.EXE", "C:\\Game\\GAME.EXE", false), 0);
  EXPECT_EQ(notices().size(), 1u);
  EXPECT_TRUE(hostfix::folderExists("C:\\Game\\GAME.EXE"));
}

// A compressed entry is decoded piece by piece straight into the file: one
// of several pieces arrives whole, and one whose stream turns out wrong only
// at its end (it decodes to one byte less than recorded) leaves the old file
// and no temporary file, after the missing-entry notice.
TEST_F(PackageReaderTest, ACompressedEntryIsWrittenPieceByPieceAndAWrongEndLeavesTheOldFile) {
  std::vector<uint8_t> data = textLike(3u << 20, 5);
  const std::vector<uint8_t> noise = randomBytes(700000, 8);
  data.insert(data.begin() + 1000000, noise.begin(), noise.end());
  std::vector<uint8_t> package = makePackage({{"BIG.DAT", data, kEntryTime, true}}, PackOptions{false, CompressionLevel::Default});
  attach(package);
  hostfix::makeFolder("C:\\Game");
  ASSERT_EQ(extractPackageEntry(state, "BIG.DAT", "C:\\Game\\BIG.DAT", false), 1);
  EXPECT_EQ(hostfix::readFile("C:\\Game\\BIG.DAT"), textOf(data));

  uint8_t* record = package.data() + loadLe32(package.data() + kHeaderIndexOffsetAt);
  ASSERT_EQ(loadLe32(record + kEntryFlagsAt), kEntryCompressed);
  storeLe32(record + kEntryUnpackedSizeAt, static_cast<uint32_t>(data.size() + 1));
  attach(package);
  hostsim::answerMessageBox(plat::kIdOk);
  EXPECT_EQ(extractPackageEntry(state, "BIG.DAT", "C:\\Game\\BIG.DAT", false), 0);
  EXPECT_EQ(notices(), std::vector<std::string>{kMissingNotice});
  EXPECT_EQ(hostfix::readFile("C:\\Game\\BIG.DAT"), textOf(data));
  EXPECT_EQ(filesIn("C:\\Game"), std::set<std::string>{"BIG.DAT"});
}

// ---- the free-space check ---------------------------------------------------------

TEST_F(PackageReaderTest, FreeSpaceCheckComparesTheWholeUnpackedSize) {
  const std::vector<uint8_t> data = textLike(10000, 4);
  attach(makePackage({{"GAME.EXE", data, kEntryTime, true}}));
  struct Case {
    const char* what;
    uint64_t freeBytes;
    bool passes;
  };
  const std::vector<Case> cases = {
      {"exactly enough", data.size(), true},
      {"one byte short", data.size() - 1, false},
      {"none", 0, false},
      {"4 GiB", uint64_t{1} << 32, true},
      {"4 GiB and a little", (uint64_t{1} << 32) + 5, true},
      {"8 TiB", uint64_t{1} << 43, true},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.what);
    hostfix::startFreshWindows();
    // An existing target of the same size still needs the whole size free.
    hostfix::writeFile("C:\\Game\\GAME.EXE", textOf(data), kEntryTime - 1);
    hostsim::setFreeSpace('C', testCase.freeBytes);
    if (!testCase.passes) hostsim::answerMessageBox(plat::kIdOk);
    EXPECT_EQ(extractPackageEntry(state, "GAME.EXE", "C:\\Game\\GAME.EXE", false), testCase.passes ? 1 : 0);
    EXPECT_EQ(hostfix::lastWriteTime("C:\\Game\\GAME.EXE"), testCase.passes ? kEntryTime : kEntryTime - 1);
    if (!testCase.passes) {
      char expected[kLongTextSize];
      formatText(expected, sizeof expected, "ディスク容量が足りません。C: ドライブに %llu バイトの空き容量が必要です",
                 static_cast<unsigned long long>(data.size() - testCase.freeBytes));
      EXPECT_EQ(notices(), std::vector<std::string>{expected});
    }
  }
}

TEST_F(PackageReaderTest, FreeSpaceCheckRunsBeforeKeepNewerIsLookedAt) {
  attach(makePackage({{"SAVE.DAT", kIniText, kEntryTime, true}}));
  hostfix::writeFile("C:\\Game\\SAVE.DAT", "installed", kEntryTime + 1);
  hostsim::setFreeSpace('C', 0);
  hostsim::answerMessageBox(plat::kIdOk);
  EXPECT_EQ(extractPackageEntry(state, "SAVE.DAT", "C:\\Game\\SAVE.DAT", true), 0);
  EXPECT_EQ(notices().size(), 1u);
}

TEST_F(PackageReaderTest, ShortfallIsShownAsAnUnsigned64BitNumber) {
  // A compressed entry of 3,000,000,000 bytes (its stream is never decoded:
  // the check fails first), on a drive with 1000 bytes free.
  constexpr uint32_t kStreamSize = 33000000;
  constexpr uint32_t kUnpacked = 3000000000u;
  std::vector<uint8_t> huge(kHeaderSize + kStreamSize + kEntrySize, 0);
  storeLe32(huge.data() + kHeaderMagicAt, kPackageMagic);
  storeLe32(huge.data() + kHeaderIndexOffsetAt, kHeaderSize + kStreamSize);
  storeLe32(huge.data() + kHeaderEntryCountAt, 1);
  uint8_t* record = huge.data() + kHeaderSize + kStreamSize;
  copyText(reinterpret_cast<char*>(record), kEntryNameSize, "HUGE.DAT");
  storeLe32(record + kEntryFlagsAt, kEntryCompressed);
  storeLe32(record + kEntryUnpackedSizeAt, kUnpacked);
  storeLe32(record + kEntryStoredSizeAt, kStreamSize);
  attach(huge);
  hostsim::setFreeSpace('C', 1000);
  hostsim::answerMessageBox(plat::kIdOk);
  EXPECT_EQ(extractPackageEntry(state, "HUGE.DAT", "c:\\Game\\HUGE.DAT", false), 0);
  EXPECT_EQ(notices(), std::vector<std::string>{"ディスク容量が足りません。c: ドライブに 2999999000 バイトの空き容量が必要です"});
}

TEST_F(PackageReaderTest, FreeSpaceIsAskedOfTheTargetsFirstTwoBytesAndAnUnansweredQueryPasses) {
  attach(makePackage({{"GAME.EXE", kIniText, kEntryTime, true}}));
  hostsim::setFreeSpace('C', 0);
  // "\G" names no volume: the query fails and the write decides.
  hostfix::makeFolder("C:\\Game");
  EXPECT_EQ(extractPackageEntry(state, "GAME.EXE", "\\Game\\GAME.EXE", false), 1);
  EXPECT_EQ(hostfix::readFile("C:\\Game\\GAME.EXE"), textOf(kIniText));
  // A drive whose queries fail passes too.
  hostsim::mapDrive('D');
  hostsim::setFreeSpace('D', 0);
  hostsim::failFreeSpaceQuery('D', true);
  EXPECT_EQ(extractPackageEntry(state, "GAME.EXE", "D:\\GAME.EXE", false), 1);
  EXPECT_TRUE(hostfix::fileExists("D:\\GAME.EXE"));
}

TEST_F(PackageReaderTest, FreeSpaceCheckFallsBackToTheClusterQuery) {
  hostsim::setExtendedFreeSpaceQuery(false);
  hostsim::setFreeSpace('C', 10000);  // 8192 bytes in whole 4096-byte clusters
  attach(makePackage({{"FITS.DAT", randomBytes(8192, 1), kEntryTime, true},
                      {"TOOBIG.DAT", randomBytes(8193, 2), kEntryTime, true}}));
  EXPECT_EQ(extractPackageEntry(state, "FITS.DAT", "C:\\FITS.DAT", false), 1);
  hostsim::answerMessageBox(plat::kIdOk);
  EXPECT_EQ(extractPackageEntry(state, "TOOBIG.DAT", "C:\\TOOBIG.DAT", false), 0);
  EXPECT_EQ(notices(), std::vector<std::string>{"ディスク容量が足りません。C: ドライブに 1 バイトの空き容量が必要です"});
}

TEST_F(PackageReaderTest, QueryFreeSpaceReportsEitherQueryAndLeavesOutputsAloneOnFailure) {
  hostsim::setFreeSpace('C', 12345);
  uint64_t freeToCaller = 1, totalBytes = 2, totalFree = 3;
  ASSERT_TRUE(queryFreeSpace("C:", &freeToCaller, &totalBytes, &totalFree));
  EXPECT_EQ(freeToCaller, 12345u);
  EXPECT_EQ(totalFree, 12345u);
  EXPECT_EQ(totalBytes, uint64_t{1} << 41);
  ASSERT_TRUE(queryFreeSpace("C:", &freeToCaller, &totalBytes, nullptr));

  hostsim::setExtendedFreeSpaceQuery(false);
  hostsim::setFreeSpace('C', (uint64_t{5} << 32) + 4095);  // 64-bit products of the cluster counts
  ASSERT_TRUE(queryFreeSpace("C:", &freeToCaller, &totalBytes, &totalFree));
  EXPECT_EQ(freeToCaller, uint64_t{5} << 32);
  EXPECT_EQ(totalFree, uint64_t{5} << 32);
  EXPECT_EQ(totalBytes, uint64_t{1} << 41);

  for (const bool extended : {true, false}) {
    hostsim::setExtendedFreeSpaceQuery(extended);
    hostsim::failFreeSpaceQuery('C', true);
    freeToCaller = 1, totalBytes = 2, totalFree = 3;
    EXPECT_EQ(queryFreeSpace("C:", &freeToCaller, &totalBytes, &totalFree), 0);
    EXPECT_EQ(queryFreeSpace("Q:", &freeToCaller, &totalBytes, &totalFree), 0);
    EXPECT_EQ(freeToCaller, 1u);
    EXPECT_EQ(totalBytes, 2u);
    EXPECT_EQ(totalFree, 3u);
    hostsim::failFreeSpaceQuery('C', false);
  }
}

// ---- a failed extraction ----------------------------------------------------------

TEST_F(PackageReaderTest, FailedExtractionLeavesTheOldFile) {
  attach(makePackage({{"GAME.EXE", kIniText, kEntryTime, true}}));
  hostfix::writeFile("C:\\Game\\GAME.EXE", "the old bytes", kEntryTime - 1);
  hostsim::injectFault(hostsim::Fault::Write);
  EXPECT_EQ(extractPackageEntry(state, "GAME.EXE", "C:\\Game\\GAME.EXE", false), 0);
  EXPECT_EQ(hostfix::readFile("C:\\Game\\GAME.EXE"), "the old bytes");
  EXPECT_EQ(filesIn("C:\\Game"), std::set<std::string>{"GAME.EXE"});
  EXPECT_TRUE(notices().empty());
}

}  // namespace
