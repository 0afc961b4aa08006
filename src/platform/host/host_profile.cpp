// Profile files on the simulated Windows: the file is read through the drive
// mapping and its text handed to the shared profile reader, which follows the
// platform's rules.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/host/host_world.h"
#include "platform/platform.h"
#include "platform/profile_text.h"

namespace plat {
namespace {

using namespace hostsim::detail;

enum class ProfileFile { Read, Absent, Unreadable };

// The platform reads a file that does not exist in an existing folder as an
// empty profile, and gives up on any other file it cannot open.
ProfileFile absentOrUnreadable(const std::string& hostPath) {
  const size_t slash = hostPath.find_last_of('/');
  struct stat info;
  if (slash == std::string::npos || !statPath(hostPath.substr(0, slash), &info)) return ProfileFile::Unreadable;
  return S_ISDIR(info.st_mode) ? ProfileFile::Absent : ProfileFile::Unreadable;
}

// Reads the whole file into text.
ProfileFile readWholeProfile(const char* path, std::string& text) {
  const ResolvedPath resolved = resolvePath(path);
  if (!resolved.ok || resolved.trailingSeparator) return ProfileFile::Unreadable;
  struct stat info;
  if (!statPath(resolved.host, &info)) return absentOrUnreadable(resolved.host);
  // The platform's reader opens the file sharing reading and writing, so a
  // file held by a writer that shares reading can be read.
  if (!S_ISREG(info.st_mode) || deniesOpen(idOf(info), false, true)) return ProfileFile::Unreadable;
  const int fd = ::open(resolved.host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ProfileFile::Unreadable;
  char chunk[4096];
  ProfileFile outcome = ProfileFile::Read;
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0) outcome = ProfileFile::Unreadable;
    if (got <= 0) break;
    text.append(chunk, static_cast<size_t>(got));
  }
  ::close(fd);
  return outcome;
}

}  // namespace

uint32_t readProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, uint32_t size,
                           const char* path) {
  std::string text;
  const ProfileFile file = path != nullptr ? readWholeProfile(path, text) : ProfileFile::Unreadable;
  if (file == ProfileFile::Unreadable) return readProfileDefault(defaultValue, buffer, size);
  return readProfileText(text, section, key, defaultValue, buffer, size);
}

}  // namespace plat
