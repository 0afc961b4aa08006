// The whole-file writer. A file is never rewritten in place: the bytes go to
// a new temporary file in the target's folder, which then replaces the
// target in one step. Any failure removes the temporary file, so the old
// file is either replaced whole or left exactly as it was.
#include <cstdio>
#include <cstring>

#include "core/text.h"
#include "package/package_reader.h"

// Offset just after the last folder separator ('\', '/', or the colon of a
// drive letter), skipping double-byte characters whole; 0 when none.
static size_t folderLength(const char* path) {
  size_t folder = 0;
  for (size_t at = 0; path[at] != '\0';) {
    const char byte = path[at];
    const size_t step = charLength(path + at);
    at += step;
    if (step == 1 && (byte == '\\' || byte == '/' || byte == ':')) folder = at;
  }
  return folder;
}

// A name in the target's folder for attempt `attempt`: "~UPD" with the
// process id and the attempt in hexadecimal. 0 when it does not fit.
static int makeTemporaryPath(char (&temporary)[kPathSize], const char* path, uint32_t attempt) {
  const size_t folder = folderLength(path);
  char name[32];
  std::snprintf(name, sizeof name, "~UPD%X.%X.TMP", static_cast<unsigned>(plat::getProcessId()),
                static_cast<unsigned>(attempt));
  const size_t nameLength = std::strlen(name);
  if (folder + nameLength >= sizeof temporary) return 0;
  std::memcpy(temporary, path, folder);
  std::memcpy(temporary + folder, name, nameLength + 1);
  return 1;
}

// Creates a new temporary file beside path; a name left over from an
// earlier run is skipped, never overwritten.
static plat::File createTemporaryFile(char (&temporary)[kPathSize], const char* path) {
  constexpr uint32_t kAttempts = 64;
  for (uint32_t attempt = 0; attempt < kAttempts; ++attempt) {
    if (!makeTemporaryPath(temporary, path, attempt)) return nullptr;
    if (plat::File file = plat::createNewFileForWrite(temporary)) return file;
    if (plat::getFileAttributes(temporary) == plat::kInvalidAttributes) return nullptr;  // not a name clash
  }
  return nullptr;
}

int writeWholeFile(const char* path, const void* bytes, uint32_t size, const plat::FileTime* fileTime) {
  char temporary[kPathSize];
  plat::File file = createTemporaryFile(temporary, path);
  if (file == nullptr) return 0;
  uint32_t done = 0;
  bool ok = size == 0 || (plat::writeFileBytes(file, bytes, size, &done) && done == size);
  if (ok && fileTime != nullptr) ok = plat::setFileTimes(file, *fileTime) != 0;
  plat::closeFile(file);
  if (ok) ok = plat::replaceFileWith(temporary, path) != 0;
  if (!ok) {
    plat::removeFile(temporary);
    return 0;
  }
  // The handle set all three times; the move may have carried the replaced
  // file's creation time over (tunnelling), so it is set once more. The new
  // bytes are in place by now: a failure here leaves only that one time off.
  if (fileTime != nullptr) plat::setFileTimesByPath(path, *fileTime);
  return 1;
}
