// Control of the simulated Windows that src/platform/host/ implements the
// seam with. Tests set up drives, registry, windows and a scripted user,
// then run updater code and read back what it did.
//
// Drives: each mapped drive letter is a real folder under a temporary root
// (one per process, under $TMPDIR or /tmp, emptied by reset() and removed at
// exit), so tests use Windows paths ("C:\Game\SETUP.INI") and real file
// bytes and times. Both '\' and '/' separate components; a 0x5C trail byte
// of a double-byte character does not. A component is matched without
// regard to ASCII case when the exact name is absent, as Windows does.
// Relative paths ("Game\a.txt", "\Game") resolve against the simulated
// current folder; "." and ".." are folded away before the drive is looked
// at, and ".." never climbs above the root. A path on an unmapped drive, a
// UNC path, or a component holding one of <>:"|?* or a control character
// fails like a missing drive or an invalid name.
//
// Native paths: a path that begins with '/' is taken as a host path as it
// stands (pkgtool on Linux reads and writes real files through the seam).
//
// Files: last-write time is the host file's mtime and last-access its atime
// (both exact to the 100-ns tick); the creation time is kept by the
// simulation. Read-only (0x01) is the file's write permission bits, and the
// simulation enforces it itself (tests run as root): opening for write,
// replacing or deleting a read-only file fails. Regular files report 0x20
// (archive) once written through the seam, 0x80 when no other bit is set.
// Handles share like the real calls: a read handle (FILE_SHARE_READ) lets
// other readers in but denies writes, replacement and deletion of the file
// to everyone, this process included; a write handle denies everything.
// replaceFileWith fails across drives (no copy fallback). Optical drives are
// read-only media: every change there fails.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace hostsim {

// A fresh simulated Windows: no drives, empty registry, no windows, no
// script, no faults, no records. Deletes the folders of the previous one.
void reset();

inline constexpr uint32_t kDriveFixed = 3;
inline constexpr uint32_t kDriveCdrom = plat::kDriveCdrom;
// Maps a drive letter to a new empty folder; returns that host folder. An
// optical drive (kDriveCdrom) starts with that folder as its (empty) disc.
std::string mapDrive(char letter, uint32_t driveType = kDriveFixed);
// Optical drive whose disc is a host folder; empty folder path: no disc (the
// root is then not accessible). Maps the letter as optical if needed.
void insertDisc(char letter, const std::string& hostFolder);
// A new empty host folder under the simulation's root (for example a disc to
// insert later); removed by reset().
std::string newHostFolder();
// Host path of a Windows path (which need not exist yet); "" when the path
// cannot be resolved (unmapped drive, no disc, invalid name).
std::string hostPath(const std::string& windowsPath);

// The three times of a file or folder, read without opening it.
struct FileTimes {
  bool ok;  // false when the path does not exist
  plat::FileTime creation;
  plat::FileTime lastAccess;
  plat::FileTime lastWrite;
};
FileTimes fileTimes(const std::string& windowsPath);
// Sets all three times of a file or folder without opening it: no fault,
// sharing or read-only rule applies (test set-up). False when it is missing.
bool setFileTimesAt(const std::string& windowsPath, plat::FileTime time);
// Open file handles and registry keys (to find leaks).
int openFileCount();
int openRegistryKeyCount();

// Free space reported for a drive (default: 1 TiB, total 2 TiB; an optical
// drive: none). Only reported: writes do not consume it (inject a Write fault
// for a full disk).
void setFreeSpace(char letter, uint64_t freeToCaller);
// Whether GetDiskFreeSpaceExA exists (default yes); without it the cluster
// query answers with 4096-byte clusters (free space rounded down).
void setExtendedFreeSpaceQuery(bool available);
// Makes both free-space queries fail for the drive.
void failFreeSpaceQuery(char letter, bool fail);

// What getTempFolder answers, with a trailing backslash added; "" (the
// default after reset) makes it fail.
void setTempFolder(const std::string& windowsPath);
void setCurrentFolder(const std::string& windowsPath);  // default "C:\"
void setProcessId(uint32_t id);                         // default 4242

// ---- faults ---------------------------------------------------------------
enum class Fault { Create, Write, ShortWrite, SetTime, Rename, Open, Read, Remove, MakeDirectory };
// The next `count` operations of that kind whose path contains pathPart
// (without regard to case; empty: any path) fail; a negative count: every
// one until reset. Create: createFileForWrite/createNewFileForWrite and each
// file the shell copy writes. Write: writeFileBytes fails writing nothing.
// ShortWrite: writeFileBytes writes half (rounded down) and reports success
// with that count. SetTime: setFileTimes. Rename: replaceFileWith. Open:
// openFileForRead. Read: readFileBytes. Remove: removeFile. MakeDirectory:
// makeDirectory. Handle operations match the path the file was opened with.
void injectFault(Fault fault, const std::string& pathPart = "", int count = 1);

// ---- operation sweeps ------------------------------------------------------------
// Changing file-system operations are counted from reset() or
// restartProcess(): each create, write, flush, set-time (by handle or by
// path), set-attributes, move or replace, delete, folder made or removed,
// and each shell copy, plus one for every file and folder that shell copy
// makes. The count goes up whether or not the operation then succeeds.
uint64_t fileChangeCount();
// The k-th changing operation (1 is the first after the reset) fails as the
// real call fails, changing nothing; 0 disarms.
void failFileChangeAt(uint64_t k);
// From the k-th changing operation on, every one fails: the process is as
// good as killed, nothing it does any more reaches the disk. 0 disarms.
void killAtFileChange(uint64_t k);
// Whether the operation count has reached the kill.
bool isKilled();
// The simulated process ends and a new one starts on the same machine: its
// open files are closed (as the system does for a process that ends), the
// script, the boxes, dialogs, cursors, shell copies, faults and counts are
// cleared, and the process id becomes `processId`. Drives, files, the
// registry and the top-level windows stay.
void restartProcess(uint32_t processId);

// ---- registry (HKEY_CURRENT_USER) ----------------------------------------------
// Keys and value names match without regard to case; creating a key creates
// its parents. A string is stored with its terminating zero, as RegSetValueEx
// callers do; putRegistryBytes stores exactly the bytes given.
void putRegistryString(const std::string& key, const std::string& name, const std::string& value);
void putRegistryDword(const std::string& key, const std::string& name, uint32_t value);
void putRegistryBytes(const std::string& key, const std::string& name, const std::vector<uint8_t>& bytes);
void createRegistryKey(const std::string& key);

// ---- top-level windows ----------------------------------------------------------
// findTopLevelWindow looks at the message box being shown (class "#32770",
// its caption), then the open dialog ("#32770", its current title), then the
// windows added here in order; class and title compare whole, without regard
// to case; a null class or title matches any.
plat::Window addWindow(const std::string& className, const std::string& title);
void removeWindow(plat::Window window);
// Windows brought to the front, in order.
const std::vector<plat::Window>& broughtToFront();

// ---- the scripted user ------------------------------------------------------------
// One queue of steps. A message box takes the next step, which must be an
// answer; otherwise (or when the script is empty) the box is recorded in
// scriptErrors(), the step is left in place and the box returns IDCANCEL.
// While a modal dialog is open its loop takes the next steps: presses,
// commands and actions, until endDialog; when the script runs out, or an
// answer comes while no message box is shown, a script error is recorded and
// runModalDialog returns -99 so that the test fails visibly. Dialog steps are
// never delivered while a message box is up: do that from its whileShown
// action with pressButtonNow / sendCommandNow. Shell copies take no step.
// Every script error and seam misuse is also printed to stderr.
//
// A message box whose owner window does not exist (a dialog that has
// closed, a removed window) fails as on Windows: it returns 0, is not
// recorded in messageBoxes() and takes no step; misuseErrors() tells.
// A null caption shows as "Error".
struct MessageBoxRecord {
  std::string text;
  std::string caption;
  uint32_t type;
  plat::Window owner;
};
const std::vector<MessageBoxRecord>& messageBoxes();

// Answers the next message box; `whileShown` runs first, while the box is up
// (for example to press wizard buttons in the nested loop, or swap a disc).
void answerMessageBox(int answer, std::function<void()> whileShown = {});
// From now on a message box for which the next step is no answer gets
// `answer` (recorded like any box, no script error); 0 ends that. For runs
// whose boxes a test cannot know in advance (a fault sweep).
void answerEveryMessageBox(int answer);

// Dialog steps, delivered in order to the open modal dialog as WM_COMMAND.
// pressButton is a click of the user: a control that is missing, disabled or
// hidden cannot be clicked, which is a script error and delivers nothing.
// sendCommand delivers the command whatever the controls' states (a key, an
// accelerator, another program).
void pressButton(int id);                        // command id, notification 0
void sendCommand(uintptr_t wParam);              // any wParam (notification in the high word)
void runStep(std::function<void()> action);      // a test action between presses
// Immediate delivery to the open dialog, for whileShown and runStep actions
// (the nested loop of a message box keeps the dialog receiving messages).
void pressButtonNow(int id);
void sendCommandNow(uintptr_t wParam);

// Shell copy outcomes, queued, one per call (default when none is queued:
// Copy). Copy copies for real like FO_COPY: a file source to the destination
// path (into it when that is an existing folder), creating missing folders
// and replacing files, read-only ones too, keeping the source's last-write
// time and read-only bit; a folder source into an existing destination
// folder under its own last name (or as the destination when that does not
// exist), recursively, merging. A missing source fails (non-zero). Fail:
// non-zero, nothing copied. Cancel: *aborted = 1 and non-zero, nothing copied.
enum class CopyOutcome { Copy, Fail, Cancel };
void setNextShellCopy(CopyOutcome outcome);

const std::vector<std::string>& scriptErrors();
bool scriptFinished();  // every step consumed
// Misuse of the seam by the code under test: a closed or unknown handle, a
// control call after the dialog ended, endDialog on a window that is no open
// dialog.
const std::vector<std::string>& misuseErrors();

// ---- the simulated dialog ------------------------------------------------------------
struct ControlState {
  int id;
  std::string className;
  std::string text;
  bool enabled;
  bool visible;
  bool checked;
  bool focused;
};
struct DialogRecord {
  int templateId;
  plat::Window window;
  std::string title;
  std::vector<ControlState> controls;
  std::vector<std::string> statusHistory;  // every text set on control 1001
  bool ended;
  intptr_t result;
};
// Template 100: 1 "次へ", 2 "中止", 4 "戻る" (buttons), 1001 "Info" (static);
// template 101 adds 1000 edit "", 1002 "同意する", 1003 "同意しない" (radio
// buttons). All enabled and visible, none checked; the title is "UPDATE".
// When kMsgInitDialog returns non-zero the first enabled, visible button
// with a tab stop (1, 2, 4) gets the focus.
// The most recent dialog (open or closed); null when none was made.
const DialogRecord* lastDialog();
const ControlState* control(int id);  // of lastDialog()
// Sends a message to the open dialog's procedure (WM_SETCURSOR, ...).
intptr_t sendToDialog(uint32_t message, uintptr_t wParam, intptr_t lParam);

// Cursor shapes set, in order.
const std::vector<plat::CursorShape>& cursorHistory();

struct ShellCopyRecord {
  std::string from;
  std::string to;
  uint16_t flags;
  plat::Window owner;
};
const std::vector<ShellCopyRecord>& shellCopies();

// The package resource findPackageResource answers with; none by default.
void setPackageResource(std::vector<uint8_t> bytes);
void clearPackageResource();

}  // namespace hostsim
