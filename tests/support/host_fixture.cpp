#include "host_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/host/host_sim.h"

namespace hostfix {

namespace {

// The host path of a Windows path; "" and a test failure when there is none.
std::string resolveOrFail(const std::string& windowsPath) {
  std::string host = hostsim::hostPath(windowsPath);
  if (host.empty()) ADD_FAILURE() << "no host path for " << windowsPath << " (drive not mapped? no disc?)";
  return host;
}

}  // namespace

void startFreshWindows() {
  hostsim::reset();
  hostsim::mapDrive('C');
  makeFolder("C:\\TEMP");
  hostsim::setTempFolder("C:\\TEMP");
  hostsim::setCurrentFolder("C:\\");
}

void writeFile(const std::string& windowsPath, std::string_view bytes, plat::FileTime lastWrite) {
  const std::string host = resolveOrFail(windowsPath);
  if (host.empty()) return;
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(host).parent_path(), ignored);
  struct stat before;
  const bool wasReadOnly = ::stat(host.c_str(), &before) == 0 && (before.st_mode & S_IWUSR) == 0;
  if (wasReadOnly) ::chmod(host.c_str(), (before.st_mode & 07777) | S_IWUSR);
  {
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) ADD_FAILURE() << "cannot write " << windowsPath;
  }
  if (lastWrite != 0 && !hostsim::setFileTimesAt(windowsPath, lastWrite)) {
    ADD_FAILURE() << "cannot set the time of " << windowsPath;
  }
  if (wasReadOnly) setReadOnly(windowsPath, true);
}

void writeHostFile(const std::string& hostPath, std::string_view bytes) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path(), ignored);
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write the host file " << hostPath;
}

void makeFolder(const std::string& windowsPath) {
  const std::string host = resolveOrFail(windowsPath);
  if (host.empty()) return;
  std::error_code error;
  std::filesystem::create_directories(host, error);
  if (error) ADD_FAILURE() << "cannot make " << windowsPath << ": " << error.message();
}

std::string readFile(const std::string& windowsPath) {
  const std::string host = resolveOrFail(windowsPath);
  if (host.empty()) return {};
  std::ifstream in(host, std::ios::binary);
  if (!in || std::filesystem::is_directory(host)) {
    ADD_FAILURE() << "cannot read " << windowsPath;
    return {};
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string& windowsPath) {
  const std::string host = hostsim::hostPath(windowsPath);
  struct stat info;
  return !host.empty() && ::stat(host.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool folderExists(const std::string& windowsPath) {
  const std::string host = hostsim::hostPath(windowsPath);
  struct stat info;
  return !host.empty() && ::stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

plat::FileTime lastWriteTime(const std::string& windowsPath) {
  const hostsim::FileTimes times = hostsim::fileTimes(windowsPath);
  if (!times.ok) ADD_FAILURE() << "no file " << windowsPath;
  return times.ok ? times.lastWrite : 0;
}

void setReadOnly(const std::string& windowsPath, bool readOnly) {
  const std::string host = resolveOrFail(windowsPath);
  struct stat info;
  if (host.empty() || ::stat(host.c_str(), &info) != 0) {
    ADD_FAILURE() << "cannot change " << windowsPath;
    return;
  }
  const mode_t mode = readOnly ? (info.st_mode & 07777 & ~mode_t{0222}) : ((info.st_mode & 07777) | S_IWUSR);
  if (::chmod(host.c_str(), mode) != 0) ADD_FAILURE() << "cannot change " << windowsPath;
}

bool isReadOnly(const std::string& windowsPath) {
  const std::string host = hostsim::hostPath(windowsPath);
  struct stat info;
  return !host.empty() && ::stat(host.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0;
}

void plantLink(const std::string& windowsPath, const std::string& hostTarget) {
  const std::string host = resolveOrFail(windowsPath);
  if (host.empty()) return;
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(host).parent_path(), error);
  std::filesystem::create_symlink(hostTarget, host, error);
  if (error) ADD_FAILURE() << "cannot plant a link at " << windowsPath << ": " << error.message();
}

std::vector<std::string> hostFolderContents(const std::string& hostFolder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(hostFolder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void expectCleanScript() {
  for (const std::string& error : hostsim::scriptErrors()) ADD_FAILURE() << "script error: " << error;
  for (const std::string& error : hostsim::misuseErrors()) ADD_FAILURE() << "seam misuse: " << error;
  EXPECT_TRUE(hostsim::scriptFinished()) << "scripted steps were left unused";
}

}  // namespace hostfix
