// File system services of the seam: attributes, file handles, times, moves,
// deletion and folders.
#include <windows.h>

#include <new>

#include "platform/code_page.h"
#include "platform/platform.h"
#include "platform/win32/win32_handles.h"

namespace plat {

using win32::fromHandle;
using win32::toHandle;

namespace {

FILETIME toFiletime(FileTime time) {
  FILETIME result;
  result.dwLowDateTime = static_cast<DWORD>(time & 0xFFFFFFFFu);
  result.dwHighDateTime = static_cast<DWORD>(time >> 32);
  return result;
}

FileTime fromFiletime(const FILETIME& time) {
  return (static_cast<FileTime>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Whether the last character is '\' or '/' (a double-byte character ending
// in byte 0x5C is none).
bool endsInSeparator(const char* path) {
  bool separator = false;
  for (size_t at = 0; path[at] != '\0';) {
    const bool lead = isLeadByte(static_cast<uint8_t>(path[at])) && path[at + 1] != '\0';
    separator = !lead && (path[at] == '\\' || path[at] == '/');
    at += lead ? 2 : 1;
  }
  return separator;
}

}  // namespace

uint32_t getFileAttributes(const char* path) { return GetFileAttributesA(path); }

int setFileAttributes(const char* path, uint32_t attributes) {
  return SetFileAttributesA(path, attributes) ? 1 : 0;
}

File openFileForRead(const char* path) {
  return fromHandle(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
}

File createFileForWrite(const char* path) {
  return fromHandle(
      CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

File createNewFileForWrite(const char* path) {
  return fromHandle(
      CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
}

void closeFile(File file) {
  if (file != nullptr) CloseHandle(toHandle(file));
}

int getFileSize(File file, uint64_t* size) {
  LARGE_INTEGER value;
  if (!GetFileSizeEx(toHandle(file), &value)) return 0;
  *size = static_cast<uint64_t>(value.QuadPart);
  return 1;
}

int readFileBytes(File file, void* buffer, uint32_t size, uint32_t* done) {
  DWORD count = 0;
  BOOL ok = ReadFile(toHandle(file), buffer, size, &count, nullptr);
  *done = count;
  return ok ? 1 : 0;
}

int writeFileBytes(File file, const void* data, uint32_t size, uint32_t* done) {
  DWORD count = 0;
  BOOL ok = WriteFile(toHandle(file), data, size, &count, nullptr);
  *done = count;
  return ok ? 1 : 0;
}

int getLastWriteTime(File file, FileTime* lastWrite) {
  FILETIME written;
  if (!GetFileTime(toHandle(file), nullptr, nullptr, &written)) return 0;
  *lastWrite = fromFiletime(written);
  return 1;
}

int setFileTimes(File file, FileTime time) {
  FILETIME value = toFiletime(time);
  return SetFileTime(toHandle(file), &value, &value, &value) ? 1 : 0;
}

int setFileTimesByPath(const char* path, FileTime time) {
  const File file = fromHandle(CreateFileA(path, FILE_WRITE_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file == nullptr) return 0;
  const int ok = setFileTimes(file, time);
  closeFile(file);
  return ok;
}

int flushFile(File file) { return FlushFileBuffers(toHandle(file)) ? 1 : 0; }

int getFileTimesByPath(const char* path, FileTimeSet* times) {
  // FILE_FLAG_BACKUP_SEMANTICS lets the handle name a folder too.
  const HANDLE handle = CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  FILETIME creation, lastAccess, lastWrite;
  const BOOL ok = GetFileTime(handle, &creation, &lastAccess, &lastWrite);
  CloseHandle(handle);
  if (!ok) return 0;
  times->creation = fromFiletime(creation);
  times->lastAccess = fromFiletime(lastAccess);
  times->lastWrite = fromFiletime(lastWrite);
  return 1;
}

int setFileTimeSetByPath(const char* path, const FileTimeSet& times) {
  const HANDLE handle = CreateFileA(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  FILETIME creation = toFiletime(times.creation);
  FILETIME lastAccess = toFiletime(times.lastAccess);
  FILETIME lastWrite = toFiletime(times.lastWrite);
  const BOOL ok = SetFileTime(handle, &creation, &lastAccess, &lastWrite);
  CloseHandle(handle);
  return ok ? 1 : 0;
}

int replaceFileWith(const char* from, const char* to) {
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 1 : 0;
}

int moveFile(const char* from, const char* to) { return MoveFileExA(from, to, MOVEFILE_WRITE_THROUGH) ? 1 : 0; }

int removeFile(const char* path) { return DeleteFileA(path) ? 1 : 0; }

int makeDirectory(const char* path) { return CreateDirectoryA(path, nullptr) ? 1 : 0; }

int removeFolder(const char* path) { return RemoveDirectoryA(path) ? 1 : 0; }

// A folder search: the system's handle and the entry it has found but not
// yet handed out (FindFirstFileA finds the first one at once).
struct FolderSearchTag {
  HANDLE handle = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAA pending{};
  bool hasPending = false;
};

int openFolderSearch(const char* folder, FolderSearch* search) {
  char pattern[MAX_PATH];
  const size_t length = lstrlenA(folder);
  if (length == 0 || length + 3 > sizeof pattern) return 0;
  lstrcpyA(pattern, folder);
  lstrcatA(pattern, endsInSeparator(folder) ? "*" : "\\*");
  auto* made = new (std::nothrow) FolderSearchTag;
  if (made == nullptr) return 0;
  made->handle = FindFirstFileA(pattern, &made->pending);
  if (made->handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    delete made;
    // No entry at all (a drive's empty root): an empty search, not a failure.
    if (error != ERROR_FILE_NOT_FOUND) return 0;
    made = new (std::nothrow) FolderSearchTag;
    if (made == nullptr) return 0;
  } else {
    made->hasPending = true;
  }
  *search = made;
  return 1;
}

int nextFolderEntry(FolderSearch search, FolderEntry* entry) {
  for (;;) {
    if (!search->hasPending) {
      if (search->handle == INVALID_HANDLE_VALUE || !FindNextFileA(search->handle, &search->pending)) return 0;
    }
    search->hasPending = false;
    const char* name = search->pending.cFileName;
    if (lstrcmpA(name, ".") == 0 || lstrcmpA(name, "..") == 0) continue;
    lstrcpynA(entry->name, name, sizeof entry->name);
    entry->attributes = search->pending.dwFileAttributes;
    return 1;
  }
}

void closeFolderSearch(FolderSearch search) {
  if (search == nullptr) return;
  if (search->handle != INVALID_HANDLE_VALUE) FindClose(search->handle);
  delete search;
}

}  // namespace plat
