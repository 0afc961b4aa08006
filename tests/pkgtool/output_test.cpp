// What pkgtool writes to: only regular files, a new one or an existing one
// replaced in one step. Every other kind of output is refused with a message
// that names the user's path and the reason, and leaves nothing behind: the
// output as it was, no temporary file beside it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "pe_fixture.h"
#include "support/package_fixture.h"
#include "system/file_io.h"
#include "system/os_services.h"
#include "tool_fixture.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

const std::string kManifest =
    "[SETUP]\r\nCompanyName=Maker\r\nGameTitle=Game\r\nGameClass=GameWindow\r\nGameDir=Game\r\n"
    "[UPDATE]\r\nUpdateFile00=GAME.EXE\r\n";
const FileTicks kTime = ticksAt(2026, 12, 11, 18, 20, 0);

std::filesystem::path makeGameFolder(const std::filesystem::path& root) {
  const std::filesystem::path folder = root / "game";
  std::filesystem::create_directories(folder);
  writeTimedFile(folder / "UPDATE.INI", kManifest, kTime);
  writeTimedFile(folder / "GAME.EXE", compressibleBytes(30000), kTime);
  return folder;
}

// On POSIX a file counts as read-only only when no one (owner, group or others) has the write bit,
// the 0222 mask; if stat fails, the result is false, so a path that does not exist reads as
// writable.
bool isReadOnly(const std::filesystem::path& path) {
#ifdef _WIN32
  return (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY) != 0;
#else
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && (status.st_mode & 0222) == 0;
#endif
}

// Replaces every permission bit with read for owner, group and others, so the write and execute
// bits are all cleared; isReadOnly then reports true on POSIX because the 0222 mask is empty.
void makeReadOnly(const std::filesystem::path& path) {
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
}

// Names in a folder that pkgtool's temporary files would have.
std::vector<std::string> temporariesIn(const std::filesystem::path& folder) {
  std::vector<std::string> found;
  std::error_code code;
  // The error_code overload makes a folder that does not exist give an empty list instead of
  // throwing; the missing-folder case relies on this, because its output's parent,
  // scratch/nodir/sub, is never created.
  for (const auto& item : std::filesystem::directory_iterator(folder, code)) {
    const std::string name = pathText(item.path().filename());
    // Only the prefix is checked, so any leftover temporary counts, whatever follows ".pkgtool-"
    // in its name.
    if (name.starts_with(".pkgtool-")) found.push_back(name);
  }
  return found;
}

#ifndef _WIN32
std::filesystem::file_type typeOf(const std::filesystem::path& path) {
  std::error_code code;
  // symlink_status reports a link as a link rather than as its target, and with the error_code
  // overload a missing path gives file_type::not_found instead of an exception; the symbolic-link
  // case needs both.
  return std::filesystem::symlink_status(path, code).type();
}

// /dev/null or /dev/full. Run as root (as in a CI container), a fault that
// replaced the output would replace the machine's own device, so root gets
// a device node of the same kind in the scratch folder instead.
std::filesystem::path deviceLike(const std::filesystem::path& scratch, const char* name, unsigned minor) {
  // Without root, mknod cannot make a device node, and a refused write cannot harm the real
  // device, so the real one is used.
  if (geteuid() != 0) return std::filesystem::path("/dev") / name;
  const std::filesystem::path node = scratch / name;
  // Makes a character device with major number 1 and the caller's minor number, readable and
  // writable by everyone, so pkgtool sees the same kind of file as the real device.
  EXPECT_EQ(mknod(node.c_str(), S_IFCHR | 0666, makedev(1, minor)), 0) << std::strerror(errno);
  return node;
}

void makeSocket(const std::filesystem::path& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // The path must be strictly shorter than sun_path so a terminating zero fits; address was
  // zero-initialised, so copy() needs to add no terminator itself.
  ASSERT_LT(text.size(), sizeof address.sun_path);
  text.copy(address.sun_path, text.size());
  // Binding an AF_UNIX socket creates the socket file at the path; it stays on disk after close,
  // which is all the case needs.
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(fd);
}
#endif

struct OutputCase {
  const char* what;
  // Makes the output (or not) below the scratch folder; returns its path.
  std::function<std::filesystem::path(const std::filesystem::path& scratch)> prepare;
  bool force;
  // When not empty, this is a substring that the error output must contain after the "cannot write
  // <path>: " prefix.
  const char* message;  // empty: the package is written
};

std::vector<OutputCase> outputCases() {
  const auto regular = [](const std::filesystem::path& scratch) {
    // The nine bytes "old bytes" are what a refusal must leave unchanged and what a successful
    // pack must replace.
    writeTimedFile(scratch / "out.pkg", "old bytes", kTime);
    return scratch / "out.pkg";
  };
  const auto readOnly = [regular](const std::filesystem::path& scratch) {
    const std::filesystem::path path = regular(scratch);
    makeReadOnly(path);
    return path;
  };
  // The device, folder and FIFO cases pass force as true, so --force must not open them up: it
  // only lifts the read-only refusal.
  std::vector<OutputCase> cases = {
      {"a new file", [](const std::filesystem::path& scratch) { return scratch / "new.pkg"; }, false, ""},
      {"an existing regular file", regular, false, ""},
      {"a read-only file", readOnly, false, "it is read-only (--force replaces it)"},
      {"a read-only file with --force", readOnly, true, ""},
      {"a folder",
       [](const std::filesystem::path& scratch) {
         std::filesystem::create_directories(scratch / "folder.pkg");
         return scratch / "folder.pkg";
       },
       true, "it is a folder"},
      {"a path whose folder is missing",
       [](const std::filesystem::path& scratch) { return scratch / "nodir" / "sub" / "out.pkg"; }, false,
       "does not exist"},
      {"a path below a file",
       [regular](const std::filesystem::path& scratch) { return regular(scratch) / "out.pkg"; }, false,
       "is not a folder"},
#ifdef _WIN32
      {"the device NUL", [](const std::filesystem::path&) { return std::filesystem::path(L"NUL"); }, true,
       "it is a device, not a regular file"},
#else
      {"the null device", [](const std::filesystem::path& scratch) { return deviceLike(scratch, "null", 3); }, true,
       "it is a device, not a regular file"},
      {"the full device", [](const std::filesystem::path& scratch) { return deviceLike(scratch, "full", 7); }, true,
       "it is a device, not a regular file"},
      {"a FIFO",
       [](const std::filesystem::path& scratch) {
         mkfifo((scratch / "fifo.pkg").c_str(), 0644);
         return scratch / "fifo.pkg";
       },
       true, "it is a FIFO (named pipe), not a regular file"},
      {"a socket",
       [](const std::filesystem::path& scratch) {
         makeSocket(scratch / "socket.pkg");
         return scratch / "socket.pkg";
       },
       true, "it is a socket, not a regular file"},
      {"a symbolic link to a regular file",
       [regular](const std::filesystem::path& scratch) {
         // The link is expected to survive as a link, with the package written into its target;
         // the check on typeOf after a successful run compares against symlink, not regular.
         std::filesystem::create_symlink(regular(scratch), scratch / "link.pkg");
         return scratch / "link.pkg";
       },
       false, ""},
#endif
  };
  return cases;
}

TEST(Outputs, OnlyRegularFilesAreWrittenAndEveryRefusalLeavesNothing) {
  // Each case gets a fresh scratch folder and game folder, so no case sees the files or
  // temporaries of another.
  for (const OutputCase& each : outputCases()) {
    SCOPED_TRACE(each.what);
    ScratchFolder scratch;
    const std::filesystem::path folder = makeGameFolder(scratch.path);
    const std::filesystem::path output = each.prepare(scratch.path);
    // is_regular_file follows links, so for the symbolic-link case "existed" is true and before
    // holds the target's old bytes.
    const bool existed = std::filesystem::is_regular_file(output);
    const std::vector<uint8_t> before = existed ? readBytes(output) : std::vector<uint8_t>{};
    const bool wasReadOnly = existed && isReadOnly(output);
#ifndef _WIN32
    // Taken with symlink_status, so a link, FIFO, socket or device must still be that same kind of
    // file after the run.
    const std::filesystem::file_type typeBefore = typeOf(output);
#endif

    std::vector<std::string> arguments = {"pack", pathArgument(folder), "-o", pathArgument(output)};
    if (each.force) arguments.push_back("--force");
    const ToolRun run = runTool(arguments);
    const std::string expected = each.message;
    if (expected.empty()) {
      EXPECT_EQ(run.code, 0) << run.err;
      EXPECT_EQ(run.err, "");
      ASSERT_TRUE(std::filesystem::is_regular_file(output));
      const ToolRun verify = runTool({"verify", pathArgument(output)});
      EXPECT_EQ(verify.code, 0) << verify.out;
      // Compared with the state before the run, so the forced read-only case must come out
      // read-only again, and the writable cases must stay writable.
      EXPECT_EQ(isReadOnly(output), wasReadOnly) << "the replaced file's permissions are kept";
#ifndef _WIN32
      // A new file has type not_found before the run and must end up as a regular file; every
      // other successful case must keep its type, so a link stays a link.
      EXPECT_EQ(typeOf(output), typeBefore == std::filesystem::file_type::not_found ? std::filesystem::file_type::regular
                                                                                      : typeBefore);
#endif
    } else {
      EXPECT_EQ(run.code, 1);
      EXPECT_EQ(run.out, "");
      // The path must be printed in the same form as it was passed, through pathArgument, not in a
      // resolved form or the name of a temporary file.
      EXPECT_TRUE(run.err.starts_with("pkgtool pack: cannot write " + pathArgument(output) + ": ")) << run.err;
      EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
      // The error text must not mention a temporary file, and must not contain text in the form of
      // a Windows error.
      EXPECT_EQ(run.err.find(".pkgtool-"), std::string::npos) << run.err;
      EXPECT_EQ(run.err.find("Windows error"), std::string::npos) << run.err;
      // Only outputs that were regular files beforehand have bytes and permissions to compare; for
      // devices, folders and paths that do not exist, only the type check below applies.
      if (existed) {
        EXPECT_EQ(readBytes(output), before);
        EXPECT_EQ(isReadOnly(output), wasReadOnly);
      }
#ifndef _WIN32
      EXPECT_EQ(typeOf(output), typeBefore);
#endif
    }
    // NUL has no parent folder, so its empty parent_path is replaced by the scratch folder.
    const std::filesystem::path outputFolder = output.parent_path().empty() ? scratch.path : output.parent_path();
    EXPECT_EQ(temporariesIn(outputFolder), std::vector<std::string>{});
    EXPECT_EQ(temporariesIn(scratch.path), std::vector<std::string>{});
    // The missing-folder case must be refused without pkgtool creating the folders it lacks.
    EXPECT_FALSE(std::filesystem::exists(scratch.path / "nodir"));
  }
}

// embed and extract write through the same rules and take --force too.
TEST(Outputs, EmbedAndExtractReplaceReadOnlyFilesOnlyWithForce) {
  ScratchFolder scratch;
  const std::filesystem::path folder = makeGameFolder(scratch.path);
  const std::filesystem::path package = scratch.path / "update.pkg";
  // A valid package is needed first, both as the input to embed and as the source that extract
  // unpacks.
  ASSERT_EQ(runTool({"pack", pathArgument(folder), "-o", pathArgument(package)}).code, 0);
  const std::filesystem::path stub = scratch.path / "updater.exe";
  // makeFixtureImage({}) is an executable with no resources, which embed accepts as a stub.
  writeTimedFile(stub, makeFixtureImage({}), kTime);
  const std::filesystem::path exe = scratch.path / "update.exe";
  const std::filesystem::path out = scratch.path / "out";
  std::filesystem::create_directories(out);
  writeTimedFile(exe, "old", kTime);
  writeTimedFile(out / "GAME.EXE", "old", kTime);
  makeReadOnly(exe);
  makeReadOnly(out / "GAME.EXE");

  const std::vector<std::string> embed = {"embed", "--stub", pathArgument(stub), "--package", pathArgument(package),
                                          "-o", pathArgument(exe)};
  const std::vector<std::string> extract = {"extract", pathArgument(package), "-C", pathArgument(out)};
  // Each command is paired with the file it writes: embed writes the -o file, and extract writes
  // GAME.EXE below the -C folder, where a read-only copy was placed.
  for (const auto& [arguments, written] : {std::pair{embed, exe}, std::pair{extract, out / "GAME.EXE"}}) {
    const ToolRun refused = runTool(arguments);
    EXPECT_EQ(refused.code, 1) << arguments[0];
    EXPECT_NE(refused.err.find("cannot write " + pathArgument(written) + ": it is read-only"), std::string::npos)
        << refused.err;
    // The refusal must leave the old three bytes in place.
    EXPECT_EQ(readBytes(written), bytesOf("old"));

    std::vector<std::string> forced = arguments;
    forced.push_back("--force");
    const ToolRun replaced = runTool(forced);
    EXPECT_EQ(replaced.code, 0) << replaced.err;
    EXPECT_NE(readBytes(written), bytesOf("old"));
    // --force replaces the content but keeps the file read-only, matching the rule the pack test
    // checks.
    EXPECT_TRUE(isReadOnly(written));
  }
}

#ifndef _WIN32
// A write that fails half way (here: past the file size limit) names the
// user's path and the system's reason, and leaves neither a partial package
// nor a temporary file.
TEST(Outputs, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  ScratchFolder scratch;
  const std::filesystem::path folder = makeGameFolder(scratch.path);
  // 200000 noise bytes do not compress, so the package must pass the 100000-byte limit set below
  // and the write fails partway through.
  writeTimedFile(folder / "NOISE.BIN", noiseBytes(200000), kTime);
  const std::filesystem::path output = scratch.path / "out.pkg";
  writeTimedFile(output, "old bytes", kTime);

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the process,
  // so pkgtool can report the error.
  const auto previous = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, so the setrlimit call after the run can raise it back to the
  // saved value.
  small.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const ToolRun run = runTool({"pack", pathArgument(folder), "-o", pathArgument(output)});
  // Restored at once, so the comparisons and the scratch-folder cleanup that follow are not
  // limited by the 100000-byte cap.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);

  EXPECT_EQ(run.code, 1);
  // The last line (the check's findings about the unused entry come first).
  const std::string expected = "pkgtool pack: cannot write " + pathArgument(output) + ": " + std::strerror(EFBIG) + "\n";
  // Guards the substr below, which would throw if the error output were shorter than the expected
  // line.
  ASSERT_GE(run.err.size(), expected.size());
  EXPECT_EQ(run.err.substr(run.err.size() - expected.size()), expected) << run.err;
  EXPECT_EQ(readBytes(output), bytesOf("old bytes"));
  EXPECT_EQ(temporariesIn(scratch.path), std::vector<std::string>{});
}
#endif

}  // namespace
