// The update as one transaction, shown by sweeping every point of a whole
// run on the simulated Windows: an update of ten files in every mode, a
// subfolder, the data folder (and a DataFolder level the run creates) and
// two copies from the disc. For k = 1, 2, ... the k-th changing file-system
// operation of the run fails, or the process is killed there (every later
// operation refused, no clean-up) and the updater is started again. After
// each point the installation is exactly the old one or exactly the new
// one, and no temporary file, backup, journal or manifest is left.
//
// Two things need more than the run itself, and are counted: a failure of a
// step of the rollback or of the clean-up after the commit leaves the
// journal (and what it names) for the next start, which finishes it; and a
// failure at the step that sets a file's times again by path, once it is in
// place, leaves that one file with the creation time the system handed it
// (tunnelling). Both are printed with the number of points swept.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/orphan_manifests.h"
#include "app/startup.h"
#include "core/notices.h"
#include "core/text.h"
#include "platform/host/host_sim.h"
#include "run_fixture.h"
#include "support/installation_snapshot.h"
#include "support/package_fixture.h"
#include "transaction/recovery.h"

namespace {

const plat::FileTime kOld = fileTimeOf(2003, 1, 1);
const plat::FileTime kPacked = fileTimeOf(2005, 6, 1);
const plat::FileTime kNewer = fileTimeOf(2006, 1, 1);

// How a start of the updater is made: `failAt` or `killAt` arm the k-th
// changing operation; `atWizard` runs when the wizard is up.
struct Start {
  uint64_t failAt = 0;
  uint64_t killAt = 0;
  std::function<void()> atWizard;
};

struct Layout {
  const char* name;
  const char* dataFolder;  // the manifest's DataFolder
};

class TransactionSweep : public RunTest, public ::testing::WithParamInterface<Layout> {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    const std::string dataFolder = GetParam().dataFolder;
    installSide = std::string(kInstallFolder) + (dataFolder.empty() ? "" : "\\" + dataFolder);
    dataSide = std::string("C:\\Data") + (dataFolder.empty() ? "" : "\\" + dataFolder);
    if (!dataFolder.empty()) setKey(manifestSetup, "DataFolder", dataFolder);
    setKey(setupIni, "DiskCheckFile1", "DISC1.ID");
    manifestUpdate = {{"UpdateFile00", "GAME.EXE"},      {"UpdateFile01", "u,README.TXT"},
                      {"UpdateFile02", "u,MANUAL.TXT"},  {"UpdateFile03", "d,CONFIG.DAT"},
                      {"UpdateFile04", "d,SAVE.DAT"},    {"UpdateFile05", "o,OPTION.DAT"},
                      {"UpdateFile06", "o,ABSENT.DAT"},  {"UpdateFile07", "sub\\MAP.DAT"},
                      {"UpdateFile08", "NEW.DAT"},       {"CopyFile00", "1:MOVIE.DAT"},
                      {"CopyFile01", "1:BONUS"}};
    entries.clear();
    for (const char* name : {"GAME.EXE", "README.TXT", "MANUAL.TXT", "CONFIG.DAT", "SAVE.DAT", "OPTION.DAT",
                             "ABSENT.DAT", "MAP.DAT", "NEW.DAT"}) {
      const bool stored = name[0] == 'M' || name[0] == 'S';
      entries.push_back({name, bytesOf(std::string("1.10 of ") + name), kPacked, !stored});
    }
    image = buildImage();
  }

  // The old installation on a fresh simulated Windows.
  void installOldGame() {
    hostfix::startFreshWindows();
    hostsim::putRegistryString(kRecordKey, "InstPath", kInstallFolder);
    hostsim::putRegistryString(kRecordKey, "DataPath", "C:\\Data");
    hostsim::putRegistryDword(kRecordKey, "InstMode", 0);
    hostsim::setPackageResource(image);
    const std::string disc = hostsim::newHostFolder();
    hostfix::writeHostFile(disc + "/DISC1.ID", "1");
    hostfix::writeHostFile(disc + "/MOVIE.DAT", std::string(70000, 'm'));
    hostfix::writeHostFile(disc + "/BONUS/ART.TXT", "new art");
    hostfix::writeHostFile(disc + "/BONUS/extra/SONG.TXT", "a song");
    hostsim::insertDisc('D', disc);
    writeSetupIni();
    hostfix::makeFolder("C:\\Data");
    hostfix::writeFile(installSide + "\\GAME.EXE", "1.00 game", kOld);
    hostfix::setReadOnly(installSide + "\\GAME.EXE");
    hostfix::writeFile(installSide + "\\README.TXT", "1.00 readme", kOld);
    hostfix::writeFile(installSide + "\\MANUAL.TXT", "the player's notes", kNewer);
    hostfix::writeFile(installSide + "\\OPTION.DAT", "1.00 options", kOld);
    hostfix::writeFile(installSide + "\\sub\\MAP.DAT", "1.00 map", kOld);
    if (GetParam().dataFolder[0] == '\0') hostfix::writeFile(dataSide + "\\CONFIG.DAT", "the player's settings", kOld);
    hostfix::writeFile("C:\\Game\\MOVIE.DAT", "1.00 movie", kOld);
    hostfix::setReadOnly("C:\\Game\\MOVIE.DAT");
    hostfix::writeFile("C:\\Game\\BONUS\\ART.TXT", "1.00 art", kOld);
  }

  static hostfix::Snapshot installation() { return hostfix::snapshotOf({kInstallFolder, "C:\\Data"}); }

  // Whatever the run left that is the updater's own: temporary files,
  // backups, the journal, manifests in the temporary folder.
  static std::vector<std::string> leftovers() {
    std::vector<std::string> found = hostfix::leftovers(installation());
    for (const std::string& name : tempFolderContents()) found.push_back("C:\\TEMP\\" + name);
    return found;
  }

  // One start of the updater (a new process) by a player who answers every
  // box with OK and presses Next until the wizard closes (by the time the
  // wizard is up, recovery is done). The exit code.
  int startUpdater(uint32_t processId, const Start& start = Start{}) {
    hostsim::restartProcess(processId);
    hostsim::failFileChangeAt(start.failAt);
    hostsim::killAtFileChange(start.killAt);
    const std::function<void()>& atWizard = start.atWizard;
    hostsim::answerEveryMessageBox(plat::kIdOk);
    if (atWizard) hostsim::runStep(atWizard);
    for (int press = 0; press < 3; ++press) hostsim::pressButton(kIdNext);
    UpdaterState run;
    return runUpdater(run, nullptr);
  }

  // What the next start does before anything else: orphan manifests and the
  // journal.
  static void finishAtNextStart() {
    hostsim::restartProcess(9000);
    removeOrphanManifests();
    UpdaterState next;
    copyText(next.instPath, kInstallFolder);
    copyText(next.dataPath, "C:\\Data");
    recoverInterruptedUpdate(next);
  }

  // Differences from `expected`, with the lines about creation times taken
  // out and counted in `creationOnly` when nothing else differs.
  static std::vector<std::string> differencesFrom(const hostfix::Snapshot& expected, plat::FileTime madeSince,
                                                  int& creationOnly) {
    const std::vector<std::string> found = hostfix::differences(expected, installation(), madeSince);
    std::vector<std::string> rest;
    for (const std::string& line : found) {
      if (line.find(" creation time is ") == std::string::npos) rest.push_back(line);
    }
    if (rest.empty() && !found.empty()) ++creationOnly;
    return rest;
  }

  // The new installation as a completed run may leave it. Two failures the
  // update run ignores by design leave one file as it was: the write-back
  // of a data file with its own bytes (the file keeps its old time and
  // attributes), and the attribute reset after a copy from the disc (the
  // copy keeps the attributes the copy gave it). Counted in `ignored`.
  hostfix::Snapshot newAsLeft(const hostfix::Snapshot& fresh, const hostfix::Snapshot& old, int& ignored) const {
    hostfix::Snapshot expected = fresh;
    const hostfix::Snapshot actual = installation();
    const std::string config = dataSide + "\\CONFIG.DAT";
    const auto kept = actual.files.find(config);
    if (old.files.count(config) && kept != actual.files.end() &&
        hostfix::differences({{{config, old.files.at(config)}}, {}}, {{{config, kept->second}}, {}}).empty() &&
        !hostfix::differences(expected, actual).empty()) {
      expected.files[config] = old.files.at(config);
      ++ignored;
    }
    const std::string movie = "C:\\Game\\MOVIE.DAT";
    const auto copied = actual.files.find(movie);
    if (copied != actual.files.end() && copied->second.bytes == fresh.files.at(movie).bytes &&
        copied->second.attributes != fresh.files.at(movie).attributes) {
      expected.files[movie].attributes = copied->second.attributes;
      ++ignored;
    }
    return expected;
  }

  std::string installSide;
  std::string dataSide;
};

TEST_P(TransactionSweep, EveryFailingOperationLeavesTheOldOrTheNewInstallation) {
  installOldGame();
  const hostfix::Snapshot old = installation();
  const plat::FileTime madeSince = fileTimeOf(2020, 1, 1);
  ASSERT_EQ(startUpdater(4242), 1);
  const hostfix::Snapshot fresh = installation();
  ASSERT_NE(hostfix::differences(old, fresh), std::vector<std::string>{});
  ASSERT_EQ(leftovers(), std::vector<std::string>{});
  EXPECT_EQ(hostfix::readFile(dataSide + "\\SAVE.DAT"), "1.10 of SAVE.DAT");
  EXPECT_EQ(hostfix::readFile("C:\\Game\\BONUS\\extra\\SONG.TXT"), "a song");

  int points = 0;
  int completed = 0;
  int creationOnly = 0;
  int nextStart = 0;
  int ignored = 0;
  for (uint64_t k = 1;; ++k) {
    SCOPED_TRACE("failing operation " + std::to_string(k));
    installOldGame();
    const int exitCode = startUpdater(4242, Start{k, 0, {}});
    if (hostsim::fileChangeCount() < k) break;
    ++points;
    if (exitCode == 1) ++completed;
    if (!leftovers().empty()) {
      ++nextStart;
      finishAtNextStart();
    }
    const hostfix::Snapshot expected = exitCode == 1 ? newAsLeft(fresh, old, ignored) : old;
    EXPECT_EQ(differencesFrom(expected, madeSince, creationOnly), std::vector<std::string>{});
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    ASSERT_LT(k, 1000u) << "the run never ends";
  }
  std::printf("[ sweep    ] %s: failure at each of %d operations: %d completed, %d undone; "
              "%d finished by the next start, %d with one creation time off, %d ignored as described\n",
              GetParam().name, points, completed, points - completed, nextStart, creationOnly, ignored);
  EXPECT_GT(points, 100);
}

TEST_P(TransactionSweep, AKillAtAnyOperationIsRecoveredByTheNextRunWhichCompletes) {
  installOldGame();
  const hostfix::Snapshot old = installation();
  const plat::FileTime madeSince = fileTimeOf(2020, 1, 1);
  ASSERT_EQ(startUpdater(4242), 1);
  const hostfix::Snapshot fresh = installation();

  int points = 0;
  int recoveredOld = 0;
  int recoveredNew = 0;
  int creationOnly = 0;
  for (uint64_t k = 1;; ++k) {
    SCOPED_TRACE("killed at operation " + std::to_string(k));
    installOldGame();
    startUpdater(4242, Start{0, k, {}});
    if (!hostsim::isKilled()) break;
    ++points;
    // The next run: by the time its wizard is up it has recovered.
    hostfix::Snapshot expected = fresh;
    const int exitCode = startUpdater(4243, Start{0, 0, [&] {
      if (hostfix::differences(old, installation(), madeSince).empty()) {
        ++recoveredOld;
      } else if (hostfix::differences(fresh, installation(), madeSince).empty()) {
        ++recoveredNew;
        // The run goes over the new installation: the data files are all
        // there now and are written back with their own bytes.
        for (auto& [path, file] : expected.files) {
          if (path.rfind(dataSide + "\\", 0) == 0) file.lastWrite = madeSince;
        }
      } else {
        ADD_FAILURE() << "recovered to neither: "
                      << ::testing::PrintToString(hostfix::differences(old, installation(), madeSince));
      }
      EXPECT_EQ(hostfix::leftovers(installation()), std::vector<std::string>{});
    }});
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(differencesFrom(expected, madeSince, creationOnly), std::vector<std::string>{});
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    ASSERT_LT(k, 1000u) << "the run never ends";
  }
  std::printf("[ sweep    ] %s: kill at each of %d operations: the next run recovered %d to the old and %d to the new "
              "installation, then completed; %d with one creation time off\n",
              GetParam().name, points, recoveredOld, recoveredNew, creationOnly);
  EXPECT_EQ(recoveredOld + recoveredNew, points);
  EXPECT_GT(points, 100);
}

INSTANTIATE_TEST_SUITE_P(Layouts, TransactionSweep,
                         ::testing::Values(Layout{"into the install and data folders", ""},
                                           Layout{"into a DataFolder level", "Patch"}),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                           return info.param.dataFolder[0] == '\0' ? std::string("Folders") : std::string("DataFolder");
                         });

}  // namespace
