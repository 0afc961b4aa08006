// os_services.h for Windows. The one file of pkgtool that includes
// <windows.h>.
#define NOMINMAX
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>

#include "system/file_io.h"
#include "system/os_services.h"

namespace {

// Decodes text in the given code page to UTF-16 in two calls: the first, with no buffer, returns
// the length needed, and the second fills a buffer of that size. MB_ERR_INVALID_CHARS makes an
// invalid byte sequence fail the call rather than become a replacement character. Empty text
// returns early because a zero-length input makes the call fail.
bool toWide(UINT codePage, std::string_view text, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return true;
  const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
  if (length <= 0) return false;
  wide.resize(static_cast<size_t>(length));
  return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(),
                             length) == length;
}

// Encodes UTF-16 into the code page in the same two steps, sizing the output first and then
// filling it; both calls must agree on the length.
bool fromWide(UINT codePage, std::wstring_view wide, std::string& text) {
  text.clear();
  if (wide.empty()) return true;
  // Best-fit replacements ("a" for "a with accent") would change a name
  // silently; with them switched off an unmappable character sets usedDefault.
  const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  // WideCharToMultiByte requires this pointer to be null for CP_UTF8, so only code page 932 gets
  // the flag. For UTF-8, WC_ERR_INVALID_CHARS instead fails on an unpaired surrogate.
  BOOL* usedDefaultOut = codePage == CP_UTF8 ? nullptr : &usedDefault;
  const int length = WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, usedDefaultOut);
  // A character that fell back to the default fails the whole conversion, so no default character
  // ever stands in a converted name.
  if (length <= 0 || usedDefault) return false;
  text.resize(static_cast<size_t>(length));
  return WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr,
                             usedDefaultOut) == length &&
         !usedDefault;
}

// The system's text for an error code, without its closing line break and
// full stop; the number when the system has no text.
std::string errorText(DWORD code) {
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address here,
  // hence the pointer-to-pointer cast below.
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  // When there is no text for the code, buffer stays null and length is 0, so an empty string is
  // built and the number is used below.
  std::wstring wide(buffer != nullptr ? buffer : L"", length);
  LocalFree(buffer);
  // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
  // is denied", which then reads well after "cannot write x: ".
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ' || wide.back() == L'.')) {
    wide.pop_back();
  }
  std::string text;
  // Falls back to the bare number, e.g. "Windows error 1234", when the trimmed text is empty or
  // cannot be put into UTF-8.
  if (wide.empty() || !fromWide(CP_UTF8, wide, text)) return "Windows error " + std::to_string(code);
  return text;
}

// Reads the thread's last error, so it must be called right after the call that failed.
std::string describeError(const char* what, const std::filesystem::path& path) {
  return std::string(what) + " " + pathText(path) + ": " + errorText(GetLastError());
}

std::string cannotWrite(const std::filesystem::path& path, const std::string& reason) {
  return "cannot write " + pathText(path) + ": " + reason;
}

// Where an output goes and what it replaces.
struct OutputTarget {
  // True when an existing regular file will be replaced; false for a new file.
  bool exists = false;
  // The replaced file's attributes, read back by writeFileAtomically to carry the read-only bit
  // over.
  DWORD attributes = 0;
};

// A new file's folder must exist.
int inspectNewOutput(const std::filesystem::path& path, std::string& error) {
  // A bare name such as "out.pkg" has no parent, so its folder is the current one.
  const std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(L".") : path.parent_path();
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    // A folder that is missing, or missing higher up, gets a plain message; any other failure gets
    // the system's text.
    error = cannotWrite(path, code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND
                                  ? "the folder " + pathText(folder) + " does not exist"
                                  : errorText(code));
    return 0;
  }
  // Refuses a path whose parent is a file, e.g. "a.txt/out.pkg" where a.txt exists.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    error = cannotWrite(path, pathText(folder) + " is not a folder");
    return 0;
  }
  return 1;
}

// What the path is, from a handle opened on it: only a file on a disk (not a
// device such as NUL or CON, not a pipe) that is no folder can be replaced.
int inspectOutput(const std::filesystem::path& path, bool replaceReadOnly, OutputTarget& target, std::string& error) {
  target = OutputTarget{};
  // Asks only for attribute access and allows every share mode, so a file open elsewhere can still
  // be inspected. FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open a folder, which is then
  // reported as a folder below instead of failing to open.
  HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // A missing file, or a missing folder on the way, means the output is a new file, judged by
    // its folder.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return inspectNewOutput(path, error);
    error = cannotWrite(path, errorText(code));
    return 0;
  }
  const DWORD type = GetFileType(handle);
  BY_HANDLE_FILE_INFORMATION information{};
  // GetFileInformationByHandle is called only for disk files. Its error code is taken on the next
  // line, before CloseHandle can change it.
  const bool known = type == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &information);
  const DWORD code = GetLastError();
  CloseHandle(handle);
  // Character devices such as NUL or CON.
  if (type == FILE_TYPE_CHAR) {
    error = cannotWrite(path, "it is a device, not a regular file");
    return 0;
  }
  if (type == FILE_TYPE_PIPE) {
    error = cannotWrite(path, "it is a pipe, not a regular file");
    return 0;
  }
  // Any other type, such as FILE_TYPE_UNKNOWN, is refused as well.
  if (type != FILE_TYPE_DISK) {
    error = cannotWrite(path, "it is not a regular file");
    return 0;
  }
  if (!known) {
    error = cannotWrite(path, errorText(code));
    return 0;
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = cannotWrite(path, "it is a folder");
    return 0;
  }
  // The read-only attribute refuses the path unless replaceReadOnly (--force) is set;
  // writeFileAtomically then clears and restores it around the move.
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 && !replaceReadOnly) {
    error = cannotWrite(path, "it is read-only (--force replaces it)");
    return 0;
  }
  target.exists = true;
  target.attributes = information.dwFileAttributes;
  return 1;
}

// Shared by every thread that writes at once. Together with the process id it gives each temporary
// file of this process its own name, e.g. ".pkgtool-4120-7.tmp".
std::atomic<unsigned> temporaryCounter{0};

// The temporary file lies in the output's folder, so MoveFileExW can rename it in place on the
// same volume.
std::filesystem::path temporaryPathBeside(const std::filesystem::path& path) {
  const std::wstring name = L".pkgtool-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(temporaryCounter++) + L".tmp";
  return path.parent_path() / name;
}

// Splits the 64-bit tick count into the two 32-bit halves that FILETIME keeps. Both count the same
// 100-nanosecond ticks since 1601, so no conversion is needed.
FILETIME toFiletime(FileTicks ticks) {
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return time;
}

bool writeAll(HANDLE file, std::span<const uint8_t> bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    // WriteFile takes a DWORD count, so the bytes are written in pieces of at most 1 GiB (1 <<
    // 30).
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - written, 1u << 30));
    DWORD done = 0;
    // A write that reports 0 bytes fails the loop rather than repeating forever.
    if (!WriteFile(file, bytes.data() + written, chunk, &done, nullptr) || done == 0) return false;
    written += done;
  }
  return true;
}

// ReadFile until `size` bytes are in or the file ends; -1 on an error.
int64_t readFully(HANDLE file, uint8_t* into, size_t size) {
  size_t done = 0;
  while (done < size) {
    // ReadFile also takes a DWORD count, so reads are split the same way.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(file, into + done, chunk, &got, nullptr)) return -1;
    // Reading 0 bytes means end of file; the count so far is returned, which may be less than
    // size.
    if (got == 0) break;
    done += got;
  }
  return static_cast<int64_t>(done);
}

}  // namespace

// Goes through UTF-16, because Windows converts only between a code page and UTF-16.
bool convertUtf8ToCp932(std::string_view utf8, std::string& cp932) {
  std::wstring wide;
  return toWide(CP_UTF8, utf8, wide) && fromWide(932, wide, cp932);
}

bool convertCp932ToUtf8(std::string_view cp932, std::string& utf8) {
  std::wstring wide;
  return toWide(932, cp932, wide) && fromWide(CP_UTF8, wide, utf8);
}

// wchar_t is 16 bits on Windows, so each code unit copies over unchanged.
bool convertCp932ToUtf16(std::string_view cp932, std::u16string& utf16) {
  std::wstring wide;
  if (!toWide(932, cp932, wide)) return false;
  utf16.assign(wide.begin(), wide.end());
  return true;
}

std::vector<std::string> commandLineArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  // argv is not used, because it is in the ANSI code page, while the wide command line keeps every
  // character. Index 0 is the program name, so the loop starts at 1.
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) {
    std::string utf8;
    fromWide(CP_UTF8, wide[i], utf8);
    arguments.push_back(utf8);
  }
  // Frees the single block that CommandLineToArgvW allocated for all the strings.
  LocalFree(wide);
  return arguments;
}

// Makes the console show UTF-8 bytes written to it as characters.
void prepareConsole() { SetConsoleOutputCP(CP_UTF8); }

void returnLargeBlocksWhenFreed() {}

// GetConsoleMode succeeds only on a console handle, so a stderr redirected to a file or a pipe
// counts as no terminal.
bool isStderrTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

int readLastWriteTime(const std::filesystem::path& path, FileTicks* ticks, std::string& error) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    error = describeError("cannot read the time of", path);
    return 0;
  }
  *ticks = uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32 | data.ftLastWriteTime.dwLowDateTime;
  return 1;
}

int checkOutputPath(const std::filesystem::path& path, bool replaceReadOnly, std::string& error) {
  OutputTarget target;
  return inspectOutput(path, replaceReadOnly, target, error);
}

int writeFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes, const FileTicks* fileTime,
                        std::string& error, bool replaceReadOnly) {
  OutputTarget target;
  if (!inspectOutput(path, replaceReadOnly, target, error)) return 0;
  // The temporary name is built beside the path as given.
  const std::filesystem::path temporary = temporaryPathBeside(path);
  // CREATE_NEW fails if a file of that name already exists, and share mode 0 keeps other processes
  // from opening the file while it is written.
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = cannotWrite(path, errorText(GetLastError()));
    return 0;
  }
  bool ok = writeAll(file, bytes);
  if (ok && fileTime != nullptr) {
    const FILETIME time = toFiletime(*fileTime);
    // Creation, last-access and last-write times all get the entry's time.
    ok = SetFileTime(file, &time, &time, &time) != 0;
  }
  // The data is flushed to disk before the move, so the replaced file never turns out empty or
  // partly written after the rename.
  if (ok && !FlushFileBuffers(file)) ok = false;
  // The reason is taken now, from the call that failed, before CloseHandle changes the last error.
  if (!ok) error = cannotWrite(path, errorText(GetLastError()));
  // A failed close is reported only if nothing failed before, which keeps the first reason.
  if (!CloseHandle(file) && ok) {
    ok = false;
    error = cannotWrite(path, errorText(GetLastError()));
  }
  // The path may have changed while the file was written: look again.
  OutputTarget again;
  // After this second look, again.attributes holds the current file's attributes; for a new file
  // they are 0.
  if (ok && !inspectOutput(path, replaceReadOnly, again, error)) ok = false;
  // A read-only file cannot be replaced; it loses the attribute for the
  // move and the new file gets it back.
  const bool readOnly = ok && (again.attributes & FILE_ATTRIBUTE_READONLY) != 0;
  // MoveFileExW cannot replace a read-only file, so only that bit is cleared first and the other
  // attributes are kept.
  if (readOnly) SetFileAttributesW(path.c_str(), again.attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  // MOVEFILE_REPLACE_EXISTING puts the new file in place with one rename, and
  // MOVEFILE_WRITE_THROUGH returns only once the move is on disk.
  if (ok && !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    error = cannotWrite(path, errorText(GetLastError()));
  }
  // Runs whether or not the move succeeded: after a move the new file gets the read-only
  // attribute, and after a failure the old file gets it back.
  if (readOnly) {
    const DWORD now = GetFileAttributesW(path.c_str());
    if (now != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(path.c_str(), now | FILE_ATTRIBUTE_READONLY);
  }
  // On any failure the temporary file is removed, leaving the path as it was.
  if (!ok) DeleteFileW(temporary.c_str());
  return ok ? 1 : 0;
}

int readWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string& error,
                  uint64_t maxSize) {
  // Folders are checked by name first, because CreateFileW without FILE_FLAG_BACKUP_SEMANTICS
  // cannot open a folder and would report only that access is denied.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = "cannot read " + pathText(path) + ": it is a folder";
    return 0;
  }
  // Others may keep reading and writing the file meanwhile; a size change is caught by the checks
  // below.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    error = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? "no such file: " + pathText(path)
                                                                         : describeError("cannot read", path);
    return 0;
  }
  LARGE_INTEGER size{};
  int ok = 0;
  // Only disk files are read, which refuses devices such as CON as well as pipes.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    error = "cannot read " + pathText(path) + ": it is not a regular file";
  } else if (!GetFileSizeEx(file, &size)) {
    error = describeError("cannot read", path);
  } else if (static_cast<uint64_t>(size.QuadPart) > maxSize) {
    error = pathText(path) + " is too large (" + std::to_string(size.QuadPart) + " bytes; at most " +
            std::to_string(maxSize) + ")";
  } else {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    uint8_t extra = 0;
    const int64_t got = readFully(file, bytes.data(), bytes.size());
    // One byte more than the size: a file that grew is noticed as well.
    const int64_t more = got < 0 ? 0 : readFully(file, &extra, 1);
    if (got < 0 || more < 0) {
      error = describeError("cannot read", path);
    } else if (static_cast<size_t>(got) != bytes.size() || more != 0) {
      error = pathText(path) + " changed while it was read";
    } else {
      ok = 1;
    }
  }
  // Runs on every path after the open succeeded, so the handle is always closed.
  CloseHandle(file);
  return ok;
}

unsigned processorCount() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  // Counts the set bits of the process affinity mask: a mask of 0b1011 gives 3 processors.
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<unsigned>(__builtin_popcountll(process));
  }
  SYSTEM_INFO information{};
  GetSystemInfo(&information);
  // Falls back to the system's processor count, and to 1 when that count is 0.
  return information.dwNumberOfProcessors > 0 ? information.dwNumberOfProcessors : 1;
}

double monotonicSeconds() {
  LARGE_INTEGER frequency{};
  LARGE_INTEGER now{};
  // Dividing the counter by its frequency gives seconds: for example, 30,000,000 counts at 10 MHz
  // are 3.0 seconds.
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}
