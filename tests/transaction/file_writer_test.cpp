// The one file writer on the simulated Windows, outside a transaction: the
// old file is replaced whole or left exactly as it was, the temporary name
// never takes another file's place, bytes arrive in any number of pieces,
// and paths that fit are written even where the long temporary name does
// not fit.
#include "transaction/file_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/host/host_sim.h"
#include "support/host_fixture.h"
#include "support/package_fixture.h"

namespace {

const plat::FileTime kEntryTime = fileTimeOf(2004, 4, 1, 10, 0, 0);
const plat::FileTime kOldTime = fileTimeOf(2001, 1, 1);

std::set<std::string> filesIn(const std::string& windowsFolder) {
  std::set<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(hostsim::hostPath(windowsFolder))) {
    names.insert(item.path().filename().string());
  }
  return names;
}

std::string patterned(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
  return bytes;
}

class FileWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostfix::startFreshWindows();
    hostfix::makeFolder("C:\\Game");
  }
  void TearDown() override {
    hostfix::expectCleanScript();
    EXPECT_EQ(hostsim::openFileCount(), 0);
  }
};

TEST_F(FileWriterTest, AFailureAtAnyStepLeavesTheOldFileAndNoTemporaryFile) {
  const std::string fresh = patterned(5000);
  for (const bool existed : {true, false}) {
    // Each changing operation of the write in turn: create, write, flush,
    // time, replace, and the time by path once the bytes are in place.
    for (uint64_t k = 1;; ++k) {
      SCOPED_TRACE("existed " + std::to_string(existed) + ", operation " + std::to_string(k));
      hostfix::startFreshWindows();
      hostfix::makeFolder("C:\\Game");
      if (existed) hostfix::writeFile("C:\\Game\\GAME.EXE", "the old bytes", kOldTime);
      hostsim::failFileChangeAt(k);
      const int result = writeWholeFile(nullptr, "C:\\Game\\GAME.EXE", fresh.data(), 5000, &kEntryTime);
      EXPECT_EQ(hostsim::openFileCount(), 0);
      if (hostsim::fileChangeCount() < k) {
        EXPECT_EQ(result, 1);
        EXPECT_EQ(k, 7u) << "the steps of a write changed";
        break;
      }
      if (result == 1) {
        // Only the time set again by path came after the replacement.
        EXPECT_EQ(k, 6u);
        EXPECT_EQ(hostfix::readFile("C:\\Game\\GAME.EXE"), fresh);
        EXPECT_EQ(hostfix::lastWriteTime("C:\\Game\\GAME.EXE"), kEntryTime);
      } else if (existed) {
        EXPECT_EQ(hostfix::readFile("C:\\Game\\GAME.EXE"), "the old bytes");
        EXPECT_EQ(hostfix::lastWriteTime("C:\\Game\\GAME.EXE"), kOldTime);
      }
      EXPECT_EQ(filesIn("C:\\Game"), existed || result == 1 ? std::set<std::string>{"GAME.EXE"} : std::set<std::string>{});
    }
  }
}

TEST_F(FileWriterTest, AShortWriteFailsTheWholeWrite) {
  hostfix::writeFile("C:\\Game\\GAME.EXE", "the old bytes", kOldTime);
  hostsim::injectFault(hostsim::Fault::ShortWrite);
  EXPECT_EQ(writeWholeFile(nullptr, "C:\\Game\\GAME.EXE", "new bytes", 9, &kEntryTime), 0);
  EXPECT_EQ(hostfix::readFile("C:\\Game\\GAME.EXE"), "the old bytes");
  EXPECT_EQ(filesIn("C:\\Game"), std::set<std::string>{"GAME.EXE"});
}

TEST_F(FileWriterTest, ATemporaryNameLeftOverFromAnEarlierRunIsSkipped) {
  hostsim::setProcessId(0x1092);
  hostfix::writeFile("C:\\Game\\~UPD1092.0.TMP", "left over");
  EXPECT_EQ(writeWholeFile(nullptr, "C:\\Game\\A.DAT", "new", 3, nullptr), 1);
  EXPECT_EQ(hostfix::readFile("C:\\Game\\A.DAT"), "new");
  EXPECT_EQ(hostfix::readFile("C:\\Game\\~UPD1092.0.TMP"), "left over");
  EXPECT_EQ(filesIn("C:\\Game"), (std::set<std::string>{"A.DAT", "~UPD1092.0.TMP"}));

  // A name that cannot be made for another reason is no clash: the write
  // fails at once and the leftover stays.
  hostsim::injectFault(hostsim::Fault::Create);
  EXPECT_EQ(writeWholeFile(nullptr, "C:\\Game\\B.DAT", "new", 3, nullptr), 0);
  EXPECT_EQ(filesIn("C:\\Game"), (std::set<std::string>{"A.DAT", "~UPD1092.0.TMP"}));
}

TEST_F(FileWriterTest, AnyByteCountReplacesAndNoTimeKeepsTheCurrentOne) {
  hostfix::writeFile("C:\\Game\\A.DAT", "old contents", kOldTime);
  EXPECT_EQ(writeWholeFile(nullptr, "C:\\Game\\A.DAT", nullptr, 0, nullptr), 1);
  EXPECT_EQ(hostfix::readFile("C:\\Game\\A.DAT"), "");
  EXPECT_GT(hostfix::lastWriteTime("C:\\Game\\A.DAT"), fileTimeOf(2020, 1, 1));
  EXPECT_EQ(writeWholeFile(nullptr, "C:\\Game\\A.DAT", "abc", 3, nullptr), 1);
  EXPECT_EQ(hostfix::readFile("C:\\Game\\A.DAT"), "abc");
  EXPECT_EQ(filesIn("C:\\Game"), std::set<std::string>{"A.DAT"});
}

// The system would refuse to overwrite a read-only file; the writer refuses
// it itself, whatever the platform's move allows (Wine lets it through).
TEST_F(FileWriterTest, AMissingFolderAReadOnlyFileAndAFolderAreRefused) {
  EXPECT_EQ(writeWholeFile(nullptr, "C:\\Missing\\A.DAT", "abc", 3, nullptr), 0);
  EXPECT_FALSE(hostfix::folderExists("C:\\Missing"));
  const uint64_t changes = hostsim::fileChangeCount();
  hostfix::writeFile("C:\\Game\\A.DAT", "kept", kOldTime);
  hostfix::setReadOnly("C:\\Game\\A.DAT");
  EXPECT_EQ(writeWholeFile(nullptr, "C:\\Game\\A.DAT", "abc", 3, nullptr), 0);
  EXPECT_EQ(hostfix::readFile("C:\\Game\\A.DAT"), "kept");
  EXPECT_TRUE(hostfix::isReadOnly("C:\\Game\\A.DAT"));
  hostfix::makeFolder("C:\\Game\\SUB");
  EXPECT_EQ(writeWholeFile(nullptr, "C:\\Game\\SUB", "abc", 3, nullptr), 0);
  EXPECT_TRUE(hostfix::folderExists("C:\\Game\\SUB"));
  EXPECT_EQ(hostsim::fileChangeCount(), changes) << "refused before anything is made";
  EXPECT_EQ(filesIn("C:\\Game"), (std::set<std::string>{"A.DAT", "SUB"}));
}

TEST_F(FileWriterTest, BytesArriveInAnyNumberOfPieces) {
  // More than one write call's worth, in uneven pieces.
  const std::string bytes = patterned((5u << 20) / 2 + 3);
  FileWrite write;
  ASSERT_EQ(beginFileWrite(write, nullptr, "C:\\Game\\BIG.DAT"), 1);
  size_t done = 0;
  for (const size_t piece : {size_t{1}, size_t{0}, size_t{70000}, size_t{2u << 20}}) {
    ASSERT_EQ(appendFileBytes(write, bytes.data() + done, static_cast<uint32_t>(piece)), 1);
    done += piece;
  }
  ASSERT_EQ(appendFileBytes(write, bytes.data() + done, static_cast<uint32_t>(bytes.size() - done)), 1);
  EXPECT_FALSE(hostfix::fileExists("C:\\Game\\BIG.DAT")) << "visible before it is finished";
  ASSERT_EQ(finishFileWrite(write, &kEntryTime), 1);
  EXPECT_EQ(hostfix::readFile("C:\\Game\\BIG.DAT"), bytes);
  EXPECT_EQ(hostfix::lastWriteTime("C:\\Game\\BIG.DAT"), kEntryTime);
  EXPECT_EQ(filesIn("C:\\Game"), std::set<std::string>{"BIG.DAT"});
}

TEST_F(FileWriterTest, AnAbandonedOrFailedWriteLeavesNothing) {
  hostfix::writeFile("C:\\Game\\A.DAT", "old", kOldTime);
  {
    FileWrite write;
    ASSERT_EQ(beginFileWrite(write, nullptr, "C:\\Game\\A.DAT"), 1);
    ASSERT_EQ(appendFileBytes(write, "new", 3), 1);
    abandonFileWrite(write);
    EXPECT_EQ(finishFileWrite(write, nullptr), 0);
  }
  {
    FileWrite write;  // dropped unfinished: the same as abandoned
    ASSERT_EQ(beginFileWrite(write, nullptr, "C:\\Game\\A.DAT"), 1);
  }
  {
    FileWrite write;
    ASSERT_EQ(beginFileWrite(write, nullptr, "C:\\Game\\A.DAT"), 1);
    hostsim::injectFault(hostsim::Fault::Write);
    EXPECT_EQ(appendFileBytes(write, "new", 3), 0);
    EXPECT_EQ(appendFileBytes(write, "new", 3), 0) << "an append after a failed one";
    EXPECT_EQ(finishFileWrite(write, nullptr), 0);
  }
  EXPECT_EQ(hostfix::readFile("C:\\Game\\A.DAT"), "old");
  EXPECT_EQ(filesIn("C:\\Game"), std::set<std::string>{"A.DAT"});
}

// A target whose path fits is written even where "~UPD<pid>.<n>.TMP" beside
// it would not fit: the temporary file takes its short name.
TEST_F(FileWriterTest, ATargetInAFolderTooDeepForTheLongTemporaryNameIsWritten) {
  hostsim::setProcessId(0x1092);
  std::string folder = "C:\\Game";
  while (folder.size() < 246) folder += "\\" + std::string(std::min<size_t>(60, 246 - folder.size() - 1), 'd');
  ASSERT_EQ(folder.size(), 246u);
  hostfix::makeFolder(folder);
  for (const std::string& name : {std::string("GAME.EXE"), std::string(12, 'n')}) {
    const std::string target = folder + "\\" + name;  // 255 and 259 bytes
    SCOPED_TRACE(target.size());
    hostfix::writeFile(target, "old", kOldTime);
    EXPECT_EQ(writeWholeFile(nullptr, target.c_str(), "new", 3, &kEntryTime), 1);
    EXPECT_EQ(hostfix::readFile(target), "new");
    EXPECT_EQ(hostfix::lastWriteTime(target), kEntryTime);
  }
  EXPECT_EQ(filesIn(folder), (std::set<std::string>{"GAME.EXE", std::string(12, 'n')}));
  EXPECT_EQ(writeWholeFile(nullptr, (folder + "\\" + std::string(13, 'n')).c_str(), "new", 3, nullptr), 0)
      << "a target of 260 bytes does not fit";
}

}  // namespace
