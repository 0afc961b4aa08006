// os_services.h for Linux and other POSIX systems.
#include <fcntl.h>
#include <sched.h>
#include <iconv.h>
#include <malloc.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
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

std::string cannotWrite(const std::filesystem::path& path, const std::string& reason) {
  return "cannot write " + pathText(path) + ": " + reason;
}

// What stat says a path is, for a message: "it is a folder", ...
const char* describeNonRegular(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
  if (S_ISFIFO(mode)) return "it is a FIFO (named pipe), not a regular file";
  if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
  return "it is not a regular file";
}

// Where an output goes and what it replaces.
struct OutputTarget {
  std::filesystem::path path;  // the given path, or the file a symbolic link there names
  bool exists = false;
  mode_t mode = 0;
};

int inspectOutput(const std::filesystem::path& path, bool replaceReadOnly, OutputTarget& target, std::string& error) {
  target = OutputTarget{path};
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    // ENOTDIR: a file stands where a folder of the path should be.
    if (errno != ENOENT && errno != ENOTDIR) {
      error = cannotWrite(path, std::strerror(errno));
      return 0;
    }
    // A new file (or a link to nothing, which the file replaces).
    const std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    struct stat folderStatus {};
    if (stat(folder.c_str(), &folderStatus) != 0) {
      error = cannotWrite(path, errno == ENOENT ? "the folder " + pathText(folder) + " does not exist"
                                                : std::string(std::strerror(errno)));
      return 0;
    }
    if (!S_ISDIR(folderStatus.st_mode)) {
      error = cannotWrite(path, pathText(folder) + " is not a folder");
      return 0;
    }
    return 1;
  }
  if (!S_ISREG(status.st_mode)) {
    error = cannotWrite(path, describeNonRegular(status.st_mode));
    return 0;
  }
  const bool writable = access(path.c_str(), W_OK) == 0;
  if (!writable && errno == EROFS) {
    error = cannotWrite(path, std::strerror(EROFS));
    return 0;
  }
  // Root may write any file, so the permission bits decide as well.
  const bool readOnly = (status.st_mode & 0222) == 0 || !writable;
  if (readOnly && !replaceReadOnly) {
    error = cannotWrite(path, "it is read-only (--force replaces it)");
    return 0;
  }
  struct stat link {};
  if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) {
      error = cannotWrite(path, std::strerror(errno));
      return 0;
    }
    target.path = real;
    std::free(real);
  }
  target.exists = true;
  target.mode = status.st_mode;
  return 1;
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

// read() until `size` bytes are in or the file ends; -1 on an error.
ssize_t readFully(int fd, uint8_t* into, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = read(fd, into + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

int readOpenedFile(int fd, const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string& error,
                   uint64_t maxSize) {
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    error = describeErrno("cannot read", path);
    return 0;
  }
  if (!S_ISREG(status.st_mode)) {
    error = "cannot read " + pathText(path) + ": " + describeNonRegular(status.st_mode);
    return 0;
  }
  if (static_cast<uint64_t>(status.st_size) > maxSize) {
    error = pathText(path) + " is too large (" + std::to_string(status.st_size) + " bytes; at most " +
            std::to_string(maxSize) + ")";
    return 0;
  }
  bytes.resize(static_cast<size_t>(status.st_size));
  const ssize_t got = readFully(fd, bytes.data(), bytes.size());
  uint8_t extra = 0;
  // One byte more than the size: a file that grew is noticed as well.
  const ssize_t more = got < 0 ? 0 : readFully(fd, &extra, 1);
  if (got < 0 || more < 0) {
    error = describeErrno("cannot read", path);
    return 0;
  }
  if (static_cast<size_t>(got) != bytes.size() || more != 0) {
    error = pathText(path) + " changed while it was read";
    return 0;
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

// glibc takes blocks from the system (and gives them back on free) only above
// a threshold that it raises to the size of every such block freed, so after
// the first large file, later ones stay in the heap once freed, one heap a
// thread. A fixed threshold keeps it from rising; blocks below it (the
// parsers' working memory, a few megabytes a thread) are reused in the heap.
void returnLargeBlocksWhenFreed() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
}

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

int checkOutputPath(const std::filesystem::path& path, bool replaceReadOnly, std::string& error) {
  OutputTarget target;
  return inspectOutput(path, replaceReadOnly, target, error);
}

int writeFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes, const FileTicks* fileTime,
                        std::string& error, bool replaceReadOnly) {
  OutputTarget target;
  if (!inspectOutput(path, replaceReadOnly, target, error)) return 0;
  const std::filesystem::path temporary = temporaryPathBeside(target.path);
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = cannotWrite(path, std::strerror(errno));
    return 0;
  }
  bool ok = writeAll(fd, bytes) == 1;
  if (ok && target.exists && fchmod(fd, target.mode & 0777) != 0) ok = false;
  if (ok && fileTime != nullptr) {
    int64_t seconds = 0;
    uint32_t nanoseconds = 0;
    unixTimeFromTicks(*fileTime, &seconds, &nanoseconds);
    timespec times[2] = {};
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = nanoseconds;
    times[1] = times[0];
    ok = futimens(fd, times) == 0;
  }
  if (ok && fsync(fd) != 0) ok = false;
  if (!ok) error = cannotWrite(path, std::strerror(errno));
  if (close(fd) != 0 && ok) {
    ok = false;
    error = cannotWrite(path, std::strerror(errno));
  }
  // The path may have changed while the file was written: look again.
  OutputTarget again;
  if (ok && !inspectOutput(path, replaceReadOnly, again, error)) ok = false;
  if (ok && rename(temporary.c_str(), target.path.c_str()) != 0) {
    ok = false;
    error = cannotWrite(path, std::strerror(errno));
  }
  if (!ok) unlink(temporary.c_str());
  return ok ? 1 : 0;
}

int readWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string& error,
                  uint64_t maxSize) {
  // Not blocking: opening a FIFO must not wait for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno == ENOENT ? "no such file: " + pathText(path) : describeErrno("cannot read", path);
    return 0;
  }
  const int ok = readOpenedFile(fd, path, bytes, error, maxSize);
  close(fd);
  return ok;
}

unsigned processorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

double monotonicSeconds() {
  timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
