// The one seam between the updater and the operating system.
//
// Every service the updater takes from Windows is a plain function here,
// named in the updater's own words. Exactly one implementation is linked into
// each program: src/platform/win32/ (thin calls of the real API) or
// src/platform/host/ (a simulated Windows for tests on Linux). Names avoid the
// Win32 macro names (no CreateFile, DeleteFile, MessageBox, ...), so this
// header can sit beside <windows.h>.
//
// Text is code page 932 multibyte, zero-terminated. Paths are Windows paths
// ("C:\Game\SETUP.INI") on both implementations.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// ---- handles -------------------------------------------------------------

// Opaque handles; on win32 they are the HWND / HINSTANCE / HKEY / HANDLE
// values themselves.
struct WindowTag;
using Window = WindowTag*;
struct InstanceTag;
using Instance = InstanceTag*;
struct RegKeyTag;
using RegKey = RegKeyTag*;
struct FileTag;
using File = FileTag*;

// ---- file system -----------------------------------------------------------

inline constexpr uint32_t kInvalidAttributes = 0xFFFFFFFFu;
inline constexpr uint32_t kAttrReadOnly = 0x01;
inline constexpr uint32_t kAttrDirectory = 0x10;
inline constexpr uint32_t kAttrNormal = 0x80;
// A symbolic link or a junction (FILE_ATTRIBUTE_REPARSE_POINT).
inline constexpr uint32_t kAttrReparsePoint = 0x400;

// GetFileAttributesA: the attribute bits, or kInvalidAttributes when the path
// does not exist or cannot be queried. A link at the path reports its own
// attributes (kAttrReparsePoint), not those of what it points to.
uint32_t getFileAttributes(const char* path);
// 1 when the path itself, its last component, is a link: a symbolic link or
// a junction. Links in the folders above it are followed as usual. Also 1
// for a link that the file system reports as a plain file but that resolves
// to another name (Wine shows its links to files so), and for an existing
// path that cannot be examined. 0 when it is no link or does not exist.
int isReparsePoint(const char* path);
// SetFileAttributesA. 1 on success.
int setFileAttributes(const char* path, uint32_t attributes);

// Windows file time: 100-nanosecond ticks since 1601-01-01 UTC.
using FileTime = uint64_t;

// Opens an existing file for reading, shared for reading (GENERIC_READ,
// FILE_SHARE_READ, OPEN_EXISTING). A link at the path is never followed
// (FILE_FLAG_OPEN_REPARSE_POINT): the open fails, so nothing is read through
// it. Null on failure.
File openFileForRead(const char* path);
// Creates or truncates a file for writing, no sharing, normal attributes
// (GENERIC_WRITE, CREATE_ALWAYS). Null on failure.
File createFileForWrite(const char* path);
// Creates a new file for writing; fails when the path exists (CREATE_NEW),
// a link included, which is never followed (FILE_FLAG_OPEN_REPARSE_POINT).
File createNewFileForWrite(const char* path);
// Creates a new file for writing that other handles may read but neither
// write, rename nor delete while this one is open (GENERIC_WRITE,
// FILE_SHARE_READ, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT). Fails when the
// path exists in any form: a file, a folder, a link (never followed). The
// profile reader can read the file while the handle is held.
File createNewFileSharedForRead(const char* path);
void closeFile(File file);
// GetFileSize of an open file. 1 on success.
int getFileSize(File file, uint64_t* size);
// One ReadFile of up to `size` bytes; `done` receives the count. 1 on success.
int readFileBytes(File file, void* buffer, uint32_t size, uint32_t* done);
// One WriteFile; `done` receives the count. 1 on success.
int writeFileBytes(File file, const void* data, uint32_t size, uint32_t* done);
// GetFileTime: the last-write time. 1 on success.
int getLastWriteTime(File file, FileTime* lastWrite);
// SetFileTime: creation, last-access and last-write all set to `time`.
int setFileTimes(File file, FileTime time);
// Sets creation, last-access and last-write time of an existing file by its
// path (opened for FILE_WRITE_ATTRIBUTES only, so sharing does not stand in
// the way). A file moved over a recently replaced name may take over the old
// file's creation time (file-system tunnelling); this sets it again.
int setFileTimesByPath(const char* path, FileTime time);
// FlushFileBuffers: the file's bytes and size reach the disk before the
// call returns. 1 on success.
int flushFile(File file);
// The three times of an existing file or folder by its path.
struct FileTimeSet {
  FileTime creation;
  FileTime lastAccess;
  FileTime lastWrite;
};
// GetFileTime through a handle opened for FILE_READ_ATTRIBUTES only (any
// sharing). 1 on success.
int getFileTimesByPath(const char* path, FileTimeSet* times);
// SetFileTime of each of the three times, through a handle opened for
// FILE_WRITE_ATTRIBUTES only; a time of 0 leaves that one as it is. 1 on
// success.
int setFileTimeSetByPath(const char* path, const FileTimeSet& times);
// MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH):
// replaces `to` in one step, on the disk when the call returns.
int replaceFileWith(const char* from, const char* to);
// MoveFileExA(from, to, MOVEFILE_WRITE_THROUGH): renames a file within its
// volume; fails when `to` exists. On the disk when the call returns.
int moveFile(const char* from, const char* to);
// DeleteFileA. 1 on success.
int removeFile(const char* path);
// CreateDirectoryA without security attributes. 1 on success.
int makeDirectory(const char* path);
// RemoveDirectoryA: removes an empty folder. 1 on success.
int removeFolder(const char* path);

// The entries of one folder (FindFirstFileA on "<folder>\*", FindNextFileA,
// FindClose), "." and ".." left out, in the order the system gives them.
struct FolderSearchTag;
using FolderSearch = FolderSearchTag*;
struct FolderEntry {
  char name[260];
  uint32_t attributes;
};
// 1 with a search to read (which may hold no entry); 0 when the folder
// cannot be read (missing, not a folder, a path too long).
int openFolderSearch(const char* folder, FolderSearch* search);
// 1 with the next entry; 0 at the end.
int nextFolderEntry(FolderSearch search, FolderEntry* entry);
void closeFolderSearch(FolderSearch search);

// SetErrorMode with SEM_FAILCRITICALERRORS added: a probe of an empty
// optical or removable drive fails instead of showing a system prompt.
void suppressCriticalErrorBoxes();

// GetTempPathA into `buffer` of `size` bytes; the length, 0 on failure.
uint32_t getTempFolder(char* buffer, uint32_t size);
// GetCurrentProcessId, used to make per-process file names unique.
uint32_t getProcessId();

// GetDiskFreeSpaceExA, when the system has it. `available` is 0 when the
// extended query is not there (then nothing is written).
struct FreeSpaceQuery {
  int available;
  int ok;
  uint64_t freeToCaller;
  uint64_t totalBytes;
  uint64_t totalFree;
};
FreeSpaceQuery queryDiskFreeSpaceEx(const char* root);
// GetDiskFreeSpaceA: the cluster geometry. 1 on success.
int queryDiskFreeSpaceClusters(const char* root, uint32_t* sectorsPerCluster, uint32_t* bytesPerSector,
                               uint32_t* freeClusters, uint32_t* totalClusters);

inline constexpr uint32_t kDriveCdrom = 5;
// GetDriveTypeA for a root such as "D:\" (the backslash is required by the
// API; callers pass the drive text, the seam adds it).
uint32_t getDriveType(const char* driveText);

// ---- digests ------------------------------------------------------------------

inline constexpr size_t kSha256Size = 32;
// The SHA-256 digest of `size` bytes (Windows: the CNG provider through
// BCryptHash calls; elsewhere: Nettle). 1 on success, 0 when the provider
// cannot be opened.
int computeSha256(const void* data, size_t size, uint8_t (&digest)[kSha256Size]);

// ---- text ------------------------------------------------------------------

// lstrcmpiA: 0 when the two strings are equal without regard to case.
int compareNoCase(const char* a, const char* b);

// WideCharToMultiByte with code page 932 for one UTF-16 unit: its one or two
// bytes go to `out` and their count is returned. A unit that the code page
// has no form for becomes the platform's best-fit character (é becomes e) or
// '?'; a surrogate, paired or not, always becomes '?'. `exact`, when given,
// is set to 1 when the unit has a form of its own, else to 0.
uint32_t narrowUnicodeUnit(uint16_t unit, char (&out)[2], int* exact);

// ---- profile files and registry ---------------------------------------------

// GetPrivateProfileStringA(section, key, defaultValue, buffer, size, path).
uint32_t readProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                           uint32_t size, const char* path);

inline constexpr uint32_t kKeyRead = 0x20019;
// RegOpenKeyExA under HKEY_CURRENT_USER. 0 (ERROR_SUCCESS) on success.
long openUserRegistryKey(const char* subKey, uint32_t access, RegKey* key);
// RegQueryValueExA with a null type request; `size` in: capacity, out: bytes
// stored. 0 on success.
long queryRegistryValue(RegKey key, const char* name, void* data, uint32_t* size);
long closeRegistryKey(RegKey key);

// ---- resources and process ----------------------------------------------------

// The embedded package: resource of type name "UPDATE", id 102, in the
// program's own module; found, sized, loaded and locked. 1 with the bytes and
// their size; 0 when there is none (or it is empty, or cannot be locked).
int findPackageResource(Instance instance, const uint8_t** bytes, uint32_t* size);
// The package's digest record beside it: resource of type name "UPDATE", id
// 103, in the program's own module. 0 when the program has none. 1 when it
// has one, with its bytes and size; an empty one, or one that cannot be
// loaded or locked, gives null bytes and size 0 (a record the caller then
// refuses as malformed, never one it skips).
int findDigestResource(Instance instance, const uint8_t** bytes, uint32_t* size);

// CoInitialize(nullptr); the result is not needed.
void initializeCom();

// ---- user interface ---------------------------------------------------------------

inline constexpr uint32_t kMbOk = 0x0;
inline constexpr uint32_t kMbOkCancel = 0x1;
inline constexpr uint32_t kMbIconError = 0x10;
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// MessageBoxA. Returns the button pressed (kIdOk, kIdCancel, ...).
// The box, like the dialog of runModalDialog, takes only input made while it
// is open: key strokes and clicks made before it opened, and the repeats of
// a held Enter, Escape, Space or F4, are dropped.
int showMessageBox(Window owner, const char* text, const char* caption, uint32_t type);

// FindWindowA(className, title). The dialog class is the atom "#32770".
Window findTopLevelWindow(const char* className, const char* title);
inline constexpr const char* kDialogClass = "#32770";
// ShowWindow(window, SW_SHOW) then SetForegroundWindow(window).
void bringWindowToFront(Window window);

// Dialog messages the wizard handles.
inline constexpr uint32_t kMsgClose = 0x0010;  // the close box, Alt+F4, the system menu's Close
inline constexpr uint32_t kMsgSetCursor = 0x0020;
inline constexpr uint32_t kMsgInitDialog = 0x0110;
inline constexpr uint32_t kMsgCommand = 0x0111;

using DialogProc = intptr_t (*)(Window window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// DialogBoxParamA(instance, MAKEINTRESOURCE(templateId), owner, proc, param).
// Returns the value given to endDialog, or -1 when the dialog cannot be made.
intptr_t runModalDialog(Instance instance, int templateId, Window owner, DialogProc proc, intptr_t param);
// EndDialog(window, result).
void endDialog(Window window, intptr_t result);

// Controls of a dialog, by id.
void setControlText(Window dialog, int id, const char* text);   // SetDlgItemTextA
void enableControl(Window dialog, int id, int enable);          // EnableWindow(GetDlgItem)
void showControl(Window dialog, int id, int show);              // ShowWindow(GetDlgItem, SW_SHOW/SW_HIDE)
// Moves the keyboard focus to the control the dialog manager's way
// (WM_NEXTDLGCTL): a push button that gets the focus also becomes the default
// button, so Enter presses it. A disabled or missing control gets nothing.
void focusControl(Window dialog, int id);
int isControlEnabled(Window dialog, int id);                    // IsWindowEnabled(GetDlgItem)
int isControlFocused(Window dialog, int id);                    // GetFocus() == GetDlgItem
void checkRadioButton(Window dialog, int first, int last, int checked);  // CheckRadioButton
void setWindowTitle(Window window, const char* text);           // SetWindowTextA

// Time of input, in milliseconds of GetTickCount (wrapping after 49.7 days).
// getInputTime (GetMessageTime) is when the message being handled was made:
// for a click or a key, the moment the user made it, even when it waited in
// the queue while the program was busy; for a posted message, when it was
// posted.
uint32_t getInputTime();
uint32_t getTickCount();
// GetDoubleClickTime: the longest gap between the two clicks of a double-click.
uint32_t getDoubleClickTime();

enum class CursorShape { Arrow, Wait };
// SetCursor(LoadCursorA(nullptr, IDC_ARROW / IDC_WAIT)).
void setCursorShape(CursorShape shape);

// SHFileOperationA with FO_COPY; `from` and `to` are lists of one path ended
// by two zero bytes. Returns the call's result (0 on success) and sets
// `anyAborted` from fAnyOperationsAborted.
inline constexpr uint16_t kFofNoConfirmation = 0x0010;
inline constexpr uint16_t kFofNoConfirmMkdir = 0x0200;
inline constexpr uint16_t kFofNoErrorUi = 0x0400;
int shellCopy(Window owner, const char* from, const char* to, uint16_t flags, int* anyAborted);

}  // namespace plat
