// Control of the simulated Windows that src/platform/host/ implements the
// seam with. Tests set up drives, registry, windows and a scripted user,
// then run updater code and read back what it did.
//
// Drives: each mapped drive letter is a real folder under a temporary root,
// so tests use Windows paths ("C:\Game\SETUP.INI") and real file bytes and
// times. Path components are matched without regard to case, as Windows
// does. Relative paths resolve against the simulated current folder.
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
// Maps a drive letter to a new empty folder; returns that host folder.
std::string mapDrive(char letter, uint32_t driveType = kDriveFixed);
// Optical drive whose disc is a host folder; empty folder path: no disc.
void insertDisc(char letter, const std::string& hostFolder);
// Host path of a Windows path (which need not exist yet).
std::string hostPath(const std::string& windowsPath);

// Free space reported for a drive (default: 1 TiB, total 2 TiB).
void setFreeSpace(char letter, uint64_t freeToCaller);
// Whether GetDiskFreeSpaceExA exists (default yes); without it the cluster
// query answers with 4096-byte clusters (free space rounded down).
void setExtendedFreeSpaceQuery(bool available);
// Makes both free-space queries fail for the drive.
void failFreeSpaceQuery(char letter, bool fail);

void setTempFolder(const std::string& windowsPath);  // what getTempFolder answers; "" fails
void setCurrentFolder(const std::string& windowsPath);
void setProcessId(uint32_t id);

// ---- faults ---------------------------------------------------------------
enum class Fault { Create, Write, ShortWrite, SetTime, Rename, Open, Read, Remove, MakeDirectory };
// The next `count` operations of that kind whose path contains pathPart
// (empty: any path) fail.
void injectFault(Fault fault, const std::string& pathPart = "", int count = 1);

// ---- registry (HKEY_CURRENT_USER) ----------------------------------------------
void putRegistryString(const std::string& key, const std::string& name, const std::string& value);
void putRegistryDword(const std::string& key, const std::string& name, uint32_t value);
void putRegistryBytes(const std::string& key, const std::string& name, const std::vector<uint8_t>& bytes);
void createRegistryKey(const std::string& key);

// ---- top-level windows ----------------------------------------------------------
plat::Window addWindow(const std::string& className, const std::string& title);
void removeWindow(plat::Window window);
// Windows brought to the front, in order.
const std::vector<plat::Window>& broughtToFront();

// ---- the scripted user ------------------------------------------------------------
// Every message box, every dialog and every shell copy consumes the next step
// of the script. A prompt that does not match the step (or comes when the
// script is empty) is recorded in scriptErrors() and answered with Cancel.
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

// Dialog steps, delivered in order to the open modal dialog as WM_COMMAND.
void pressButton(int id);                        // command id, notification 0
void sendCommand(uintptr_t wParam);              // any wParam (notification in the high word)
void runStep(std::function<void()> action);      // a test action between presses

// Shell copy outcomes (default: copy for real, result 0).
enum class CopyOutcome { Copy, Fail, Cancel };
void setNextShellCopy(CopyOutcome outcome);

const std::vector<std::string>& scriptErrors();
bool scriptFinished();  // every step consumed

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
