#include "transaction/transaction.h"

#include <memory>
#include <string>
#include <vector>

#include "core/text.h"
#include "transaction/own_names.h"
#include "transaction/step_undo.h"

struct Transaction {
  plat::File journal = nullptr;  // held without sharing until the end
  char journalPath[kPathSize] = {};
  std::vector<JournalStep> steps;
  uint32_t nextNumber = 0;
  bool broken = false;  // a journal write or a step failed half way: no further step
};

namespace {

constexpr uint32_t kBackupAttempts = 64;

int writeJournal(Transaction& transaction, const std::string& text) {
  uint32_t done = 0;
  if (!plat::writeFileBytes(transaction.journal, text.data(), static_cast<uint32_t>(text.size()), &done) ||
      done != text.size() || !plat::flushFile(transaction.journal)) {
    transaction.broken = true;
    return 0;
  }
  return 1;
}

// Closes the journal and removes it when `remove` says so; ends the run's
// transaction.
void endTransaction(UpdaterState& state, bool remove) {
  std::unique_ptr<Transaction> transaction(state.transaction);
  state.transaction = nullptr;
  plat::closeFile(transaction->journal);
  if (remove) plat::removeFile(transaction->journalPath);
}

}  // namespace

int beginTransaction(UpdaterState& state) {
  auto transaction = std::make_unique<Transaction>();
  copyText(transaction->journalPath, state.instPath);
  if (!joinPath(transaction->journalPath, kJournalName)) return 0;
  transaction->journal = plat::createNewFileForWrite(transaction->journalPath);
  if (transaction->journal == nullptr) return 0;
  if (!writeJournal(*transaction, journalHeader())) {
    plat::closeFile(transaction->journal);
    plat::removeFile(transaction->journalPath);
    return 0;
  }
  state.transaction = transaction.release();
  return 1;
}

int recordSteps(Transaction* transaction, std::span<const JournalStep> steps) {
  if (transaction == nullptr) return 1;
  if (transaction->broken) return 0;
  std::string lines;
  for (const JournalStep& step : steps) lines += journalLine(step);
  if (lines.size() > UINT32_MAX || !writeJournal(*transaction, lines)) return 0;
  transaction->steps.insert(transaction->steps.end(), steps.begin(), steps.end());
  return 1;
}

int recordStep(Transaction* transaction, const JournalStep& step) { return recordSteps(transaction, {&step, 1}); }

int commitTransaction(UpdaterState& state) {
  JournalStep commit;
  commit.kind = StepKind::Committed;
  if (!recordStep(state.transaction, commit)) return 0;
  const bool clean = discardBackups(state.transaction->steps);
  endTransaction(state, clean);
  return 1;
}

int rollBackTransaction(UpdaterState& state) {
  const bool undone = undoSteps(state.transaction->steps);
  endTransaction(state, undone);
  return undone ? 1 : 0;
}

void spoilTransaction(Transaction* transaction) { transaction->broken = true; }

uint32_t takeNameNumber(Transaction* transaction) { return transaction->nextNumber++; }

int nameBackup(Transaction* transaction, const char* target, char (&backup)[kPathSize]) {
  for (uint32_t attempt = 0; attempt < kBackupAttempts; ++attempt) {
    if (!makeOwnName(OwnName::Backup, target, takeNameNumber(transaction), backup)) return 0;
    if (plat::getFileAttributes(backup) == plat::kInvalidAttributes) return 1;
  }
  return 0;
}

int makeFolder(Transaction* transaction, const char* path) {
  if (plat::getFileAttributes(path) == plat::kInvalidAttributes) {
    JournalStep step;
    step.kind = StepKind::Folder;
    copyText(step.path, path);
    if (!recordStep(transaction, step)) return 0;
  }
  return plat::makeDirectory(path);
}

int setNormalAttributes(Transaction* transaction, const char* path) {
  const uint32_t attributes = plat::getFileAttributes(path);
  if (attributes == plat::kInvalidAttributes) return 0;
  JournalStep step;
  step.kind = StepKind::Attributes;
  copyText(step.path, path);
  step.attributes = restorableAttributes(attributes);
  if (!recordStep(transaction, step)) return 0;
  return plat::setFileAttributes(path, plat::kAttrNormal);
}
