// File system services of the seam: attributes, file handles, times, moves,
// deletion and folders.
#include <windows.h>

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

int replaceFileWith(const char* from, const char* to) {
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) ? 1 : 0;
}

int removeFile(const char* path) { return DeleteFileA(path) ? 1 : 0; }

int makeDirectory(const char* path) { return CreateDirectoryA(path, nullptr) ? 1 : 0; }

}  // namespace plat
