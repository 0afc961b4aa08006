// Copying the copy entries from a game disc into the install folder.
//
// Each entry's disc is found in an optical drive by the check file that the
// installed SETUP.INI names for it (diskCheckFiles), asking the player to
// insert it while it is missing. The file or folder is then copied by the
// shell's copy operation, which shows its own progress window:
//   a file source   "D:\<name>" -> "<instPath>\<name>" (folders created),
//   a folder source "D:\<name>" -> "<instPath>" (lands under its last name).
// A source whose attributes cannot be read counts as a folder.
//
// Choices of this updater where the manifest format leaves room:
// - A disc number outside 0 to 9 (any character may stand before the colon
//   of a copy line) names no disc a SETUP.INI can describe. The entry is not
//   dropped: its copy fails with the copy-failure notice and the wizard ends
//   with -1, so that a publisher who wrote "D:\movie" or "A:movie" sees the
//   mistake at once instead of an update that "completes" without the files.
// - An entry without a disc number takes the drive where the run last found
//   a disc. Before any disc was found it stands for the first (or only) game
//   disc: it is searched for and prompted for as disc 1. With no
//   DiskCheckFile1, the first optical drive holding a readable disc serves.
// - Names that leave the install folder (".." parts, rooted, a colon), names
//   that name nothing below the disc's root (an empty name, ".", "\"), and
//   source or destination paths longer than 259 bytes fail like a failed
//   copy: a line without a name must not copy the whole disc.
// - A link (a junction or symbolic link) below the disc's root on the way to
//   the source, or below the install folder on the way to what the copy
//   lands on, fails like a failed copy.
//
// The shell copy writes straight into the install folder, so each copy is
// made part of the update's transaction before it starts: everything it
// will create (files and folders) is announced in the journal, and every
// file it will replace is renamed aside to a backup. A copy that fails or is
// cancelled is then undone with the rest of the run. When the disc folder
// cannot be read for that, the copy fails like a failed copy.
#include "update/disc_copy.h"

#include <vector>

#include "core/link_guard.h"
#include "core/notices.h"
#include "core/relative_names.h"
#include "core/text.h"
#include "transaction/transaction.h"

namespace {

constexpr uint16_t kCopyFlags = plat::kFofNoConfirmation | plat::kFofNoConfirmMkdir;  // 0x0210
constexpr uint16_t kFolderCopyFlags = kCopyFlags | plat::kFofNoErrorUi;                  // 0x0610
constexpr int kFirstDisc = 1;

// A path of at most 259 bytes followed by two zero bytes: the shell copy's
// list of one path.
using CopyPath = char[kPathSize + 1];

bool isKnownDisc(int disc) { return disc >= 0 && disc < kDiscCheckCount; }

// The check file that identifies a disc; none (the drive's root) for disc 0.
const char* checkFileOf(const UpdaterState& state, int disc) {
  return disc > 0 && disc < kDiscCheckCount ? state.diskCheckFiles[disc] : "";
}

void failCopy(const UpdaterState& state, plat::Window window, const char* name) {
  char text[kLongTextSize];
  formatText(text, sizeof text, "SETUP.INI : \"%s\" のコピーに失敗しました", name);
  showUpdaterNotice(state, text);
  plat::endDialog(window, -1);
}

// Asks the player to insert the disc. 1 when the answer is OK.
int promptForDisc(const UpdaterState& state, plat::Window window, int disc) {
  char text[kLongTextSize];
  formatText(text, sizeof text, "ＣＤ－ＲＯＭドライブに「%s」ディスク %i を入れて下さい", state.gameTitle, disc);
  return plat::showMessageBox(window, text, state.caption, plat::kMbOkCancel) == plat::kIdOk;
}

// Searches until the disc is found or the player gives up. 1 with the drive.
int waitForDisc(const UpdaterState& state, plat::Window window, int disc, char (&drive)[3]) {
  while (!findDiscDrive(state, disc, drive)) {
    if (!promptForDisc(state, window, disc)) return 0;
  }
  return 1;
}

using Steps = std::vector<JournalStep>;

bool isMissing(const char* path) { return plat::getFileAttributes(path) == plat::kInvalidAttributes; }
bool isFolderAt(const char* path) {
  const uint32_t attributes = plat::getFileAttributes(path);
  return attributes != plat::kInvalidAttributes && (attributes & plat::kAttrDirectory) != 0;
}

// The file the copy will write at `target`: announced as created, or, when
// a file is there, as replaced by a backup beside it. A folder in the way
// makes the copy fail; nothing to announce.
int addFileTarget(Transaction* transaction, const char* target, Steps& steps) {
  JournalStep step;
  copyText(step.path, target);
  if (isMissing(target)) {
    step.kind = StepKind::Created;
  } else if (!isFolderAt(target)) {
    step.kind = StepKind::Replaced;
    if (!nameBackup(transaction, target, step.backup)) return 0;
  } else {
    return 1;
  }
  steps.push_back(step);
  return 1;
}

void addFolderStep(const char* folder, Steps& steps) {
  JournalStep step;
  step.kind = StepKind::Folder;
  copyText(step.path, folder);
  steps.push_back(step);
}

// The folders above `target` that do not exist yet, outermost first: the
// copy of a file makes them.
void addMissingFolders(const char* target, Steps& steps) {
  char folder[kPathSize];
  copyText(folder, target);
  Steps missing;
  for (;;) {
    const size_t length = folderLength(folder);
    if (length <= 1) break;
    folder[length - 1] = '\0';
    if (!isMissing(folder)) break;
    addFolderStep(folder, missing);
  }
  steps.insert(steps.end(), missing.rbegin(), missing.rend());
}

// The walk of a disc folder: what its copy to `target` will make there,
// folder by folder. 0 when a folder cannot be read, a path does not fit, or
// a name inside the tree is a link, on the disc or where the copy would
// land (the levels above were checked before the walk).
int addFolderTree(Transaction* transaction, const char* source, const char* target, Steps& steps) {
  if (isMissing(target)) {
    addFolderStep(target, steps);
  } else if (!isFolderAt(target)) {
    return 1;  // a file in the way: the copy fails before it writes here
  }
  plat::FolderSearch search = nullptr;
  if (!plat::openFolderSearch(source, &search)) return 0;
  int ok = 1;
  plat::FolderEntry entry;
  while (ok && plat::nextFolderEntry(search, &entry)) {
    char from[kPathSize];
    char to[kPathSize];
    copyText(from, source);
    copyText(to, target);
    if (!joinPath(from, entry.name) || !joinPath(to, entry.name)) {
      ok = 0;
    } else if (plat::isReparsePoint(from) || plat::isReparsePoint(to)) {
      ok = 0;  // a link inside the tree, on the disc or where the copy lands
    } else if ((entry.attributes & plat::kAttrDirectory) != 0) {
      ok = addFolderTree(transaction, from, to, steps);
    } else {
      ok = addFileTarget(transaction, to, steps);
    }
  }
  plat::closeFolderSearch(search);
  return ok;
}

// Makes the shell copy of `source` to `destination` part of the update's
// transaction: announces what it will create and replace, then renames
// every file it will replace aside. 1 when the copy may start.
int backUpCopyTargets(const UpdaterState& state, const char* source, const char* destination, bool folder) {
  char landing[kPathSize];
  if (!copyLandingPath(source, destination, landing)) return 0;
  Steps steps;
  if (!folder) {
    addMissingFolders(landing, steps);
    if (!addFileTarget(state.transaction, landing, steps)) return 0;
  } else if (!isMissing(source) && !addFolderTree(state.transaction, source, landing, steps)) {
    return 0;
  }
  if (!recordSteps(state.transaction, steps)) return 0;
  for (const JournalStep& step : steps) {
    if (step.kind == StepKind::Replaced && !plat::moveFile(step.path, step.backup)) return 0;
  }
  return 1;
}

// Serves one entry. 1 when copied; 0 when the wizard has been ended.
int copyEntry(const UpdaterState& state, plat::Window window, const CopyEntry& entry, char (&drive)[3]) {
  if (!isKnownDisc(entry.disc) || !staysInsideBase(entry.name) || !namesBelowBase(entry.name)) {
    failCopy(state, window, entry.name);
    return 0;
  }
  if (entry.disc != 0 || drive[0] == '\0') {
    const int disc = entry.disc != 0 ? entry.disc : kFirstDisc;
    if (!waitForDisc(state, window, disc, drive)) {
      plat::endDialog(window, -1);
      return 0;
    }
  }

  CopyPath source = {};
  copyText(source, kPathSize, drive);
  CopyPath destination = {};
  copyText(destination, kPathSize, state.instPath);
  if (!joinPath(source, entry.name)) {
    failCopy(state, window, entry.name);
    return 0;
  }
  bool folder = true;
  if ((plat::getFileAttributes(source) & plat::kAttrDirectory) == 0) {
    folder = false;
    if (!joinPath(destination, entry.name)) {
      failCopy(state, window, entry.name);
      return 0;
    }
  }

  if (!isCopyFreeOfLinks(drive, source, state.instPath, destination)) {
    failCopy(state, window, entry.name);
    return 0;
  }
  setStatusLine(window, "%s をコピーしています", entry.name);
  if (!backUpCopyTargets(state, source, destination, folder)) {
    failCopy(state, window, entry.name);
    return 0;
  }
  int aborted = 0;
  const int result = plat::shellCopy(window, source, destination, folder ? kFolderCopyFlags : kCopyFlags, &aborted);
  if (aborted != 0) {
    plat::endDialog(window, -1);
    return 0;
  }
  if (result != 0) {
    failCopy(state, window, entry.name);
    return 0;
  }
  setNormalAttributes(state.transaction, destination);
  return 1;
}

}  // namespace

int findDiscDrive(const UpdaterState& state, int disc, char (&drive)[3]) {
  if (!isKnownDisc(disc)) return 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const char driveText[3] = {letter, ':', '\0'};
    if (plat::getDriveType(driveText) != plat::kDriveCdrom) continue;
    CopyPath probe = {};
    copyText(probe, kPathSize, driveText);
    if (!joinPath(probe, checkFileOf(state, disc))) continue;
    if (plat::getFileAttributes(probe) != plat::kInvalidAttributes) {
      copyText(drive, driveText);
      return 1;
    }
  }
  return 0;
}

int copyFromDiscs(UpdaterState& state, plat::Window window) {
  // The drive where a disc was last found; it serves entries without a disc.
  char drive[3] = {};
  for (int index = 0; index < state.copyCount; ++index) {
    if (!copyEntry(state, window, state.copyEntries[index], drive)) return 0;
  }
  return 1;
}
