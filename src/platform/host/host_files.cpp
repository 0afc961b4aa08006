// Files of the simulated Windows: attributes, handles with the sharing of the
// real calls, times, replacement, deletion and folders.
//
// Attribute bits are kept in the host file's mode: read-only is a missing
// owner-write bit (enforced here, since tests run as root), archive is the
// owner-execute bit of a regular file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/host/host_world.h"

namespace hostsim::detail {

namespace {

constexpr int64_t kUnixEpochTicks = 116444736000000000LL;  // 1970-01-01 in ticks since 1601
constexpr int64_t kTicksPerSecond = 10000000;
constexpr uint32_t kAttrArchive = 0x20;
constexpr mode_t kArchiveBit = S_IXUSR;

OpenFile* findFile(plat::File file, const char* operation) {
  if (!file) return nullptr;
  auto& files = world().files;
  const auto found = files.find(fromHandle(file));
  if (found == files.end()) {
    recordMisuse(std::string(operation) + ": unknown or closed file handle");
    return nullptr;
  }
  return &found->second;
}

plat::File addHandle(int fd, const char* windowsPath, bool forWrite, bool sharesRead) {
  struct stat info;
  ::fstat(fd, &info);
  const uintptr_t handle = newHandle();
  OpenFile file;
  file.fd = fd;
  file.windowsPath = windowsPath;
  file.id = idOf(info);
  file.forWrite = forWrite;
  file.sharesRead = sharesRead;
  world().files.emplace(handle, file);
  return toHandle<plat::File>(handle);
}

bool isFolder(const struct stat& info) { return S_ISDIR(info.st_mode); }

// Opens a file for writing: `createNew` refuses an existing path (a link
// too, which it never follows); `sharesRead` lets other handles read it.
plat::File openForWrite(const char* path, bool createNew, bool sharesRead = false) {
  if (refuseChange() || takeFault(Fault::Create, path ? path : "")) return nullptr;
  const ResolvedPath resolved = resolvePath(path);
  if (!resolved.ok || resolved.isRoot || resolved.trailingSeparator || isReadOnlyMedia(resolved)) return nullptr;
  struct stat info;
  const bool exists = statPath(resolved.host, &info);
  if (exists) {
    if (createNew || isFolder(info) || isReadOnlyMode(info.st_mode)) return nullptr;
    if (deniesOpen(idOf(info), true)) return nullptr;
  }
  const int fd = ::open(resolved.host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (createNew ? O_EXCL | O_NOFOLLOW : 0), 0644);
  if (fd < 0) return nullptr;
  struct stat opened;
  ::fstat(fd, &opened);
  ::fchmod(fd, (opened.st_mode & 07777) | kArchiveBit);
  if (!exists) {
    world().creationTimes[idOf(opened)] = currentFileTime();
    applyTunnelledName(resolved.host, idOf(opened));
  }
  return addHandle(fd, path, true, sharesRead);
}

bool writeAll(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool applyTimes(int fd, plat::FileTime time) {
  const timespec times[2] = {toTimespec(time), toTimespec(time)};
  return ::futimens(fd, times) == 0;
}

// All three times of the file `info` describes, set through its host path.
bool applyTimesAt(const std::string& host, const struct stat& info, plat::FileTime time) {
  const timespec times[2] = {toTimespec(time), toTimespec(time)};
  if (::utimensat(AT_FDCWD, host.c_str(), times, 0) != 0) return false;
  world().creationTimes[idOf(info)] = time;
  return true;
}

// The attributes of a link as getFileAttributes and a folder search report
// them, even when it leads nowhere: the folder bit when it leads to a
// folder, else the archive bit.
uint32_t linkAttributes(const std::string& host) {
  struct stat info;
  const bool folder = statPath(host, &info) && S_ISDIR(info.st_mode);
  return plat::kAttrReparsePoint | (folder ? plat::kAttrDirectory : kAttrArchive);
}

// The attribute bits of a file or folder (no link) as getFileAttributes
// reports them.
uint32_t attributesOf(const struct stat& info) {
  const bool readOnly = isReadOnlyMode(info.st_mode);
  if (S_ISDIR(info.st_mode)) return plat::kAttrDirectory | (readOnly ? plat::kAttrReadOnly : 0);
  const uint32_t attributes =
      (readOnly ? plat::kAttrReadOnly : 0) | ((info.st_mode & kArchiveBit) ? kAttrArchive : 0u);
  return attributes ? attributes : plat::kAttrNormal;
}

}  // namespace

bool statPath(const std::string& host, struct stat* info) { return ::stat(host.c_str(), info) == 0; }

bool isLinkPath(const std::string& host) {
  struct stat info;
  return ::lstat(host.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

FileId idOf(const struct stat& info) { return FileId{info.st_dev, info.st_ino}; }

bool isReadOnlyMode(mode_t mode) { return (mode & S_IWUSR) == 0; }

bool deniesOpen(const FileId& id, bool forWrite, bool sharesWrite) {
  for (const auto& [handle, file] : world().files) {
    if (file.id != id) continue;
    // No handle shares writing, so a new writer is always kept out. A writer
    // keeps out a reader that does not share writing, and every reader
    // unless it shares reading itself.
    if (forWrite) return true;
    if (file.forWrite && (!sharesWrite || !file.sharesRead)) return true;
  }
  return false;
}

bool deniesDelete(const FileId& id) {
  for (const auto& [handle, file] : world().files) {
    if (file.id == id) return true;  // no handle here shares deletion
  }
  return false;
}

timespec toTimespec(plat::FileTime time) {
  const int64_t sinceEpoch = static_cast<int64_t>(time) - kUnixEpochTicks;
  int64_t seconds = sinceEpoch / kTicksPerSecond;
  int64_t ticks = sinceEpoch % kTicksPerSecond;
  if (ticks < 0) {
    ticks += kTicksPerSecond;
    --seconds;
  }
  timespec result{};
  result.tv_sec = static_cast<time_t>(seconds);
  result.tv_nsec = static_cast<long>(ticks * 100);
  return result;
}

plat::FileTime fromTimespec(const timespec& time) {
  return static_cast<plat::FileTime>(kUnixEpochTicks + static_cast<int64_t>(time.tv_sec) * kTicksPerSecond +
                                     time.tv_nsec / 100);
}

plat::FileTime currentFileTime() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return fromTimespec(now);
}

void closeAllFiles() {
  auto& files = world().files;
  for (const auto& [handle, file] : files) ::close(file.fd);
  files.clear();
}

void rememberRemovedName(const std::string& host, const FileId& removed) {
  World& w = world();
  const auto creation = w.creationTimes.find(removed);
  if (creation == w.creationTimes.end()) return;
  w.tunnelledNames[foldCase(host)] = TunnelledName{creation->second, currentFileTime()};
}

void applyTunnelledName(const std::string& host, const FileId& arrived) {
  World& w = world();
  const auto found = w.tunnelledNames.find(foldCase(host));
  if (found == w.tunnelledNames.end()) return;
  if (currentFileTime() - found->second.removedAt < kTunnelTicks) w.creationTimes[arrived] = found->second.creation;
  w.tunnelledNames.erase(found);
}

}  // namespace hostsim::detail

namespace plat {

using namespace hostsim::detail;
using hostsim::Fault;

uint32_t getFileAttributes(const char* path) {
  const ResolvedPath resolved = resolvePath(path);
  struct stat info;
  if (resolved.ok && isLinkPath(resolved.host)) return linkAttributes(resolved.host);
  if (!resolved.ok || !statPath(resolved.host, &info)) return kInvalidAttributes;
  if (!S_ISDIR(info.st_mode) && resolved.trailingSeparator) return kInvalidAttributes;
  return attributesOf(info);
}

int isReparsePoint(const char* path) {
  const ResolvedPath resolved = resolvePath(path);
  return resolved.ok && isLinkPath(resolved.host) ? 1 : 0;
}

int setFileAttributes(const char* path, uint32_t attributes) {
  if (refuseChange()) return 0;
  const ResolvedPath resolved = resolvePath(path);
  struct stat info;
  if (!resolved.ok || isReadOnlyMedia(resolved) || !statPath(resolved.host, &info)) return 0;
  if (!S_ISDIR(info.st_mode) && resolved.trailingSeparator) return 0;
  mode_t mode = info.st_mode & 07777;
  if (attributes & kAttrReadOnly) {
    mode &= ~mode_t{0222};
  } else {
    mode |= S_IWUSR;
  }
  if (!S_ISDIR(info.st_mode)) {
    mode = (attributes & kAttrArchive) ? (mode | kArchiveBit) : (mode & ~kArchiveBit);
  }
  return ::chmod(resolved.host.c_str(), mode) == 0 ? 1 : 0;
}

File openFileForRead(const char* path) {
  if (takeFault(Fault::Open, path ? path : "")) return nullptr;
  const ResolvedPath resolved = resolvePath(path);
  struct stat info;
  if (!resolved.ok || resolved.trailingSeparator || !statPath(resolved.host, &info)) return nullptr;
  if (!S_ISREG(info.st_mode) || deniesOpen(idOf(info), false)) return nullptr;
  // Never through a link at the path itself.
  const int fd = ::open(resolved.host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return nullptr;
  return addHandle(fd, path, false, true);
}

File createFileForWrite(const char* path) { return openForWrite(path, false); }

File createNewFileForWrite(const char* path) { return openForWrite(path, true); }

File createNewFileSharedForRead(const char* path) { return openForWrite(path, true, true); }

void closeFile(File file) {
  OpenFile* open = findFile(file, "closeFile");
  if (!open) return;
  ::close(open->fd);
  world().files.erase(fromHandle(file));
}

int getFileSize(File file, uint64_t* size) {
  OpenFile* open = findFile(file, "getFileSize");
  struct stat info;
  if (!open || !size || ::fstat(open->fd, &info) != 0) return 0;
  *size = static_cast<uint64_t>(info.st_size);
  return 1;
}

int readFileBytes(File file, void* buffer, uint32_t size, uint32_t* done) {
  if (done) *done = 0;
  OpenFile* open = findFile(file, "readFileBytes");
  if (!open || open->forWrite) return 0;
  if (takeFault(Fault::Read, open->windowsPath)) return 0;
  auto* bytes = static_cast<uint8_t*>(buffer);
  uint32_t total = 0;
  while (total < size) {
    const ssize_t got = ::read(open->fd, bytes + total, size - total);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return 0;
    if (got == 0) break;
    total += static_cast<uint32_t>(got);
  }
  if (done) *done = total;
  return 1;
}

int writeFileBytes(File file, const void* data, uint32_t size, uint32_t* done) {
  if (done) *done = 0;
  OpenFile* open = findFile(file, "writeFileBytes");
  if (refuseChange() || !open || !open->forWrite) return 0;
  if (takeFault(Fault::Write, open->windowsPath)) return 0;
  const uint32_t count = takeFault(Fault::ShortWrite, open->windowsPath) ? size / 2 : size;
  world().tickCount += world().writeDuration;
  if (!writeAll(open->fd, data, count)) return 0;
  // After SetFileTime, Windows no longer moves that handle's times on writes.
  if (open->timeFixed) applyTimes(open->fd, open->fixedTime);
  if (done) *done = count;
  return 1;
}

int getLastWriteTime(File file, FileTime* lastWrite) {
  OpenFile* open = findFile(file, "getLastWriteTime");
  struct stat info;
  if (!open || !lastWrite || ::fstat(open->fd, &info) != 0) return 0;
  *lastWrite = fromTimespec(info.st_mtim);
  return 1;
}

int flushFile(File file) {
  OpenFile* open = findFile(file, "flushFile");
  // A read handle cannot be flushed (it lacks GENERIC_WRITE). The simulation
  // keeps no cache, so there is nothing to push to the disk.
  if (refuseChange() || !open || !open->forWrite) return 0;
  return 1;
}

int setFileTimes(File file, FileTime time) {
  OpenFile* open = findFile(file, "setFileTimes");
  // A read handle lacks FILE_WRITE_ATTRIBUTES; times beyond the signed range
  // are invalid; 0 means "leave unchanged".
  if (refuseChange() || !open || !open->forWrite) return 0;
  if (takeFault(Fault::SetTime, open->windowsPath)) return 0;
  if (time > static_cast<FileTime>(INT64_MAX)) return 0;
  if (time == 0) return 1;
  if (!applyTimes(open->fd, time)) return 0;
  world().creationTimes[open->id] = time;
  open->timeFixed = true;
  open->fixedTime = time;
  return 1;
}

int setFileTimesByPath(const char* path, FileTime time) {
  if (refuseChange() || takeFault(Fault::SetTime, path ? path : "")) return 0;
  const ResolvedPath resolved = resolvePath(path);
  struct stat info;
  if (!resolved.ok || resolved.trailingSeparator || isReadOnlyMedia(resolved)) return 0;
  if (!statPath(resolved.host, &info) || time > static_cast<FileTime>(INT64_MAX)) return 0;
  if (time == 0) return 1;
  return applyTimesAt(resolved.host, info, time) ? 1 : 0;
}

int getFileTimesByPath(const char* path, FileTimeSet* times) {
  const hostsim::FileTimes found = hostsim::fileTimes(path ? path : "");
  if (!found.ok || !times) return 0;
  *times = FileTimeSet{found.creation, found.lastAccess, found.lastWrite};
  return 1;
}

int setFileTimeSetByPath(const char* path, const FileTimeSet& times) {
  if (refuseChange() || takeFault(Fault::SetTime, path ? path : "")) return 0;
  const ResolvedPath resolved = resolvePath(path);
  struct stat info;
  if (!resolved.ok || isReadOnlyMedia(resolved) || !statPath(resolved.host, &info)) return 0;
  if (!S_ISDIR(info.st_mode) && resolved.trailingSeparator) return 0;
  const FileTime limit = static_cast<FileTime>(INT64_MAX);
  if (times.creation > limit || times.lastAccess > limit || times.lastWrite > limit) return 0;
  // A zero time leaves that time as it is.
  const timespec now{0, UTIME_OMIT};
  const timespec both[2] = {times.lastAccess ? toTimespec(times.lastAccess) : now,
                            times.lastWrite ? toTimespec(times.lastWrite) : now};
  if (::utimensat(AT_FDCWD, resolved.host.c_str(), both, 0) != 0) return 0;
  if (times.creation != 0) world().creationTimes[idOf(info)] = times.creation;
  return 1;
}

namespace {

// The move both calls make: `from` to `to` on one volume; `replace` allows
// an existing file at `to` to go. Creation times follow the names as NTFS
// tunnelling has them: a name that goes away leaves its file's creation
// time to the next file that takes the name within 15 seconds.
int moveWithin(const char* from, const char* to, bool replace) {
  if (refuseChange() || takeFault(Fault::Rename, to ? to : "") || takeFault(Fault::Rename, from ? from : "")) return 0;
  const ResolvedPath source = resolvePath(from);
  const ResolvedPath target = resolvePath(to);
  if (!source.ok || !target.ok || source.drive != target.drive) return 0;  // no copy across volumes
  if (isReadOnlyMedia(source) || source.isRoot || target.isRoot) return 0;
  struct stat sourceInfo;
  if (!statPath(source.host, &sourceInfo) || deniesDelete(idOf(sourceInfo))) return 0;
  if (!S_ISDIR(sourceInfo.st_mode) && source.trailingSeparator) return 0;
  struct stat targetInfo;
  const bool targetExists = statPath(target.host, &targetInfo);
  const bool sameFile = targetExists && idOf(targetInfo) == idOf(sourceInfo);
  if (targetExists && !sameFile) {
    if (!replace) return 0;
    if (S_ISDIR(sourceInfo.st_mode) || S_ISDIR(targetInfo.st_mode)) return 0;
    if (isReadOnlyMode(targetInfo.st_mode) || deniesDelete(idOf(targetInfo))) return 0;
  }
  if (::rename(source.host.c_str(), target.host.c_str()) != 0) return 0;
  if (sameFile) return 1;  // a change of case only
  if (targetExists) {
    rememberRemovedName(target.host, idOf(targetInfo));
    world().creationTimes.erase(idOf(targetInfo));
  }
  rememberRemovedName(source.host, idOf(sourceInfo));
  if (!S_ISDIR(sourceInfo.st_mode)) applyTunnelledName(target.host, idOf(sourceInfo));
  return 1;
}

}  // namespace

int replaceFileWith(const char* from, const char* to) { return moveWithin(from, to, true); }

int moveFile(const char* from, const char* to) { return moveWithin(from, to, false); }

int removeFile(const char* path) {
  if (refuseChange() || takeFault(Fault::Remove, path ? path : "")) return 0;
  const ResolvedPath resolved = resolvePath(path);
  struct stat info;
  if (!resolved.ok || isReadOnlyMedia(resolved) || resolved.trailingSeparator) return 0;
  if (!statPath(resolved.host, &info) || S_ISDIR(info.st_mode)) return 0;
  if (isReadOnlyMode(info.st_mode) || deniesDelete(idOf(info))) return 0;
  if (::unlink(resolved.host.c_str()) != 0) return 0;
  rememberRemovedName(resolved.host, idOf(info));
  world().creationTimes.erase(idOf(info));
  return 1;
}

int makeDirectory(const char* path) {
  if (refuseChange() || takeFault(Fault::MakeDirectory, path ? path : "")) return 0;
  const ResolvedPath resolved = resolvePath(path);
  if (!resolved.ok || resolved.isRoot || isReadOnlyMedia(resolved)) return 0;
  if (::mkdir(resolved.host.c_str(), 0755) != 0) return 0;
  struct stat info;
  if (statPath(resolved.host, &info)) world().creationTimes[idOf(info)] = currentFileTime();
  return 1;
}

int removeFolder(const char* path) {
  if (refuseChange() || takeFault(Fault::Remove, path ? path : "")) return 0;
  const ResolvedPath resolved = resolvePath(path);
  struct stat info;
  if (!resolved.ok || resolved.isRoot || isReadOnlyMedia(resolved)) return 0;
  if (!statPath(resolved.host, &info) || !S_ISDIR(info.st_mode) || isReadOnlyMode(info.st_mode)) return 0;
  if (::rmdir(resolved.host.c_str()) != 0) return 0;  // not empty
  world().creationTimes.erase(idOf(info));
  return 1;
}

// A search holds the folder's entries, sorted by name, read at its start.
struct FolderSearchTag {
  std::vector<FolderEntry> entries;
  size_t next = 0;
};

int openFolderSearch(const char* folder, FolderSearch* search) {
  const ResolvedPath resolved = resolvePath(folder);
  struct stat info;
  if (!resolved.ok || !search || !statPath(resolved.host, &info) || !S_ISDIR(info.st_mode)) return 0;
  DIR* dir = ::opendir(resolved.host.c_str());
  if (!dir) return 0;
  auto* made = new FolderSearchTag;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || name.size() >= sizeof(FolderEntry::name)) continue;
    // As FindNextFile lists them: a link with its own attributes (even one
    // that leads nowhere), everything else with what it is.
    const std::string entryHost = resolved.host + "/" + name;
    const bool link = isLinkPath(entryHost);
    struct stat entryInfo;
    if (!link && !statPath(entryHost, &entryInfo)) continue;
    FolderEntry found{};
    std::memcpy(found.name, name.c_str(), name.size() + 1);
    found.attributes = link ? linkAttributes(entryHost) : attributesOf(entryInfo);
    made->entries.push_back(found);
  }
  ::closedir(dir);
  std::sort(made->entries.begin(), made->entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return std::strcmp(a.name, b.name) < 0; });
  *search = made;
  return 1;
}

int nextFolderEntry(FolderSearch search, FolderEntry* entry) {
  if (!search || !entry || search->next >= search->entries.size()) return 0;
  *entry = search->entries[search->next++];
  return 1;
}

void closeFolderSearch(FolderSearch search) { delete search; }

}  // namespace plat

namespace hostsim {

using namespace detail;

FileTimes fileTimes(const std::string& windowsPath) {
  FileTimes times{};
  const ResolvedPath resolved = resolvePath(windowsPath.c_str());
  struct stat info;
  if (!resolved.ok || !statPath(resolved.host, &info)) return times;
  times.ok = true;
  times.lastWrite = fromTimespec(info.st_mtim);
  times.lastAccess = fromTimespec(info.st_atim);
  const auto& creation = world().creationTimes;
  const auto found = creation.find(idOf(info));
  times.creation = found != creation.end() ? found->second : times.lastWrite;
  return times;
}

bool setFileTimesAt(const std::string& windowsPath, plat::FileTime time) {
  const ResolvedPath resolved = resolvePath(windowsPath.c_str());
  struct stat info;
  if (!resolved.ok || !statPath(resolved.host, &info)) return false;
  return applyTimesAt(resolved.host, info, time);
}

}  // namespace hostsim
