// os_services.h for Linux and other POSIX systems.
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "system/file_io.h"
#include "system/file_times.h"
#include "system/os_services.h"

namespace {

// Converts the whole input or fails: an invalid sequence or a character the
// target has no form for ends the conversion with false.
bool convertWithIconv(const char* to, const char* from, std::string_view input, std::string& output) {
  iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  std::string result(input.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  char* out = result.data();
  size_t outLeft = result.size();
  const size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
  iconv_close(converter);
  if (done == static_cast<size_t>(-1) || inLeft != 0) return false;
  result.resize(result.size() - outLeft);
  output = std::move(result);
  return true;
}

std::string describeErrno(const char* what, const std::filesystem::path& path) {
  return std::string(what) + " " + pathText(path) + ": " + std::strerror(errno);
}

std::atomic<unsigned> temporaryCounter{0};

std::filesystem::path temporaryPathBeside(const std::filesystem::path& path) {
  const std::string name = ".pkgtool-" + std::to_string(getpid()) + "-" + std::to_string(temporaryCounter++) + ".tmp";
  return path.parent_path() / name;
}

int writeAll(int fd, std::span<const uint8_t> bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t done = write(fd, bytes.data() + written, bytes.size() - written);
    if (done < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    written += static_cast<size_t>(done);
  }
  return 1;
}

}  // namespace

bool convertUtf8ToCp932(std::string_view utf8, std::string& cp932) { return convertWithIconv("CP932", "UTF-8", utf8, cp932); }

bool convertCp932ToUtf8(std::string_view cp932, std::string& utf8) { return convertWithIconv("UTF-8", "CP932", cp932, utf8); }

bool convertCp932ToUtf16(std::string_view cp932, std::u16string& utf16) {
  std::string bytes;
  if (!convertWithIconv("UTF-16LE", "CP932", cp932, bytes)) return false;
  utf16.clear();
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    utf16.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
  }
  return true;
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

void prepareConsole() {}

bool isStderrTerminal() { return isatty(STDERR_FILENO) == 1; }

int readLastWriteTime(const std::filesystem::path& path, FileTicks* ticks, std::string& error) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    error = describeErrno("cannot read the time of", path);
    return 0;
  }
  if (!ticksFromUnixTime(status.st_mtim.tv_sec, static_cast<uint32_t>(status.st_mtim.tv_nsec), ticks)) {
    error = "the time of " + pathText(path) + " lies before 1601 and cannot be stored";
    return 0;
  }
  return 1;
}

int writeFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes, const FileTicks* fileTime,
                        std::string& error) {
  const std::filesystem::path temporary = temporaryPathBeside(path);
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = describeErrno("cannot create", temporary);
    return 0;
  }
  bool ok = writeAll(fd, bytes) == 1;
  if (!ok) error = describeErrno("cannot write", temporary);
  if (ok && fileTime != nullptr) {
    int64_t seconds = 0;
    uint32_t nanoseconds = 0;
    unixTimeFromTicks(*fileTime, &seconds, &nanoseconds);
    timespec times[2] = {};
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = nanoseconds;
    times[1] = times[0];
    ok = futimens(fd, times) == 0;
    if (!ok) error = describeErrno("cannot set the time of", temporary);
  }
  if (ok && fsync(fd) != 0) {
    ok = false;
    error = describeErrno("cannot flush", temporary);
  }
  if (close(fd) != 0 && ok) {
    ok = false;
    error = describeErrno("cannot close", temporary);
  }
  if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
    ok = false;
    error = describeErrno("cannot replace", path);
  }
  if (!ok) unlink(temporary.c_str());
  return ok ? 1 : 0;
}
