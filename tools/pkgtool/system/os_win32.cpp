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

bool fromWide(UINT codePage, std::wstring_view wide, std::string& text) {
  text.clear();
  if (wide.empty()) return true;
  // Best-fit replacements ("a" for "a with accent") would change a name
  // silently; with them switched off an unmappable character sets usedDefault.
  const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* usedDefaultOut = codePage == CP_UTF8 ? nullptr : &usedDefault;
  const int length = WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, usedDefaultOut);
  if (length <= 0 || usedDefault) return false;
  text.resize(static_cast<size_t>(length));
  return WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr,
                             usedDefaultOut) == length &&
         !usedDefault;
}

std::string describeError(const char* what, const std::filesystem::path& path) {
  return std::string(what) + " " + pathText(path) + ": Windows error " + std::to_string(GetLastError());
}

std::atomic<unsigned> temporaryCounter{0};

std::filesystem::path temporaryPathBeside(const std::filesystem::path& path) {
  const std::wstring name = L".pkgtool-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(temporaryCounter++) + L".tmp";
  return path.parent_path() / name;
}

FILETIME toFiletime(FileTicks ticks) {
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return time;
}

bool writeAll(HANDLE file, std::span<const uint8_t> bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - written, 1u << 30));
    DWORD done = 0;
    if (!WriteFile(file, bytes.data() + written, chunk, &done, nullptr) || done == 0) return false;
    written += done;
  }
  return true;
}

}  // namespace

bool convertUtf8ToCp932(std::string_view utf8, std::string& cp932) {
  std::wstring wide;
  return toWide(CP_UTF8, utf8, wide) && fromWide(932, wide, cp932);
}

bool convertCp932ToUtf8(std::string_view cp932, std::string& utf8) {
  std::wstring wide;
  return toWide(932, cp932, wide) && fromWide(CP_UTF8, wide, utf8);
}

bool convertCp932ToUtf16(std::string_view cp932, std::u16string& utf16) {
  std::wstring wide;
  if (!toWide(932, cp932, wide)) return false;
  utf16.assign(wide.begin(), wide.end());
  return true;
}

std::vector<std::string> commandLineArguments(int, char**) {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) {
    std::string utf8;
    fromWide(CP_UTF8, wide[i], utf8);
    arguments.push_back(utf8);
  }
  LocalFree(wide);
  return arguments;
}

void prepareConsole() { SetConsoleOutputCP(CP_UTF8); }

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

int writeFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes, const FileTicks* fileTime,
                        std::string& error) {
  const std::filesystem::path temporary = temporaryPathBeside(path);
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = describeError("cannot create", temporary);
    return 0;
  }
  bool ok = writeAll(file, bytes);
  if (!ok) error = describeError("cannot write", temporary);
  if (ok && fileTime != nullptr) {
    const FILETIME time = toFiletime(*fileTime);
    ok = SetFileTime(file, &time, &time, &time) != 0;
    if (!ok) error = describeError("cannot set the time of", temporary);
  }
  if (ok && !FlushFileBuffers(file)) {
    ok = false;
    error = describeError("cannot flush", temporary);
  }
  if (!CloseHandle(file) && ok) {
    ok = false;
    error = describeError("cannot close", temporary);
  }
  if (ok && !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    error = describeError("cannot replace", path);
  }
  if (!ok) DeleteFileW(temporary.c_str());
  return ok ? 1 : 0;
}
