#include "transaction/recovery.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/link_guard.h"
#include "core/relative_names.h"
#include "core/text.h"
#include "transaction/journal.h"
#include "transaction/own_names.h"
#include "transaction/step_undo.h"

namespace {

// The journal's bytes through the handle that holds it; false when they
// cannot be read or there are more than kJournalLimit.
bool readJournal(plat::File file, std::string& bytes) {
  uint64_t size = 0;
  if (!plat::getFileSize(file, &size) || size > kJournalLimit) return false;
  bytes.resize(static_cast<size_t>(size));
  size_t total = 0;
  while (total < bytes.size()) {
    uint32_t done = 0;
    if (!plat::readFileBytes(file, bytes.data() + total, static_cast<uint32_t>(bytes.size() - total), &done) ||
        done == 0) {
      return false;
    }
    total += done;
  }
  return true;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Whether `path` names something below `base` by the manifest's rule (no
// ".." part, no colon, not the base itself), or, with `orBase`, the base
// itself. An empty base holds nothing.
bool isInside(const char* path, const char* base, bool orBase) {
  const size_t baseLength = std::strlen(base);
  if (baseLength == 0 || std::strlen(path) < baseLength) return false;
  char prefix[kPathSize];
  std::memcpy(prefix, path, baseLength);
  prefix[baseLength] = '\0';
  if (plat::compareNoCase(prefix, base) != 0) return false;
  const char* rest = path + baseLength;
  // The base ends in a separator ("C:\", "C:\Game/") or the path goes on
  // with one.
  if (!endsInSeparator(base)) {
    if (*rest == '\0') return orBase;
    if (!isSeparator(*rest)) return false;
    ++rest;
  }
  if (*rest == '\0') return orBase;
  return staysInsideBase(rest) && namesBelowBase(rest);
}

// Inside the install or the data folder, with no link on the way below it:
// a junction planted in the game's folders must not steer an elevated
// rename or delete outside them.
bool isInsideInstallation(const UpdaterState& state, const char* path, bool orBase = false) {
  return (isInside(path, state.instPath, orBase) && isFreeOfLinks(state.instPath, path)) ||
         (isInside(path, state.dataPath, orBase) && isFreeOfLinks(state.dataPath, path));
}

// The backup is in the folder of its target (byte for byte the same folder
// part) under a name of the backup form, and is not the target itself.
bool isBackupBeside(const char* backup, const char* target) {
  const size_t folder = folderLength(target);
  return isOwnName(OwnName::Backup, backup) && folderLength(backup) == folder &&
         std::memcmp(backup, target, folder) == 0 && plat::compareNoCase(backup, target) != 0;
}

bool isTrustedStep(const UpdaterState& state, const JournalStep& step) {
  switch (step.kind) {
    case StepKind::Temporary:
      return isInsideInstallation(state, step.path) && isOwnName(OwnName::Temporary, step.path);
    case StepKind::Created:
    case StepKind::Folder:
      return isInsideInstallation(state, step.path);
    case StepKind::Replaced:
      return isInsideInstallation(state, step.path) && isInsideInstallation(state, step.backup) &&
             isBackupBeside(step.backup, step.path);
    case StepKind::Attributes:
      // A folder copy resets the install folder's own attributes.
      return isInsideInstallation(state, step.path, true) && restorableAttributes(step.attributes) == step.attributes;
    case StepKind::Committed:
      return true;
  }
  return false;
}

}  // namespace

void recoverInterruptedUpdate(const UpdaterState& state) {
  char journalPath[kPathSize];
  copyText(journalPath, state.instPath);
  if (state.instPath[0] == '\0' || !joinPath(journalPath, kJournalName)) return;
  if (plat::getFileAttributes(journalPath) == plat::kInvalidAttributes) return;

  // Held while it is carried out: no other process changes it meanwhile.
  plat::File held = plat::openFileForRead(journalPath);
  if (held == nullptr) return;
  std::string bytes;
  std::vector<JournalStep> steps;
  bool trusted = readJournal(held, bytes) && parseJournal(bytes, steps);
  for (const JournalStep& step : steps) trusted = trusted && isTrustedStep(state, step);
  if (!trusted) {
    plat::closeFile(held);
    return;
  }
  const bool committed = !steps.empty() && steps.back().kind == StepKind::Committed;
  const bool done = committed ? discardBackups(steps) : undoSteps(steps);
  plat::closeFile(held);
  if (done) plat::removeFile(journalPath);
}
