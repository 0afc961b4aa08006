#include "transaction/step_undo.h"

#include "platform/platform.h"

namespace {

constexpr uint32_t kAttrHidden = 0x02;
constexpr uint32_t kAttrSystem = 0x04;
constexpr uint32_t kAttrArchive = 0x20;
constexpr uint32_t kAttrNotIndexed = 0x2000;

bool isMissing(uint32_t attributes) { return attributes == plat::kInvalidAttributes; }
bool isFolder(uint32_t attributes) { return !isMissing(attributes) && (attributes & plat::kAttrDirectory) != 0; }

// Removes a file of the run's, read-only or not. True when no file is left
// at the path (a folder there is none of the run's files and stays).
bool removeRunFile(const char* path) {
  const uint32_t attributes = plat::getFileAttributes(path);
  if (isMissing(attributes) || isFolder(attributes)) return true;
  if ((attributes & plat::kAttrReadOnly) != 0) plat::setFileAttributes(path, attributes & ~plat::kAttrReadOnly);
  return plat::removeFile(path) != 0;
}

bool restoreBackup(const JournalStep& step) {
  const uint32_t backup = plat::getFileAttributes(step.backup);
  if (isMissing(backup)) return true;  // never moved aside, or put back already
  if (isFolder(backup) || isFolder(plat::getFileAttributes(step.path))) return false;
  plat::FileTimeSet times{};
  const bool timed = plat::getFileTimesByPath(step.backup, &times) != 0;
  if (!removeRunFile(step.path) || !plat::moveFile(step.backup, step.path)) return false;
  // The bytes are back; should this fail, only the creation time is off.
  if (timed) plat::setFileTimeSetByPath(step.path, times);
  return true;
}

bool undoStep(const JournalStep& step) {
  switch (step.kind) {
    case StepKind::Temporary:
    case StepKind::Created:
      return removeRunFile(step.path);
    case StepKind::Replaced:
      return restoreBackup(step);
    case StepKind::Folder: {
      // A file there is none of the run's folders.
      const uint32_t attributes = plat::getFileAttributes(step.path);
      return !isFolder(attributes) || plat::removeFolder(step.path) != 0;
    }
    case StepKind::Attributes:
      if (isMissing(plat::getFileAttributes(step.path))) return true;
      return plat::setFileAttributes(step.path, step.attributes) != 0;
    case StepKind::Committed:
      return true;
  }
  return false;
}

}  // namespace

bool undoSteps(std::span<const JournalStep> steps) {
  bool all = true;
  for (size_t index = steps.size(); index-- > 0;) {
    if (!undoStep(steps[index])) all = false;
  }
  return all;
}

bool discardBackups(std::span<const JournalStep> steps) {
  bool all = true;
  for (const JournalStep& step : steps) {
    if (step.kind == StepKind::Replaced && !removeRunFile(step.backup)) all = false;
    if (step.kind == StepKind::Temporary && !removeRunFile(step.path)) all = false;
  }
  return all;
}

uint32_t restorableAttributes(uint32_t attributes) {
  const uint32_t kept =
      attributes & (plat::kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive | kAttrNotIndexed);
  return kept != 0 ? kept : plat::kAttrNormal;
}
