#include "installation_snapshot.h"

#include <filesystem>

#include "platform/host/host_sim.h"
#include "support/host_fixture.h"

namespace hostfix {

namespace {

namespace fs = std::filesystem;

void addFolder(const std::string& windowsFolder, Snapshot& snapshot) {
  std::error_code error;
  for (const auto& item : fs::directory_iterator(hostsim::hostPath(windowsFolder), error)) {
    const std::string path = windowsFolder + "\\" + item.path().filename().string();
    if (item.is_directory()) {
      snapshot.folders.insert(path);
      addFolder(path, snapshot);
      continue;
    }
    const hostsim::FileTimes times = hostsim::fileTimes(path);
    snapshot.files[path] = FileState{readFile(path), times.creation, times.lastWrite, plat::getFileAttributes(path.c_str())};
  }
}

std::string hexOf(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
  return text;
}

void compareTime(const std::string& what, plat::FileTime expected, plat::FileTime actual, plat::FileTime madeSince,
                 std::vector<std::string>& found) {
  const bool made = madeSince != 0 && expected >= madeSince;
  if (made ? actual >= madeSince : actual == expected) return;
  found.push_back(what + " is " + hexOf(actual) + ", expected " + (made ? "one of the run" : hexOf(expected)));
}

}  // namespace

Snapshot snapshotOf(std::initializer_list<std::string> windowsFolders) {
  Snapshot snapshot;
  for (const std::string& folder : windowsFolders) addFolder(folder, snapshot);
  return snapshot;
}

std::vector<std::string> differences(const Snapshot& expected, const Snapshot& actual, plat::FileTime madeSince) {
  std::vector<std::string> found;
  for (const auto& [path, file] : expected.files) {
    const auto other = actual.files.find(path);
    if (other == actual.files.end()) {
      found.push_back(path + " is missing");
      continue;
    }
    if (other->second.bytes != file.bytes) found.push_back(path + " has other bytes: " + other->second.bytes.substr(0, 40));
    compareTime(path + " creation time", file.creation, other->second.creation, madeSince, found);
    compareTime(path + " last-write time", file.lastWrite, other->second.lastWrite, madeSince, found);
    if (other->second.attributes != file.attributes) {
      found.push_back(path + " has the attributes " + hexOf(other->second.attributes) + ", expected " +
                      hexOf(file.attributes));
    }
  }
  for (const auto& [path, file] : actual.files) {
    if (!expected.files.count(path)) found.push_back(path + " is new");
  }
  for (const std::string& folder : expected.folders) {
    if (!actual.folders.count(folder)) found.push_back("folder " + folder + " is missing");
  }
  for (const std::string& folder : actual.folders) {
    if (!expected.folders.count(folder)) found.push_back("folder " + folder + " is new");
  }
  return found;
}

std::vector<std::string> withoutCreationTime(const std::vector<std::string>& found, plat::FileTime tunnelled) {
  const std::string mark = " creation time is " + hexOf(tunnelled) + ",";
  std::vector<std::string> rest;
  for (const std::string& line : found) {
    if (line.find(mark) == std::string::npos) rest.push_back(line);
  }
  return rest;
}

std::vector<std::string> leftovers(const Snapshot& snapshot) {
  std::vector<std::string> found;
  for (const auto& [path, file] : snapshot.files) {
    const std::string name = path.substr(path.rfind('\\') + 1);
    if (name.rfind("~U", 0) == 0 || name.rfind("~B", 0) == 0) found.push_back(path);
  }
  return found;
}

}  // namespace hostfix
