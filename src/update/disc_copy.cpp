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
#include "update/disc_copy.h"

#include <string_view>

#include "core/notices.h"
#include "core/text.h"
#include "core/relative_names.h"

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

  setStatusLine(window, "%s をコピーしています", entry.name);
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
  plat::setFileAttributes(destination, plat::kAttrNormal);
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
