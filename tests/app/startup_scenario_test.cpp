// Whole runs: start-up, the temporary manifest and the exit code.
#include <algorithm>

#include "core/notices.h"
#include "platform/platform.h"
#include "run_fixture.h"
#include "support/package_fixture.h"

namespace {

using StartupRun = RunTest;
using Boxes = std::vector<Box>;
using Names = std::vector<std::string>;

TEST_F(StartupRun, WithoutAPackageEndsAtOnceAndSilently) {
  noPackage = true;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(boxes(), Boxes{});
  EXPECT_EQ(hostsim::lastDialog(), nullptr);
}

TEST_F(StartupRun, AnEmptyPackageResourceCountsAsNone) {
  useCustomImage = true;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(boxes(), Boxes{});
  EXPECT_EQ(hostsim::lastDialog(), nullptr);
}

TEST_F(StartupRun, AnUnreadablePackageGivesOneResourceReadError) {
  const std::vector<uint8_t> good = buildImage();
  const std::vector<std::vector<uint8_t>> badImages = {
      std::vector<uint8_t>(64, 0xEE),                         // no package at all
      std::vector<uint8_t>(good.begin(), good.begin() + 12),  // shorter than its header
      std::vector<uint8_t>(good.begin(), good.end() - 40),    // index cut short
  };
  for (const auto& bad : badImages) {
    SCOPED_TRACE(bad.size());
    SetUp();
    useCustomImage = true;
    customImage = bad;
    acknowledge();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(boxes(), Boxes{notice("RESOURCE READ ERROR", "UPDATE")});
    EXPECT_EQ(hostsim::lastDialog(), nullptr);
  }
}

TEST_F(StartupRun, APackageWithoutManifestEndsWithTheReadersNotice) {
  packageHasManifest = false;
  acknowledge();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(boxes(), Boxes{notice("Can't Find File in Resource !!", "UPDATE")});
  EXPECT_EQ(hostsim::lastDialog(), nullptr);
}

TEST_F(StartupRun, NoTemporaryFolderIsACleanRefusal) {
  hostsim::setTempFolder("");
  hostsim::setCurrentFolder("C:\\");
  acknowledge();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(boxes(), Boxes{notice("ファイルの書き込みに失敗しました", "UPDATE")});
  EXPECT_EQ(hostsim::lastDialog(), nullptr);
  // No manifest was written beside the program or in the current folder.
  EXPECT_FALSE(hostfix::fileExists("C:\\UPDATE.INI"));
  EXPECT_FALSE(hostfix::fileExists("C:\\UPDATE-4242.INI"));
}

TEST_F(StartupRun, AManifestThatCannotBeWrittenEndsTheRunWithoutAPartialFile) {
  // The package reader reports no write failure of its own.
  hostsim::injectFault(hostsim::Fault::Write, "C:\\TEMP");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(boxes(), Boxes{});
  EXPECT_EQ(hostsim::lastDialog(), nullptr);
}

TEST_F(StartupRun, AManifestThatCannotBeHeldIsRemovedAndReported) {
  hostsim::injectFault(hostsim::Fault::Open, "UPDATE-4242.INI");
  acknowledge();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(boxes(), Boxes{notice("ファイルの書き込みに失敗しました", "UPDATE")});
  EXPECT_EQ(hostsim::lastDialog(), nullptr);
}

TEST_F(StartupRun, TheManifestIsUniqueToTheProcessAndHeldDuringTheRun) {
  setKey(manifestSetup, "UpdateMessage", "お知らせ");
  const std::string ours = "C:\\TEMP\\UPDATE-4242.INI";
  hostsim::answerMessageBox(plat::kIdOk, [&] {
    EXPECT_EQ(std::string(state->tempManifestPath), ours);
    EXPECT_EQ(tempFolderContents(), Names{"UPDATE-4242.INI"});
    EXPECT_EQ(hostfix::readFile(ours), manifestText());
    // Another process can neither delete nor rewrite it.
    EXPECT_EQ(plat::removeFile(ours.c_str()), 0);
    EXPECT_EQ(plat::createFileForWrite(ours.c_str()), nullptr);
  });
  hostsim::pressButton(kIdCancelButton);
  acknowledge();  // the interrupted notice
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(state->tempManifestLock, nullptr);
}

TEST_F(StartupRun, AStaleManifestOfTheSameNameIsReplacedEvenWhenNewer) {
  const std::string ours = "C:\\TEMP\\UPDATE-4242.INI";
  hostfix::writeFile(ours, "[SETUP]\r\nGameTitle=stale\r\n", fileTimeOf(2099, 1, 1));
  hostsim::pressButton(1);
  hostsim::pressButton(1);
  hostsim::pressButton(1);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(boxes(), Boxes{});
}

// A running copy holds its manifest, so it stays; the manifests of copies
// that were killed, and the temporary files they were writing them to, are
// removed at start; other names are not touched.
TEST_F(StartupRun, AnotherCopysManifestIsLeftAloneAndOrphansAreRemoved) {
  hostfix::writeFile("C:\\TEMP\\UPDATE-17.INI", "another copy's manifest");
  hostfix::writeFile("C:\\TEMP\\UPDATE-99.INI", "a killed copy's manifest");
  hostfix::writeFile("C:\\TEMP\\update-4243.ini", "a killed copy's manifest");
  hostfix::writeFile("C:\\TEMP\\UPDATE.INI", "an older updater's manifest");
  hostfix::writeFile("C:\\TEMP\\UPDATE-1.INI.BAK", "someone else's file");
  hostfix::writeFile("C:\\TEMP\\~UPD63.0.TMP", "a killed copy's manifest, half written");
  hostfix::writeFile("C:\\TEMP\\~UPDATE.TMP", "someone else's file");
  hostfix::makeFolder("C:\\TEMP\\UPDATE-5.INI");
  plat::File running = plat::openFileForRead("C:\\TEMP\\UPDATE-17.INI");
  ASSERT_NE(running, nullptr);
  hostsim::pressButton(2);
  acknowledge();  // the interrupted notice
  expectEmptyTempFolder = false;
  openFilesOfOthers = 1;
  EXPECT_EQ(run(), 0);
  plat::closeFile(running);
  Names left = tempFolderContents();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (Names{"UPDATE-1.INI.BAK", "UPDATE-17.INI", "UPDATE-5.INI", "UPDATE.INI", "~UPDATE.TMP"}));
  EXPECT_EQ(hostfix::readFile("C:\\TEMP\\UPDATE-17.INI"), "another copy's manifest");
}

TEST_F(StartupRun, ACompletedRunExitsWithOneAndLeavesTheFilesWritten) {
  hostsim::pressButton(1);
  hostsim::pressButton(1);
  hostsim::pressButton(1);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(boxes(), Boxes{});
  EXPECT_EQ(hostfix::readFile("C:\\Game\\GAME.DAT"), "new game data");
  EXPECT_EQ(hostsim::lastDialog()->result, 0);
  EXPECT_EQ(state->ownerWindow, nullptr);
}

}  // namespace
