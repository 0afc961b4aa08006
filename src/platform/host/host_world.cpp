// The simulated Windows' one state record, its per-process root folder,
// reset, drives and settings, faults and the error records.
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/host/host_world.h"

namespace hostsim::detail {

namespace fs = std::filesystem;

World::~World() {
  for (const auto& [handle, file] : files) ::close(file.fd);
  // A forked child leaves its parent's folder alone.
  if (root.empty() || rootOwner != ::getpid()) return;
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

World& world() {
  static World instance;
  return instance;
}

uintptr_t newHandle() {
  World& w = world();
  w.nextHandle += 0x10;
  return w.nextHandle;
}

static std::string temporaryBase() {
  const char* base = std::getenv("TMPDIR");
  return base && base[0] ? base : "/tmp";
}

// Roots are named "hostsim-<pid>-XXXXXX". A process that died without its
// exit handlers (a crash, an abort, a killed test) left its root behind;
// remove those of processes that no longer run.
static void removeRootsOfDeadProcesses(const std::string& base) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(base, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("hostsim-", 0) != 0) continue;
    const long pid = std::strtol(name.c_str() + 8, nullptr, 10);
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    fs::remove_all(entry.path(), ignored);
  }
}

static const std::string& rootFolder() {
  World& w = world();
  if (w.root.empty()) {
    const std::string base = temporaryBase();
    removeRootsOfDeadProcesses(base);
    std::string pattern = base + "/hostsim-" + std::to_string(::getpid()) + "-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("hostsim: cannot make the simulation root");
      std::abort();
    }
    w.root = pattern;
    w.rootOwner = ::getpid();
  }
  return w.root;
}

std::string newFolder(std::string_view label) {
  World& w = world();
  const std::string folder = rootFolder() + "/" + std::string(label) + "-" + std::to_string(++w.folderCounter);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "hostsim: cannot make %s: %s\n", folder.c_str(), error.message().c_str());
    std::abort();
  }
  return folder;
}

// A runaway loop of prompts under test would never end; stop it loudly.
static void stopOnErrorFlood() {
  World& w = world();
  if (w.scriptErrors.size() + w.misuseErrors.size() < 1000) return;
  std::fprintf(stderr, "hostsim: more than 1000 script errors, stopping. First: %s\n",
               w.scriptErrors.empty() ? w.misuseErrors.front().c_str() : w.scriptErrors.front().c_str());
  std::abort();
}

// Also printed, so that a test which does not look at the records still
// shows why it went astray.
void recordScriptError(std::string text) {
  std::fprintf(stderr, "hostsim: script error: %s\n", text.c_str());
  world().scriptErrors.push_back(std::move(text));
  stopOnErrorFlood();
}

void recordMisuse(std::string text) {
  std::fprintf(stderr, "hostsim: seam misuse: %s\n", text.c_str());
  world().misuseErrors.push_back(std::move(text));
  stopOnErrorFlood();
}

static bool containsFolded(std::string_view text, std::string_view part) {
  if (part.empty()) return true;
  const std::string foldedText = foldCase(text);
  return foldedText.find(foldCase(part)) != std::string::npos;
}

bool takeFault(Fault fault, std::string_view windowsPath) {
  auto& faults = world().faults;
  for (auto rule = faults.begin(); rule != faults.end(); ++rule) {
    if (rule->fault != fault || !containsFolded(windowsPath, rule->pathPart)) continue;
    if (rule->remaining > 0 && --rule->remaining == 0) faults.erase(rule);
    return true;
  }
  return false;
}

bool refuseChange() {
  World& w = world();
  ++w.changeCount;
  return hostsim::isKilled() || w.changeCount == w.failChangeAt;
}

static bool isDoubleByteLead(const std::string_view text, size_t at) {
  return isLeadByte(static_cast<uint8_t>(text[at])) && at + 1 < text.size();
}

static uint8_t foldByte(uint8_t byte) { return (byte >= 'A' && byte <= 'Z') ? static_cast<uint8_t>(byte + 32) : byte; }

int compareFolded(std::string_view a, std::string_view b) {
  size_t at = 0;
  while (at < a.size() && at < b.size()) {
    // A double-byte character is compared exactly, both of its bytes.
    const size_t width = isDoubleByteLead(a, at) ? 2 : 1;
    for (size_t k = 0; k < width && at + k < a.size(); ++k) {
      if (at + k >= b.size()) return 1;
      uint8_t x = static_cast<uint8_t>(a[at + k]);
      uint8_t y = static_cast<uint8_t>(b[at + k]);
      if (width == 1) {
        x = foldByte(x);
        y = foldByte(y);
      }
      if (x != y) return x < y ? -1 : 1;
    }
    at += width;
  }
  if (a.size() == b.size()) return 0;
  return at < a.size() ? 1 : -1;
}

std::string foldCase(std::string_view text) {
  std::string folded(text);
  for (size_t at = 0; at < folded.size(); ++at) {
    if (isDoubleByteLead(folded, at)) {
      ++at;
      continue;
    }
    folded[at] = static_cast<char>(foldByte(static_cast<uint8_t>(folded[at])));
  }
  return folded;
}

int driveIndexOf(char letter) {
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  return -1;
}

static DriveState* driveOf(char letter) {
  const int index = driveIndexOf(letter);
  if (index < 0) return nullptr;
  auto& drive = world().drives[index];
  return drive ? &*drive : nullptr;
}

}  // namespace hostsim::detail

namespace hostsim {

using namespace detail;

void reset() {
  World& w = world();
  closeAllFiles();
  const std::string root = w.root;
  const uintptr_t nextHandle = w.nextHandle;
  const int folderCounter = w.folderCounter;
  const pid_t rootOwner = w.rootOwner;
  w.root.clear();  // keep the folder: only its contents go
  w = World{};
  w.root = root;
  w.rootOwner = rootOwner;
  w.nextHandle = nextHandle;  // handles of the previous run stay unknown
  w.folderCounter = folderCounter;
  if (root.empty()) return;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(root, ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

std::string mapDrive(char letter, uint32_t driveType) {
  const int index = driveIndexOf(letter);
  if (index < 0) {
    std::fprintf(stderr, "hostsim: mapDrive('%c'): not a drive letter\n", letter);
    std::abort();
  }
  DriveState drive;
  drive.type = driveType;
  drive.folder = newFolder(std::string("drive-") + static_cast<char>('A' + index));
  if (driveType == kDriveCdrom) drive.freeToCaller = 0;
  world().drives[index] = drive;
  return drive.folder;
}

void insertDisc(char letter, const std::string& hostFolder) {
  const int index = driveIndexOf(letter);
  if (index < 0) return;
  auto& drive = world().drives[index];
  if (!drive || drive->type != kDriveCdrom) {
    drive = DriveState{};
    drive->type = kDriveCdrom;
    drive->freeToCaller = 0;
  }
  drive->folder = hostFolder;
}

std::string newHostFolder() { return newFolder("folder"); }

std::string hostPath(const std::string& windowsPath) {
  const ResolvedPath path = resolvePath(windowsPath.c_str());
  return path.ok ? path.host : std::string();
}

void setFreeSpace(char letter, uint64_t freeToCaller) {
  if (DriveState* drive = driveOf(letter)) drive->freeToCaller = freeToCaller;
}

void setExtendedFreeSpaceQuery(bool available) { world().extendedFreeSpace = available; }

void failFreeSpaceQuery(char letter, bool fail) {
  if (DriveState* drive = driveOf(letter)) drive->failFreeSpace = fail;
}

void setTempFolder(const std::string& windowsPath) { world().tempFolder = windowsPath; }
void setCurrentFolder(const std::string& windowsPath) { world().currentFolder = windowsPath; }
void setProcessId(uint32_t id) { world().processId = id; }

uint64_t fileChangeCount() { return world().changeCount; }
void failFileChangeAt(uint64_t k) { world().failChangeAt = k; }
void killAtFileChange(uint64_t k) { world().killChangeAt = k; }
bool isKilled() {
  const World& w = world();
  return w.killChangeAt != 0 && w.changeCount >= w.killChangeAt;
}

void restartProcess(uint32_t processId) {
  World& w = world();
  closeAllFiles();
  w.processId = processId;
  w.faults.clear();
  w.changeCount = 0;
  w.failChangeAt = 0;
  w.killChangeAt = 0;
  w.standingAnswer = 0;
  w.script.clear();
  w.messageBoxes.clear();
  w.shownBoxes.clear();
  w.scriptErrors.clear();
  w.misuseErrors.clear();
  w.dialogs.clear();
  w.openDialog.reset();
  w.cursors.clear();
  w.copyOutcomes.clear();
  w.shellCopies.clear();
  w.broughtToFront.clear();
  w.criticalErrorBoxesSuppressed = false;  // the error mode belongs to the process
}

void injectFault(Fault fault, const std::string& pathPart, int count) {
  if (count == 0) return;
  world().faults.push_back(FaultRule{fault, pathPart, count});
}

const std::vector<std::string>& scriptErrors() { return world().scriptErrors; }
const std::vector<std::string>& misuseErrors() { return world().misuseErrors; }
bool scriptFinished() { return world().script.empty(); }

int openFileCount() { return static_cast<int>(world().files.size()); }
int openRegistryKeyCount() { return static_cast<int>(world().openKeys.size()); }

}  // namespace hostsim
