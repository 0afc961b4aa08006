/*
 * Builds what the transaction tests share: journal steps and whole journals made by hand, each
 * journal being journalHeader followed by one journalLine per step, and a fresh simulated
 * installation for every test. Snapshots also take in C:\Windows, so a step that reaches outside
 * the installation shows up as a difference.
 */
#include "transaction_fixture.h"

#include "core/text.h"
#include "platform/host/host_sim.h"
#include "support/host_fixture.h"
#include "support/package_fixture.h"

const plat::FileTime kOldTime = fileTimeOf(2001, 1, 1);
const plat::FileTime kNewTime = fileTimeOf(2004, 4, 1);

JournalStep stepOf(StepKind kind, const char* path, const char* backup, uint32_t attributes) {
  JournalStep step;
  step.kind = kind;
  copyText(step.path, path);
  copyText(step.backup, backup);
  step.attributes = attributes;
  return step;
}

std::string journalOf(const std::vector<JournalStep>& steps) {
  std::string text = journalHeader();
  for (const JournalStep& step : steps) text += journalLine(step);
  return text;
}

void InstallationTest::SetUp() {
  hostfix::startFreshWindows();
  hostsim::mapDrive('D');
  // The record is reset here because some tests call SetUp again inside one test, and each round
  // must start with no transaction left from the last.
  state = UpdaterState{};
  copyText(state.instPath, "C:\\Game");
  copyText(state.dataPath, "D:\\Save");
  hostfix::writeFile("C:\\Game\\GAME.EXE", "old game", kOldTime);
  hostfix::writeFile("D:\\Save\\CONFIG.DAT", "old config", kOldTime);
}

void InstallationTest::TearDown() {
  hostfix::expectCleanScript();
  EXPECT_EQ(hostsim::openFileCount(), 0);
}

hostfix::Snapshot InstallationTest::snapshot() {
  return hostfix::snapshotOf({"C:\\Game", "D:\\Save", "C:\\Windows"});
}
