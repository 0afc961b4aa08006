// Whole transactions on the simulated Windows: what the journal says while
// the run goes on, a commit that removes the backups, a rollback that puts
// back every byte, time and attribute, and what stays when a step of the
// end cannot be done.
#include "transaction/transaction.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/text.h"
#include "platform/host/host_sim.h"
#include "support/host_fixture.h"
#include "support/installation_snapshot.h"
#include "support/package_fixture.h"
#include "transaction/file_writer.h"
#include "transaction/journal.h"
#include "transaction/recovery.h"
#include "transaction_fixture.h"

namespace {

std::vector<StepKind> kindsOf(const std::vector<JournalStep>& steps) {
  std::vector<StepKind> kinds;
  for (const JournalStep& step : steps) kinds.push_back(step.kind);
  return kinds;
}

// The journal as a reader finds it, read beside the simulation.
std::vector<JournalStep> journalSteps() {
  std::ifstream in(hostsim::hostPath(kJournal), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<JournalStep> steps;
  EXPECT_EQ(parseJournal(bytes, steps), 1);
  return steps;
}

class TransactionTest : public InstallationTest {
 protected:
  void SetUp() override {
    InstallationTest::SetUp();
    hostfix::writeFile("C:\\Game\\LOCKED.DAT", "old locked", kOldTime);
    hostfix::setReadOnly("C:\\Game\\LOCKED.DAT");
    // An installed file with a creation time of its own, which a restored
    // file must keep (tunnelling would hand it the new file's).
    plat::setFileTimeSetByPath("C:\\Game\\GAME.EXE", plat::FileTimeSet{kOldTime - 77, kOldTime, kOldTime});
    before = snapshot();
  }
  void TearDown() override {
    if (state.transaction != nullptr) rollBackTransaction(state);
    InstallationTest::TearDown();
  }

  // A run's changes: a replaced file, a new folder with a new file in it,
  // a read-only file made writable and replaced, a data file replaced.
  void changeEverything() {
    ASSERT_EQ(writeWholeFile(state.transaction, "C:\\Game\\GAME.EXE", "new game", 8, &kNewTime), 1);
    ASSERT_EQ(makeFolder(state.transaction, "C:\\Game\\Patch"), 1);
    ASSERT_EQ(writeWholeFile(state.transaction, "C:\\Game\\Patch\\NEW.DAT", "new file", 8, &kNewTime), 1);
    ASSERT_EQ(setNormalAttributes(state.transaction, "C:\\Game\\LOCKED.DAT"), 1);
    ASSERT_EQ(writeWholeFile(state.transaction, "C:\\Game\\LOCKED.DAT", "new locked", 10, &kNewTime), 1);
    ASSERT_EQ(writeWholeFile(state.transaction, "D:\\Save\\CONFIG.DAT", "new config", 10, nullptr), 1);
  }

};

TEST_F(TransactionTest, TheJournalAnnouncesEveryStepAndIsHeldAgainstOthers) {
  ASSERT_EQ(beginTransaction(state), 1);
  changeEverything();

  EXPECT_EQ(kindsOf(journalSteps()),
            (std::vector<StepKind>{StepKind::Temporary, StepKind::Replaced, StepKind::Folder, StepKind::Temporary,
                                   StepKind::Created, StepKind::Attributes, StepKind::Temporary, StepKind::Replaced,
                                   StepKind::Temporary, StepKind::Replaced}));
  // Another process can neither change nor delete it.
  EXPECT_EQ(plat::removeFile(kJournal), 0);
  EXPECT_EQ(plat::createFileForWrite(kJournal), nullptr);
  EXPECT_EQ(plat::openFileForRead(kJournal), nullptr);
  // The old files wait beside their targets with their bytes and times.
  const std::vector<JournalStep> steps = journalSteps();
  EXPECT_EQ(hostfix::readFile(steps[1].backup), "old game");
  EXPECT_EQ(hostfix::lastWriteTime(steps[1].backup), kOldTime);
  EXPECT_EQ(hostfix::readFile(steps[9].backup), "old config");
  EXPECT_EQ(steps[5].attributes, plat::kAttrReadOnly);
  EXPECT_EQ(hostfix::leftovers(snapshot()).size(), 4u) << "three backups and the journal";
}

TEST_F(TransactionTest, ACommitRemovesTheBackupsAndTheJournal) {
  ASSERT_EQ(beginTransaction(state), 1);
  changeEverything();
  ASSERT_EQ(commitTransaction(state), 1);

  EXPECT_EQ(state.transaction, nullptr);
  const hostfix::Snapshot after = snapshot();
  EXPECT_EQ(hostfix::leftovers(after), std::vector<std::string>{});
  EXPECT_EQ(hostfix::readFile("C:\\Game\\GAME.EXE"), "new game");
  EXPECT_EQ(hostsim::fileTimes("C:\\Game\\GAME.EXE").creation, kNewTime);
  EXPECT_EQ(hostfix::readFile("C:\\Game\\Patch\\NEW.DAT"), "new file");
  EXPECT_EQ(hostfix::readFile("C:\\Game\\LOCKED.DAT"), "new locked");
  EXPECT_FALSE(hostfix::isReadOnly("C:\\Game\\LOCKED.DAT"));
  EXPECT_EQ(hostfix::readFile("D:\\Save\\CONFIG.DAT"), "new config");
}

TEST_F(TransactionTest, ARollbackPutsBackEveryByteTimeAndAttribute) {
  ASSERT_EQ(beginTransaction(state), 1);
  changeEverything();
  ASSERT_EQ(rollBackTransaction(state), 1);

  EXPECT_EQ(state.transaction, nullptr);
  EXPECT_EQ(hostfix::differences(before, snapshot()), std::vector<std::string>{});
}

TEST_F(TransactionTest, ACommitThatCannotBeMarkedLeavesTheTransactionToRollBack) {
  ASSERT_EQ(beginTransaction(state), 1);
  changeEverything();
  hostsim::injectFault(hostsim::Fault::Write, "~UPDATE.JNL");
  EXPECT_EQ(commitTransaction(state), 0);
  ASSERT_NE(state.transaction, nullptr);
  ASSERT_EQ(rollBackTransaction(state), 1);
  EXPECT_EQ(hostfix::differences(before, snapshot()), std::vector<std::string>{});
}

TEST_F(TransactionTest, NoStepIsTakenOnceTheJournalCannotBeWritten) {
  ASSERT_EQ(beginTransaction(state), 1);
  ASSERT_EQ(writeWholeFile(state.transaction, "C:\\Game\\GAME.EXE", "new game", 8, &kNewTime), 1);
  hostsim::injectFault(hostsim::Fault::Write, "~UPDATE.JNL");
  EXPECT_EQ(writeWholeFile(state.transaction, "D:\\Save\\CONFIG.DAT", "new config", 10, nullptr), 0);
  // The journal works again, but a transaction with a gap in it goes no further.
  EXPECT_EQ(makeFolder(state.transaction, "C:\\Game\\Patch"), 0);
  EXPECT_FALSE(hostfix::folderExists("C:\\Game\\Patch"));
  EXPECT_EQ(hostfix::readFile("D:\\Save\\CONFIG.DAT"), "old config");
  ASSERT_EQ(rollBackTransaction(state), 1);
  EXPECT_EQ(hostfix::differences(before, snapshot()), std::vector<std::string>{});
}

// The write-back of a data file goes on after a failed write: a write whose
// last move fails must not leave the old file only under its backup name,
// which the commit would then remove.
TEST_F(TransactionTest, AWriteWhoseLastMoveFailsPutsTheOldFileBackAtOnce) {
  ASSERT_EQ(beginTransaction(state), 1);
  hostsim::injectFault(hostsim::Fault::Rename, "~UPD");  // the temporary file into its place
  EXPECT_EQ(writeWholeFile(state.transaction, "D:\\Save\\CONFIG.DAT", "new config", 10, nullptr), 0);
  EXPECT_EQ(hostfix::readFile("D:\\Save\\CONFIG.DAT"), "old config");
  ASSERT_EQ(commitTransaction(state), 1);
  EXPECT_EQ(hostfix::differences(before, snapshot()), std::vector<std::string>{});
}

TEST_F(TransactionTest, AJournalAlreadyThereIsNeverTakenOver) {
  hostfix::writeFile(kJournal, "a journal of an interrupted run");
  EXPECT_EQ(beginTransaction(state), 0);
  EXPECT_EQ(state.transaction, nullptr);
  EXPECT_EQ(hostfix::readFile(kJournal), "a journal of an interrupted run");
}

TEST_F(TransactionTest, WhenAStepCannotBeUndoneTheJournalAndBackupsStayForTheNextStart) {
  ASSERT_EQ(beginTransaction(state), 1);
  changeEverything();
  // GAME.EXE cannot be put back: it is held open by another program.
  plat::File held = plat::openFileForRead("C:\\Game\\GAME.EXE");
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(rollBackTransaction(state), 0);
  plat::closeFile(held);

  const hostfix::Snapshot left = snapshot();
  EXPECT_EQ(hostfix::readFile("C:\\Game\\GAME.EXE"), "new game");
  EXPECT_EQ(hostfix::leftovers(left).size(), 2u) << "the journal and GAME.EXE's backup";
  EXPECT_EQ(hostfix::readFile("C:\\Game\\LOCKED.DAT"), "old locked") << "the other steps are undone";

  recoverInterruptedUpdate(state);
  EXPECT_EQ(hostfix::differences(before, snapshot()), std::vector<std::string>{});
}

}  // namespace
