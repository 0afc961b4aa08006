// Shared by the transaction tests: journal steps and journals made by hand,
// and an installation on the simulated Windows (C:\Game, data folder
// D:\Save) with a run record naming it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/updater_state.h"
#include "support/installation_snapshot.h"
#include "transaction/journal.h"

JournalStep stepOf(StepKind kind, const char* path, const char* backup = "", uint32_t attributes = 0);
// The first line and one line for each step.
std::string journalOf(const std::vector<JournalStep>& steps);

extern const plat::FileTime kOldTime;
extern const plat::FileTime kNewTime;
inline constexpr const char* kJournal = "C:\\Game\\~UPDATE.JNL";

class InstallationTest : public ::testing::Test {
 protected:
  // C:\Game\GAME.EXE and D:\Save\CONFIG.DAT, both old; `before` is left to
  // the test's own SetUp, once it has added its files.
  void SetUp() override;
  void TearDown() override;

  static hostfix::Snapshot snapshot();

  UpdaterState state;
  hostfix::Snapshot before;
};
