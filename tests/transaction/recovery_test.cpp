// Recovery at start on the simulated Windows: a killed run's journal is
// rolled back, a committed one loses its backups, and a journal that does
// not pass the checks (planted by another process) is not acted on at all.
#include "transaction/recovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "platform/host/host_sim.h"
#include "support/host_fixture.h"
#include "support/installation_snapshot.h"
#include "support/package_fixture.h"
#include "transaction/file_writer.h"
#include "transaction/journal.h"
#include "transaction/transaction.h"
#include "transaction_fixture.h"

namespace {

class RecoveryTest : public InstallationTest {
 protected:
  void SetUp() override {
    InstallationTest::SetUp();
    hostfix::writeFile("C:\\Windows\\SYSTEM.DLL", "the system's", kOldTime);
    before = snapshot();
  }

  // A run's changes: GAME.EXE and CONFIG.DAT replaced, a folder with a file
  // added.
  void changeEverything() {
    writeWholeFile(state.transaction, "C:\\Game\\GAME.EXE", "new game", 8, &kNewTime);
    makeFolder(state.transaction, "C:\\Game\\Patch");
    writeWholeFile(state.transaction, "C:\\Game\\Patch\\NEW.DAT", "new", 3, &kNewTime);
    writeWholeFile(state.transaction, "D:\\Save\\CONFIG.DAT", "new config", 10, &kNewTime);
  }

  // That run, ending in a rollback, killed at its k-th change. A killed
  // process does not get to its own clean-up: the system closes its
  // journal, nothing more. Whether the kill came before the run's end.
  bool runKilledAt(uint64_t k) {
    hostsim::killAtFileChange(k);
    if (beginTransaction(state)) {
      changeEverything();
      rollBackTransaction(state);
    }
    const bool killed = hostsim::isKilled();
    hostsim::restartProcess(5150);
    return killed;
  }
};

// One window stays: a kill after a backup is back under its name but before
// its times are set again leaves that file with the new file's creation
// time (tunnelling); bytes, last-write time and attributes are the old ones.
// There is one such point for each replaced file.
TEST_F(RecoveryTest, AKilledRunIsRolledBackWhereverItStopped) {
  int creationTimeOff = 0;
  for (uint64_t k = 1; k < 200; ++k) {
    SCOPED_TRACE(k);
    SetUp();
    const bool killed = runKilledAt(k);
    recoverInterruptedUpdate(state);
    const std::vector<std::string> found = hostfix::differences(before, snapshot());
    const std::vector<std::string> rest = hostfix::withoutCreationTime(found, kNewTime);
    EXPECT_EQ(rest, std::vector<std::string>{});
    if (rest.size() < found.size()) ++creationTimeOff;
    EXPECT_EQ(hostfix::leftovers(snapshot()), std::vector<std::string>{});
    if (!killed) break;  // the run's own rollback came to its end
  }
  EXPECT_EQ(creationTimeOff, 2);
}

TEST_F(RecoveryTest, ACommittedRunKilledBeforeItsCleanUpLosesOnlyTheBackups) {
  ASSERT_EQ(beginTransaction(state), 1);
  changeEverything();
  // The commit mark is written and flushed; the kill comes at the removal
  // of the first backup.
  hostsim::killAtFileChange(hostsim::fileChangeCount() + 3);
  ASSERT_EQ(commitTransaction(state), 1);
  hostsim::restartProcess(5150);
  ASSERT_TRUE(hostfix::fileExists(kJournal));
  EXPECT_EQ(hostfix::leftovers(snapshot()).size(), 3u) << "the journal and two backups";

  recoverInterruptedUpdate(state);
  const hostfix::Snapshot after = snapshot();
  EXPECT_EQ(hostfix::leftovers(after), std::vector<std::string>{});
  EXPECT_EQ(hostfix::readFile("C:\\Game\\GAME.EXE"), "new game");
  EXPECT_EQ(hostfix::readFile("C:\\Game\\Patch\\NEW.DAT"), "new");
  EXPECT_EQ(hostfix::readFile("D:\\Save\\CONFIG.DAT"), "new config");
}

TEST_F(RecoveryTest, AJournalCutShortBeforeItsFirstStepIsRemoved) {
  // A power cut may leave zeros where the first line was being written.
  for (const std::string& text : {std::string(), std::string("UPDATER JO"), std::string("UPDATER JO\0\0\0", 13),
                                  std::string(journalHeader().size(), '\0'), journalHeader()}) {
    hostfix::writeFile(kJournal, text);
    recoverInterruptedUpdate(state);
    EXPECT_FALSE(hostfix::fileExists(kJournal));
  }
  EXPECT_EQ(hostfix::differences(before, snapshot()), std::vector<std::string>{});
}

TEST_F(RecoveryTest, StepsInTheDataFolderAndBelowARootInstallFolderAreCarriedOut) {
  copyText(state.instPath, "C:\\");
  hostfix::writeFile("D:\\Save\\~UPB1.0.BAK", "old save", kOldTime);
  hostfix::writeFile("D:\\Save\\SAVE.DAT", "half-written save", kNewTime);
  hostfix::writeFile("C:\\~UPDATE.JNL",
                     journalOf({stepOf(StepKind::Replaced, "D:\\Save\\SAVE.DAT", "D:\\Save\\~UPB1.0.BAK"),
                                stepOf(StepKind::Created, "C:\\Game\\NEW.DAT")}));
  hostfix::writeFile("C:\\Game\\NEW.DAT", "new");
  recoverInterruptedUpdate(state);
  EXPECT_FALSE(hostfix::fileExists("C:\\~UPDATE.JNL"));
  EXPECT_EQ(hostfix::readFile("D:\\Save\\SAVE.DAT"), "old save");
  EXPECT_FALSE(hostfix::fileExists("D:\\Save\\~UPB1.0.BAK"));
  EXPECT_FALSE(hostfix::fileExists("C:\\Game\\NEW.DAT"));
}

// The install folder as the installation record may spell it: with a
// closing '\' or '/', the run's paths join onto it without another
// separator, and recovery still finds them inside it.
TEST_F(RecoveryTest, AKilledRunIsRolledBackWhateverSeparatorClosesTheInstallFolder) {
  for (const char* instPath : {"C:\\Game", "C:\\Game\\", "C:\\Game/"}) {
    SCOPED_TRACE(instPath);
    SetUp();
    copyText(state.instPath, instPath);
    char target[kPathSize];
    copyText(target, instPath);
    ASSERT_EQ(joinPath(target, "GAME.EXE"), 1);
    ASSERT_EQ(beginTransaction(state), 1);
    ASSERT_EQ(writeWholeFile(state.transaction, target, "new game", 8, &kNewTime), 1);
    hostsim::killAtFileChange(hostsim::fileChangeCount() + 1);
    rollBackTransaction(state);
    hostsim::restartProcess(5150);
    ASSERT_NE(hostfix::leftovers(snapshot()), std::vector<std::string>{});

    recoverInterruptedUpdate(state);
    EXPECT_EQ(hostfix::differences(before, snapshot()), std::vector<std::string>{});
    EXPECT_EQ(hostfix::leftovers(snapshot()), std::vector<std::string>{});
  }
}

// Each journal holds one trusted step that would remove GAME.EXE, and one
// that fails the checks: the journal is left as it is and nothing changes.
TEST_F(RecoveryTest, AJournalThatFailsTheChecksIsNotActedOn) {
  hostfix::writeFile("C:\\Game\\~UPB1.0.BAK", "a file of the backup form", kOldTime);
  hostfix::writeFile("C:\\Windows\\~UPB1.0.BAK", "a file of the backup form", kOldTime);
  before = snapshot();
  struct Hostile {
    const char* what;
    JournalStep step;
  };
  const Hostile cases[] = {
      {"a file outside", stepOf(StepKind::Created, "C:\\Windows\\SYSTEM.DLL")},
      {"a way out through ..", stepOf(StepKind::Created, "C:\\Game\\..\\Windows\\SYSTEM.DLL")},
      {"a way out through dots and blanks", stepOf(StepKind::Created, "C:\\Game\\. .\\Windows\\SYSTEM.DLL")},
      {"a folder that only starts like the install folder", stepOf(StepKind::Created, "C:\\GameX\\a.dat")},
      {"a relative path", stepOf(StepKind::Created, "Game\\GAME.EXE")},
      {"the install folder itself", stepOf(StepKind::Folder, "C:\\Game")},
      {"a stream", stepOf(StepKind::Created, "C:\\Game\\GAME.EXE:stream")},
      {"a temporary file of another form", stepOf(StepKind::Temporary, "C:\\Game\\GAME.TMP")},
      {"a backup of another form", stepOf(StepKind::Replaced, "C:\\Game\\GAME.EXE", "C:\\Game\\OLD.EXE")},
      {"a backup in another folder", stepOf(StepKind::Replaced, "C:\\Game\\GAME.EXE", "C:\\Windows\\~UPB1.0.BAK")},
      {"a backup that is its own target",
       stepOf(StepKind::Replaced, "C:\\Game\\~UPB1.0.BAK", "C:\\Game\\~UPB1.0.BAK")},
      {"a file outside restored from a backup beside it",
       stepOf(StepKind::Replaced, "C:\\Windows\\SYSTEM.DLL", "C:\\Windows\\~UPB1.0.BAK")},
      {"attributes that are no file's", stepOf(StepKind::Attributes, "C:\\Game\\GAME.EXE", "", 0x10)},
      {"the data folder of another drive", stepOf(StepKind::Created, "E:\\Save\\CONFIG.DAT")},
      {"a way out through a link planted in the install folder",
       stepOf(StepKind::Created, "C:\\Game\\Linked\\SYSTEM.DLL")},
  };
  // A junction any process of the player may plant, leading to C:\Windows.
  hostfix::plantLink("C:\\Game\\Linked", hostsim::hostPath("C:\\Windows"));
  before = snapshot();
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string journal = journalOf({stepOf(StepKind::Created, "C:\\Game\\GAME.EXE"), c.step});
    hostfix::writeFile(kJournal, journal);
    recoverInterruptedUpdate(state);
    EXPECT_EQ(hostfix::readFile(kJournal), journal);
    hostfix::Snapshot after = snapshot();
    after.files.erase(kJournal);
    EXPECT_EQ(hostfix::differences(before, after), std::vector<std::string>{});
  }
  // And one that is no journal at all.
  std::string damaged = journalOf({stepOf(StepKind::Created, "C:\\Game\\GAME.EXE")});
  damaged[damaged.size() - 5] ^= 1;
  hostfix::writeFile(kJournal, damaged + journalLine(stepOf(StepKind::Committed, "")));
  recoverInterruptedUpdate(state);
  EXPECT_TRUE(hostfix::fileExists("C:\\Game\\GAME.EXE"));
}

TEST_F(RecoveryTest, AJournalHeldByARunningUpdaterIsLeftAlone) {
  ASSERT_EQ(beginTransaction(state), 1);
  ASSERT_EQ(writeWholeFile(state.transaction, "C:\\Game\\GAME.EXE", "new game", 8, &kNewTime), 1);
  UpdaterState second;
  copyText(second.instPath, "C:\\Game");
  copyText(second.dataPath, "D:\\Save");
  recoverInterruptedUpdate(second);
  EXPECT_EQ(hostfix::readFile("C:\\Game\\GAME.EXE"), "new game");
  ASSERT_EQ(commitTransaction(state), 1);
  EXPECT_FALSE(hostfix::fileExists(kJournal));
}

}  // namespace
