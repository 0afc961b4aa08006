// The state of the simulated Windows, shared by the files of this folder
// only. Tests use host_sim.h instead.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/code_page.h"
#include <vector>

#include "platform/host/host_sim.h"
#include "platform/platform.h"

namespace hostsim::detail {

inline constexpr uint32_t kDefaultProcessId = 4242;
inline constexpr uint64_t kDefaultFreeBytes = uint64_t{1} << 40;   // 1 TiB
inline constexpr uint64_t kDefaultTotalBytes = uint64_t{1} << 41;  // 2 TiB
inline constexpr uint32_t kDriveNoRootDir = 1;

struct DriveState {
  uint32_t type = kDriveFixed;
  std::string folder;  // host folder of the root; for an optical drive the disc ("" when empty)
  uint64_t freeToCaller = kDefaultFreeBytes;
  bool failFreeSpace = false;
};

struct FaultRule {
  Fault fault;
  std::string pathPart;
  int remaining;  // < 0: every time
};

// A file on the host, identified by device and inode so that two spellings of
// one path (case, separators, native path) are the same file.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  auto operator<=>(const FileId&) const = default;
};

struct OpenFile {
  int fd = -1;
  std::string windowsPath;  // as the caller named it (for faults)
  FileId id;
  bool forWrite = false;
  bool sharesRead = false;  // FILE_SHARE_READ: other handles may read
  bool timeFixed = false;  // setFileTimes ran: later writes keep the time
  plat::FileTime fixedTime = 0;
};

struct RegistryValue {
  std::string name;
  std::vector<uint8_t> bytes;
};
struct RegistryKey {
  std::string path;
  std::map<std::string, RegistryValue> values;  // by folded name
};

struct TopWindow {
  uintptr_t handle;
  std::string className;
  std::string title;
};

enum class StepKind { Answer, Press, SecondClick, Command, UntimedCommand, Key, Close, Action };
struct ScriptStep {
  StepKind kind = StepKind::Action;
  int answer = 0;
  uintptr_t wParam = 0;  // Press, SecondClick: the control id; Command: the whole wParam
  Key key = Key::Enter;
  When when;
  std::function<void()> action;
};

struct ShownBox {
  uintptr_t handle;
  std::string caption;
};

// Template facts of a control that ControlState does not carry, and whether
// a push button is the default button (drawn so; Enter presses it).
enum class ControlKind { PushButton, RadioButton, Static, Edit };
struct ControlExtra {
  ControlKind kind;
  bool tabStop;
  bool defaultButton;
};

struct OpenDialog {
  size_t recordIndex;
  plat::DialogProc proc;
  std::vector<ControlExtra> extras;  // parallel to the record's controls
  bool focusOnDialog = false;        // the dialog window itself has the keyboard focus
};

inline constexpr uint32_t kDefaultDoubleClickTime = 500;

// A name removed from a folder (deleted or moved away) and the creation
// time of the file that had it: a file that takes the name again within
// kTunnelTicks gets that creation time, as NTFS does (file-system tunnelling).
struct TunnelledName {
  plat::FileTime creation = 0;
  plat::FileTime removedAt = 0;
};
inline constexpr plat::FileTime kTunnelTicks = 15 * 10000000ull;  // 15 seconds

struct World {
  ~World();

  std::string root;  // per-process host folder, made on first use
  pid_t rootOwner = 0;
  int folderCounter = 0;
  std::array<std::optional<DriveState>, 26> drives;
  std::string tempFolder;
  std::string currentFolder = "C:\\";
  uint32_t processId = kDefaultProcessId;
  bool extendedFreeSpace = true;
  std::vector<FaultRule> faults;
  std::map<FileId, plat::FileTime> creationTimes;
  std::map<std::string, TunnelledName> tunnelledNames;  // by folded host path

  // Changing file-system operations of this process, counted (see
  // hostsim::fileChangeCount); the one that fails, and the one from which on
  // every change fails (0: none).
  uint64_t changeCount = 0;
  uint64_t failChangeAt = 0;
  uint64_t killChangeAt = 0;
  int standingAnswer = 0;  // answers message boxes the script has no answer for; 0: none

  uintptr_t nextHandle = 0x10000;
  std::map<uintptr_t, OpenFile> files;

  std::map<std::string, RegistryKey> registry;  // by folded path
  std::map<uintptr_t, std::string> openKeys;    // handle -> folded path

  std::vector<TopWindow> windows;
  std::vector<plat::Window> broughtToFront;

  std::deque<ScriptStep> script;
  std::vector<MessageBoxRecord> messageBoxes;
  std::vector<ShownBox> shownBoxes;
  std::vector<std::string> scriptErrors;
  std::vector<std::string> misuseErrors;

  std::deque<DialogRecord> dialogs;
  std::optional<OpenDialog> openDialog;
  std::vector<plat::CursorShape> cursors;

  // The clock and the times of input.
  uint32_t tickCount = kStartTickCount;
  uint32_t inputTime = kStartTickCount;      // of the message being handled
  uint32_t lastInputTime = kStartTickCount;  // when the user last made an input
  uint32_t doubleClickTime = kDefaultDoubleClickTime;
  uint32_t writeDuration = 0;

  std::deque<CopyOutcome> copyOutcomes;
  std::vector<ShellCopyRecord> shellCopies;

  std::vector<uint8_t> packageResource;
  bool criticalErrorBoxesSuppressed = false;
  std::optional<std::vector<uint8_t>> digestResource;  // none: the program has no digest
};

World& world();

// A new handle value, never handed out before in this process.
uintptr_t newHandle();
template <typename Handle>
Handle toHandle(uintptr_t value) {
  return reinterpret_cast<Handle>(value);
}
template <typename Handle>
uintptr_t fromHandle(Handle handle) {
  return reinterpret_cast<uintptr_t>(handle);
}

// 0 to 25 for a drive letter of either case; -1 otherwise.
int driveIndexOf(char letter);

// A new empty folder under the per-process root.
std::string newFolder(std::string_view label);

void recordScriptError(std::string text);
void recordMisuse(std::string text);

// True when a fault of that kind is armed for the path; consumes one count.
bool takeFault(Fault fault, std::string_view windowsPath);
// Counts one changing file-system operation; true when it must fail (the
// failing one of failFileChangeAt, or any from killAtFileChange on).
bool refuseChange();

// Equality and order without regard to ASCII case; the trail byte of a
// double-byte character is compared exactly.
int compareFolded(std::string_view a, std::string_view b);
std::string foldCase(std::string_view text);

// ---- paths ---------------------------------------------------------------------

struct ResolvedPath {
  bool ok = false;
  std::string host;             // host path (may not exist)
  int drive = -1;               // 0..25, -1 for a native host path
  bool isRoot = false;          // the root folder of a drive
  bool trailingSeparator = false;
};
// Resolves a Windows path (or a native host path starting with '/').
ResolvedPath resolvePath(const char* windowsPath);
// True when writes to the drive of the path are refused (optical media).
bool isReadOnlyMedia(const ResolvedPath& path);

// ---- file facts ------------------------------------------------------------------

bool statPath(const std::string& host, struct stat* info);
// True when the host path itself is a symbolic link (the simulation's links
// and junctions).
bool isLinkPath(const std::string& host);
FileId idOf(const struct stat& info);
bool isReadOnlyMode(mode_t mode);
// True when an open handle of the file denies the requested use: a new
// handle for reading or writing that shares reading, and writing too with
// `sharesWrite` (as the profile reader's handle does).
bool deniesOpen(const FileId& id, bool forWrite, bool sharesWrite = false);
bool deniesDelete(const FileId& id);

timespec toTimespec(plat::FileTime time);
plat::FileTime fromTimespec(const timespec& time);
plat::FileTime currentFileTime();

// Releases every open handle (reset).
void closeAllFiles();

// Tunnelling: remember the creation time of the file at `host` whose name
// goes away; give a file that arrives at `host` (id `arrived`) the
// remembered time when the name went away less than 15 seconds ago.
void rememberRemovedName(const std::string& host, const FileId& removed);
void applyTunnelledName(const std::string& host, const FileId& arrived);

}  // namespace hostsim::detail
