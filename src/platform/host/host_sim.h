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
// to everyone, this process included; a write handle denies everything,
// except one made by createNewFileSharedForRead, which lets in readers that
// share writing (the profile reader does).
// Links: a host symbolic link inside a drive's folder is the simulation's
// link or junction (a test plants one with std::filesystem). Paths through
// it are followed as Windows follows a junction; the link itself reports
// kAttrReparsePoint (with 0x10 when it leads to a folder, 0x20 otherwise,
// even when it leads nowhere), isReparsePoint tells it, and openFileForRead
// and the create-new calls never follow it.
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
// one until reset. Create: createFileForWrite, the two create-new calls and
// each file the shell copy writes. Write: writeFileBytes fails writing
// nothing. ShortWrite: writeFileBytes writes half (rounded down) and reports
// success with that count. SetTime: setFileTimes, setFileTimesByPath and
// setFileTimeSetByPath. Rename: replaceFileWith and moveFile (either name
// matches). Open: openFileForRead. Read: readFileBytes. Remove: removeFile
// and removeFolder. MakeDirectory: makeDirectory. Handle operations match
// the path the file was opened with.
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
// script, the boxes, dialogs, cursors, shell copies, faults, counts and the
// error mode are cleared, and the process id becomes `processId`. Drives, files, the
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

// ---- time -----------------------------------------------------------------------
// The simulated clock of getTickCount, in milliseconds (it wraps like the
// real one). It moves only through the script: an input step moves it to the
// input's time, every file write takes the write duration, advanceClock
// moves it on.
inline constexpr uint32_t kStartTickCount = 1000000;
void setTickCount(uint32_t now);
void advanceClock(uint32_t milliseconds);
void setDoubleClickTime(uint32_t milliseconds);  // default 500
// How long each writeFileBytes takes (default 0): a slow disk, so that an
// update run takes time and input made meanwhile waits in the queue.
void setWriteDuration(uint32_t milliseconds);

// When the user makes a dialog input. By default a person first reads the
// page: the input comes kReadingPause after the dialog was last busy (the
// end of the previous step). rightAfter(gap) makes it `gap` after the
// previous input instead, however long that input's handling took: input
// made while the program was busy waits in the queue and then arrives with
// its own, earlier time (getInputTime). Queued input meets the controls as
// they are when it arrives.
inline constexpr uint32_t kReadingPause = 1000;
inline constexpr uint32_t kDoubleClickGap = 150;
struct When {
  uint32_t gap = kReadingPause;
  bool afterPreviousInput = false;
};
constexpr When rightAfter(uint32_t gap) { return When{gap, true}; }

// Dialog steps, delivered in order to the open modal dialog.
// pressButton is a click of the user: it gives the button the focus and
// sends its command (id, notification 0); a control that is missing,
// disabled or hidden cannot be clicked, which is a script error and delivers
// nothing. doubleClickButton is two clicks kDoubleClickGap apart; the second
// one lands on whatever the first one's action left (nothing when the button
// is then disabled or hidden, or the dialog has closed; no error), and on a
// radio button it is a double-click notification (BN_DOUBLECLICKED, 5)
// instead of a click.
// sendCommand delivers the command whatever the controls' states (an
// accelerator, a message posted by another program). sendCommandUntimed is a
// command that another program sends straight to the dialog (SendMessage; an
// accessibility tool pressing a button): it carries no time of its own, so
// getInputTime gives that of the last message the dialog took from its
// queue, the repaint after the previous step.
void pressButton(int id, When when = {});
void doubleClickButton(int id);
void sendCommand(uintptr_t wParam, When when = {});  // any wParam (notification in the high word)
void sendCommandUntimed(uintptr_t wParam, When when = {});

// The keyboard and the close box, handled as the dialog manager does. The
// default button starts as button 1.
// - Keys reach the dialog only while a control or the dialog itself has the
//   focus; with the focus nowhere (its control was disabled) Enter, Escape,
//   Tab and Space do nothing.
// - Enter presses the focused push button when it is the default button,
//   otherwise button 1 when that is enabled.
// - Escape sends command 2, unless button 2 is disabled (the dialog manager
//   then only beeps; Wine sends it all the same).
// - Tab moves the focus to the next enabled, visible control with a tab
//   stop, in template order, round to the first; a push button that gets
//   the focus becomes the default button.
// - Space presses the focused button.
// - Alt+F4 (also without focus) and the close box send kMsgClose. When the
//   procedure does not handle it (returns 0) the dialog posts command 2,
//   unless button 2 is disabled; a posted command's input time is the
//   moment it was posted.
// Focus: clicking a button focuses it; focusControl moves the focus like
// WM_NEXTDLGCTL (a push button becomes the default); disabling the focused
// control leaves the focus nowhere; hiding it moves the focus to the first
// tab stop, or to the dialog itself when there is none.
enum class Key { Enter, Escape, Tab, Space, AltF4 };
void pressKey(Key key, When when = {});
void clickCloseBox(When when = {});

void runStep(std::function<void()> action);      // a test action between presses
// Immediate delivery to the open dialog, for whileShown and runStep actions
// (the nested loop of a message box keeps the dialog receiving messages);
// the input is made now.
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
// Template 100: 1 "次へ", 2 "中止", 4 "戻る" (push buttons with tab stops,
// 1 the default), 1001 "Info" (static); template 101 adds 1000 edit "",
// 1002 "同意する", 1003 "同意しない" (radio buttons). All enabled and
// visible, none checked; the title is "UPDATE". When the dialog is shown
// after kMsgInitDialog and nothing has the focus, the first enabled,
// visible control with a tab stop (1, 2, 4) gets it: at once when
// kMsgInitDialog returns non-zero, by the dialog's activation otherwise.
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
// The digest record findDigestResource answers with; none by default (the
// program has no digest). An empty vector is a digest resource of size 0.
void setDigestResource(std::vector<uint8_t> bytes);

// Whether suppressCriticalErrorBoxes has been called since reset() or
// restartProcess().
bool criticalErrorBoxesSuppressed();

}  // namespace hostsim
