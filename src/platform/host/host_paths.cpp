// Windows paths of the simulation to host paths: drive letter, separators,
// the current folder, "." and "..", and components matched without regard to
// case when the exact name is absent.
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/host/host_world.h"

namespace hostsim::detail {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Characters Windows refuses in a file name (single-byte characters only: a
// trail byte may take any of these values).
bool isInvalidNameChar(uint8_t byte) { return byte < 0x20 || std::strchr("<>:\"|?*", byte) != nullptr; }

struct SplitPath {
  bool ok = false;
  int drive = -1;
  std::vector<std::string> parts;
  bool trailingSeparator = false;
};

// Appends the components of `text` to `into`, folding "." and "..".
bool appendComponents(std::string_view text, SplitPath& into) {
  std::string part;
  bool valid = true;
  auto finishPart = [&] {
    if (part == "..") {
      if (!into.parts.empty()) into.parts.pop_back();
    } else if (!part.empty() && part != ".") {
      into.parts.push_back(part);
    }
    part.clear();
  };
  into.trailingSeparator = false;
  for (size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<uint8_t>(text[at]);
    if (isLeadByte(byte) && at + 1 < text.size()) {
      part += text.substr(at, 2);
      ++at;
      into.trailingSeparator = false;
      continue;
    }
    if (isSeparator(text[at])) {
      finishPart();
      into.trailingSeparator = true;
      continue;
    }
    if (isInvalidNameChar(byte)) valid = false;
    part += text[at];
    into.trailingSeparator = false;
  }
  finishPart();
  return valid;
}

SplitPath splitWindowsPath(std::string_view text, bool allowRelative);

// The current folder as the starting point of a relative path.
SplitPath currentFolder() {
  const std::string& current = world().currentFolder;
  if (current.size() < 2 || current[1] != ':') return {};
  return splitWindowsPath(current, false);
}

SplitPath splitWindowsPath(std::string_view text, bool allowRelative) {
  SplitPath split;
  if (text.empty()) return split;
  std::string_view rest = text;
  if (text.size() >= 2 && text[1] == ':' && driveIndexOf(text[0]) >= 0) {
    split.drive = driveIndexOf(text[0]);
    rest = text.substr(2);
    if (!rest.empty() && !isSeparator(rest[0])) {
      // "C:name": relative to the current folder when that is on C:.
      if (!allowRelative) return split;
      SplitPath current = currentFolder();
      if (current.ok && current.drive == split.drive) split.parts = current.parts;
    }
  } else if (isSeparator(text[0])) {
    if (!allowRelative) return split;
    if (text.size() > 1 && isSeparator(text[1])) return split;  // UNC: no network here
    SplitPath current = currentFolder();
    if (!current.ok) return split;
    split.drive = current.drive;
  } else {
    if (!allowRelative) return split;
    split = currentFolder();
    if (!split.ok) return split;
    split.ok = false;
  }
  split.ok = appendComponents(rest, split);
  return split;
}

// The host name of `name` inside `folder`: the exact name when it exists,
// else an entry equal without regard to case, else `name` itself.
std::string matchComponent(const std::string& folder, const std::string& name) {
  struct stat info;
  if (::lstat((folder + "/" + name).c_str(), &info) == 0) return name;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return name;
  std::string match = name;
  while (const dirent* entry = ::readdir(dir)) {
    if (compareFolded(entry->d_name, name) == 0) {
      match = entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return match;
}

}  // namespace

ResolvedPath resolvePath(const char* windowsPath) {
  ResolvedPath resolved;
  if (!windowsPath || !windowsPath[0]) return resolved;
  const std::string_view text(windowsPath);
  if (text[0] == '/') {
    resolved.ok = true;
    resolved.host = std::string(text);
    resolved.trailingSeparator = text.size() > 1 && text.back() == '/';
    return resolved;
  }
  const SplitPath split = splitWindowsPath(text, true);
  if (!split.ok || split.drive < 0) return resolved;
  const auto& drive = world().drives[split.drive];
  if (!drive || drive->folder.empty()) return resolved;
  std::string host = drive->folder;
  for (const std::string& part : split.parts) {
    const std::string component = matchComponent(host, part);
    host += '/';
    host += component;
  }
  resolved.ok = true;
  resolved.host = host;
  resolved.drive = split.drive;
  resolved.isRoot = split.parts.empty();
  resolved.trailingSeparator = split.trailingSeparator && !split.parts.empty();
  return resolved;
}

bool isReadOnlyMedia(const ResolvedPath& path) {
  if (path.drive < 0) return false;
  const auto& drive = world().drives[path.drive];
  return drive && drive->type == kDriveCdrom;
}

}  // namespace hostsim::detail
