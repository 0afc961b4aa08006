// The shell's copy operation (FO_COPY) in the simulated Windows: copies for
// real, or fails or is cancelled as the test scripted it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/host/host_world.h"

namespace hostsim::detail {

namespace {

constexpr int kErrorFileNotFound = 2;
constexpr int kErrorPathNotFound = 3;
constexpr int kErrorAccessDenied = 5;
constexpr int kErrorWriteProtect = 19;
constexpr int kErrorSharingViolation = 32;
constexpr int kErrorCancelled = 1223;
constexpr int kShellUnknownError = 0x402;

// The paths of a list ended by two zero bytes.
std::vector<std::string> readPathList(const char* list) {
  std::vector<std::string> paths;
  if (!list) return paths;
  while (*list) {
    paths.emplace_back(list);
    list += paths.back().size() + 1;
  }
  return paths;
}

bool copyBytes(int from, int to) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(to, buffer + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      done += put;
    }
  }
}

// Copies one file, replacing a file at the target (read-only or not); keeps
// the source's last-write time and read-only bit.
int copyOneFile(const std::string& source, const std::string& target, const std::string& windowsTarget) {
  struct stat sourceInfo;
  if (!statPath(source, &sourceInfo)) return kErrorFileNotFound;
  if (deniesOpen(idOf(sourceInfo), false)) return kErrorSharingViolation;
  if (refuseChange() || takeFault(Fault::Create, windowsTarget)) return kErrorAccessDenied;
  struct stat targetInfo;
  const bool exists = statPath(target, &targetInfo);
  if (exists) {
    if (S_ISDIR(targetInfo.st_mode)) return kErrorAccessDenied;
    if (deniesOpen(idOf(targetInfo), true)) return kErrorSharingViolation;
    if (isReadOnlyMode(targetInfo.st_mode)) ::chmod(target.c_str(), (targetInfo.st_mode & 07777) | S_IWUSR);
  }
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ignored);
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return kErrorAccessDenied;
  const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    ::close(in);
    return kErrorAccessDenied;
  }
  const bool copied = copyBytes(in, out);
  const timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
  ::futimens(out, times);
  const mode_t readOnly = isReadOnlyMode(sourceInfo.st_mode) ? mode_t{0222} : mode_t{0};
  ::fchmod(out, (0644 | S_IXUSR) & ~readOnly);
  struct stat made;
  if (!exists && ::fstat(out, &made) == 0) {
    world().creationTimes[idOf(made)] = currentFileTime();
    applyTunnelledName(target, idOf(made));
  }
  ::close(out);
  ::close(in);
  return copied ? 0 : kErrorAccessDenied;
}

std::vector<std::string> sortedEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Copies the contents of `source` into `target` (made when missing),
// merging with what is there.
int copyTree(const std::string& source, const std::string& target, const std::string& windowsTarget) {
  struct stat targetInfo;
  const bool exists = statPath(target, &targetInfo);
  if (exists && !S_ISDIR(targetInfo.st_mode)) return kErrorAccessDenied;
  if (!exists && refuseChange()) return kErrorAccessDenied;
  std::error_code error;
  std::filesystem::create_directories(target, error);
  if (error) return kErrorPathNotFound;
  for (const std::string& name : sortedEntries(source)) {
    const std::string from = source + "/" + name;
    struct stat info;
    if (!statPath(from, &info)) continue;
    const int result = S_ISDIR(info.st_mode) ? copyTree(from, target + "/" + name, windowsTarget + "\\" + name)
                                             : copyOneFile(from, target + "/" + name, windowsTarget + "\\" + name);
    if (result != 0) return result;
  }
  return 0;
}

int copyForReal(const std::string& from, const std::string& to) {
  const ResolvedPath source = resolvePath(from.c_str());
  struct stat sourceInfo;
  if (!source.ok || !statPath(source.host, &sourceInfo)) return kErrorFileNotFound;
  const ResolvedPath target = resolvePath(to.c_str());
  if (!target.ok) return kErrorPathNotFound;
  if (isReadOnlyMedia(target)) return kErrorWriteProtect;
  struct stat targetInfo;
  const bool targetIsFolder = statPath(target.host, &targetInfo) && S_ISDIR(targetInfo.st_mode);
  const std::string sourceName = std::filesystem::path(source.host).filename().string();
  if (S_ISDIR(sourceInfo.st_mode)) {
    // Into an existing folder under the source's own name (a whole disc
    // root: its contents); else the destination becomes the copy.
    if (!targetIsFolder || source.isRoot) return copyTree(source.host, target.host, to);
    return copyTree(source.host, target.host + "/" + sourceName, to + "\\" + sourceName);
  }
  if (targetIsFolder) return copyOneFile(source.host, target.host + "/" + sourceName, to + "\\" + sourceName);
  return copyOneFile(source.host, target.host, to);
}

}  // namespace

}  // namespace hostsim::detail

namespace hostsim {

const std::vector<ShellCopyRecord>& shellCopies() { return detail::world().shellCopies; }

}  // namespace hostsim

namespace plat {

using namespace hostsim::detail;
using hostsim::CopyOutcome;

int shellCopy(Window owner, const char* from, const char* to, uint16_t flags, int* anyAborted) {
  if (anyAborted) *anyAborted = 0;
  World& w = world();
  const std::vector<std::string> sources = readPathList(from);
  const std::vector<std::string> targets = readPathList(to);
  w.shellCopies.push_back(hostsim::ShellCopyRecord{sources.empty() ? std::string() : sources.front(),
                                                   targets.empty() ? std::string() : targets.front(), flags, owner});
  if (refuseChange()) return kErrorAccessDenied;
  CopyOutcome outcome = CopyOutcome::Copy;
  if (!w.copyOutcomes.empty()) {
    outcome = w.copyOutcomes.front();
    w.copyOutcomes.pop_front();
  }
  if (sources.size() != 1 || targets.size() != 1) {
    recordMisuse("shellCopy: expected one source and one destination, each ended by two zero bytes");
    return kShellUnknownError;
  }
  switch (outcome) {
    case CopyOutcome::Cancel:
      if (anyAborted) *anyAborted = 1;
      return kErrorCancelled;
    case CopyOutcome::Fail:
      return kShellUnknownError;
    case CopyOutcome::Copy:
      break;
  }
  return copyForReal(sources.front(), targets.front());
}

}  // namespace plat
