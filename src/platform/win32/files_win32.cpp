// File system services of the seam: attributes, file handles, times, moves,
// deletion and folders.
#include <windows.h>

#include <new>
#include <string>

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

// An existing file or folder opened for `access` alone (its attributes, its
// times, or nothing at all), sharing everything, so that no other handle
// stands in the way. FILE_FLAG_BACKUP_SEMANTICS in `flags` lets it name a
// folder.
HANDLE openShared(const char* path, DWORD access, DWORD flags) {
  return CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     flags, nullptr);
}

// Offset of the last component of a path: just after its last '\' or '/'
// (a double-byte character's trail byte is no separator); 0 when none.
size_t lastComponentAt(const char* path) {
  size_t last = 0;
  for (size_t at = 0; path[at] != '\0';) {
    const auto byte = static_cast<uint8_t>(path[at]);
    if (isLeadByte(byte) && path[at + 1] != '\0') {
      at += 2;
      continue;
    }
    ++at;
    if (byte == '\\' || byte == '/') last = at;
  }
  return last;
}

// The name an open handle resolved to ("\\?\C:\Game\a.dat"), every link
// on the way followed.
bool resolvedNameOf(HANDLE handle, std::string& name) {
  char buffer[MAX_PATH * 4];
  const DWORD length = GetFinalPathNameByHandleA(handle, buffer, sizeof buffer, FILE_NAME_NORMALIZED);
  if (length == 0 || length >= sizeof buffer) return false;
  name.assign(buffer, length);
  return true;
}

// The name `path` would resolve to if its last component were no link: the
// resolved name of the folder that holds it, joined with the name that
// folder lists for it.
bool unlinkedNameOf(const char* path, std::string& name) {
  char full[MAX_PATH * 4];
  const DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full) return false;
  const size_t component = lastComponentAt(full);
  if (component == 0 || full[component] == '\0') return false;
  WIN32_FIND_DATAA listed;
  HANDLE search = FindFirstFileA(full, &listed);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  // The folder without its closing separator, except for a drive's root.
  std::string folder(full, component);
  if (folder.size() > 3) folder.pop_back();
  HANDLE parent = openShared(folder.c_str(), 0, FILE_FLAG_BACKUP_SEMANTICS);
  if (parent == INVALID_HANDLE_VALUE) return false;
  const bool resolved = resolvedNameOf(parent, name);
  CloseHandle(parent);
  if (!resolved) return false;
  if (name.empty() || name.back() != '\\') name += '\\';
  name += listed.cFileName;
  return true;
}

// Whether a handle opened for `path` with FILE_FLAG_OPEN_REPARSE_POINT is a
// link: its own attributes say so (Windows opens the link itself), or it
// resolved to another name than the one the folder lists (Wine follows its
// links regardless and reports a link to a file as a plain file). A handle
// that cannot be examined counts as a link.
bool isLinkHandle(HANDLE handle, const char* path) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information)) return true;
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return true;
  std::string resolved;
  std::string unlinked;
  if (!resolvedNameOf(handle, resolved) || !unlinkedNameOf(path, unlinked)) return true;
  return lstrcmpiA(resolved.c_str(), unlinked.c_str()) != 0;
}

// Whether the last character is '\' or '/' (a double-byte character ending
// in byte 0x5C is none): the last component is then empty.
bool endsInSeparator(const char* path) {
  const size_t component = lastComponentAt(path);
  return component != 0 && path[component] == '\0';
}

}  // namespace

uint32_t getFileAttributes(const char* path) { return GetFileAttributesA(path); }

int isReparsePoint(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return 1;
  HANDLE handle = openShared(path, FILE_READ_ATTRIBUTES, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return 1;
  const bool link = isLinkHandle(handle, path);
  CloseHandle(handle);
  return link ? 1 : 0;
}

int setFileAttributes(const char* path, uint32_t attributes) {
  return SetFileAttributesA(path, attributes) ? 1 : 0;
}

File openFileForRead(const char* path) {
  HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  if (isLinkHandle(handle, path)) {
    CloseHandle(handle);
    return nullptr;
  }
  return fromHandle(handle);
}

File createFileForWrite(const char* path) {
  return fromHandle(
      CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Without FILE_FLAG_OPEN_REPARSE_POINT, CREATE_NEW at a link to a missing
// file would create that file wherever the link points.
File createNewFileForWrite(const char* path) {
  return fromHandle(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

File createNewFileSharedForRead(const char* path) {
  return fromHandle(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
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
  const File file = fromHandle(openShared(path, FILE_WRITE_ATTRIBUTES, FILE_ATTRIBUTE_NORMAL));
  if (file == nullptr) return 0;
  const int ok = setFileTimes(file, time);
  closeFile(file);
  return ok;
}

int flushFile(File file) { return FlushFileBuffers(toHandle(file)) ? 1 : 0; }

int getFileTimesByPath(const char* path, FileTimeSet* times) {
  const HANDLE handle = openShared(path, FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS);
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
  const HANDLE handle = openShared(path, FILE_WRITE_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS);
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
  made->hasPending = made->handle != INVALID_HANDLE_VALUE;
  // No entry at all (a drive's empty root) is an empty search, not a failure.
  if (!made->hasPending && GetLastError() != ERROR_FILE_NOT_FOUND) {
    delete made;
    return 0;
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
