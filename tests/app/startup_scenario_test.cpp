// Whole runs: start-up, the temporary manifest and the exit code.
#include <algorithm>
#include <functional>
#include <string>

#include "app/temp_manifest.h"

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

TEST_F(StartupRun, AManifestThatCannotBeWrittenIsReportedAndRemoved) {
  for (const hostsim::Fault fault : {hostsim::Fault::Write, hostsim::Fault::Create}) {
    SCOPED_TRACE(static_cast<int>(fault));
    SetUp();
    // Every name fails alike: a full disk, a folder that refuses new files.
    hostsim::injectFault(fault, "C:\\TEMP", -1);
    acknowledge();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(boxes(), Boxes{notice("ファイルの書き込みに失敗しました", "UPDATE")});
    EXPECT_EQ(hostsim::lastDialog(), nullptr);
    EXPECT_EQ(state->tempManifestPath, std::string());
  }
}

TEST_F(StartupRun, ATemporaryDriveTooFullForTheManifestGivesTheReadersNotice) {
  const size_t size = manifestText().size();
  hostsim::setFreeSpace('C', size - 1);
  acknowledge();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(boxes(), Boxes{notice("ディスク容量が足りません。C: ドライブに 1 バイトの空き容量が必要です", "UPDATE")});
  EXPECT_EQ(hostsim::lastDialog(), nullptr);
}

TEST_F(StartupRun, TheManifestIsCreatedNewAndHeldAgainstEveryChangeDuringTheRun) {
  setKey(manifestSetup, "UpdateMessage", "お知らせ");
  const std::string ours = "C:\\TEMP\\UPDATE-4242.INI";
  const std::string other = "C:\\TEMP\\other.ini";
  hostfix::writeFile(other, "[SETUP]\r\nUpdaterVersion=6.66\r\n");
  hostsim::answerMessageBox(plat::kIdOk, [&] {
    EXPECT_EQ(std::string(state->tempManifestPath), ours);
    EXPECT_EQ(hostfix::readFile(ours), manifestText());
    // Another process can neither delete, rewrite, replace nor rename it.
    EXPECT_EQ(plat::removeFile(ours.c_str()), 0);
    EXPECT_EQ(plat::createFileForWrite(ours.c_str()), nullptr);
    EXPECT_EQ(plat::replaceFileWith(other.c_str(), ours.c_str()), 0);
    EXPECT_EQ(plat::replaceFileWith(ours.c_str(), "C:\\TEMP\\moved.ini"), 0);
  });
  hostsim::pressButton(kIdCancelButton);
  acknowledge();  // the interrupted notice
  expectEmptyTempFolder = false;
  EXPECT_EQ(run(), 0);
  // The caption came from the publisher's manifest all along.
  EXPECT_EQ(boxes().back(), notice("アップデートが中断されました", defaultCaption(), nullptr));
  EXPECT_EQ(tempFolderContents(), Names{"other.ini"});
  EXPECT_EQ(state->tempManifestLock, nullptr);
}

// Whatever holds a name, the next name of the list is tried; the planted
// thing is left as it was and its content never read. (A plain file that
// nobody holds open is an orphan of a killed run and is removed at start;
// one that another program holds cannot be.)
TEST_F(StartupRun, APlantedNameIsSkippedForTheNextOne) {
  const std::string first = "C:\\TEMP\\UPDATE-4242.INI";
  const std::string hostile = "[SETUP]\r\nUpdaterVersion=6.66\r\n";
  std::string outside;  // made anew for each case: SetUp() empties the simulation
  plat::File held = nullptr;
  const struct {
    const char* what;
    std::function<void()> plant;
  } plants[] = {
      {"a stale file, newer than the package, held open by another program",
       [&] {
         hostfix::writeFile(first, hostile, fileTimeOf(2099, 1, 1));
         held = plat::openFileForRead(first.c_str());
         ASSERT_NE(held, nullptr);
         openFilesOfOthers = 1;
       }},
      {"a folder", [&] { hostfix::makeFolder(first); }},
      {"a link to a folder", [&] { hostfix::plantLink(first, outside); }},
      {"a link leading nowhere", [&] { hostfix::plantLink(first, outside + "/planted.ini"); }},
  };
  for (const auto& p : plants) {
    SCOPED_TRACE(p.what);
    SetUp();
    outside = hostsim::newHostFolder();
    p.plant();
    hostsim::answerMessageBox(plat::kIdOk, [&] {
      EXPECT_EQ(std::string(state->tempManifestPath), "C:\\TEMP\\UPDATE-4242-1.INI");
    });
    setKey(manifestSetup, "UpdateMessage", "お知らせ");
    hostsim::pressButton(kIdCancelButton);
    acknowledge();  // the interrupted notice
    expectEmptyTempFolder = false;
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(boxes().back(), notice("アップデートが中断されました", defaultCaption(), nullptr));
    if (held != nullptr) {
      plat::closeFile(held);
      held = nullptr;
      openFilesOfOthers = 0;
    }
    EXPECT_EQ(tempFolderContents(), Names{"UPDATE-4242.INI"});
    EXPECT_EQ(hostfix::hostFolderContents(outside), Names{});
  }
}

TEST_F(StartupRun, EveryCandidateNameTakenGivesTheWriteNoticeNeverASilentExit) {
  const std::string outside = hostsim::newHostFolder();
  Names planted;
  std::vector<plat::File> held;  // files of another program, held open
  for (int attempt = 0; attempt < kTempManifestNames; ++attempt) {
    const std::string name =
        attempt == 0 ? "UPDATE-4242.INI" : "UPDATE-4242-" + std::to_string(attempt) + ".INI";
    const std::string path = "C:\\TEMP\\" + name;
    switch (attempt % 3) {
      case 0:
        hostfix::writeFile(path, "planted");
        held.push_back(plat::openFileForRead(path.c_str()));
        ASSERT_NE(held.back(), nullptr);
        break;
      case 1: hostfix::makeFolder(path); break;
      case 2: hostfix::plantLink(path, outside + "/" + name); break;
    }
    planted.push_back(name);
  }
  // A name past the list is never tried.
  acknowledge();
  expectEmptyTempFolder = false;
  openFilesOfOthers = static_cast<int>(held.size());
  EXPECT_EQ(run(), 0);
  for (plat::File file : held) plat::closeFile(file);
  EXPECT_EQ(boxes(), Boxes{notice("ファイルの書き込みに失敗しました", "UPDATE")});
  EXPECT_EQ(hostsim::lastDialog(), nullptr);
  Names left = tempFolderContents();
  std::sort(left.begin(), left.end());
  std::sort(planted.begin(), planted.end());
  EXPECT_EQ(left, planted);
  EXPECT_EQ(hostfix::readFile("C:\\TEMP\\UPDATE-4242.INI"), "planted");
  EXPECT_EQ(hostfix::hostFolderContents(outside), Names{});
}

// A running copy holds its manifest, so it stays; the manifests of copies
// that were killed, and the temporary files an earlier version wrote them
// through, are removed at start; other names are not touched.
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
  EXPECT_FALSE(hostsim::criticalErrorBoxesSuppressed());
  hostsim::pressButton(1);
  hostsim::pressButton(1);
  hostsim::pressButton(1);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(boxes(), Boxes{});
  EXPECT_EQ(hostfix::readFile("C:\\Game\\GAME.DAT"), "new game data");
  EXPECT_EQ(hostsim::lastDialog()->result, 0);
  EXPECT_EQ(state->ownerWindow, nullptr);
  // Probes of empty drives never stopped the run with a system box.
  EXPECT_TRUE(hostsim::criticalErrorBoxesSuppressed());
}

}  // namespace
