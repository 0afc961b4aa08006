/*
 * Implements the test helpers declared in tool_fixture.h on top of pkgtool's own file functions.
 * Each ScratchFolder gets a name built from the test name, a process-wide counter and a random
 * number. A leftover folder of that name is cleared before use, and the destructor removes the
 * folder quietly. The write helpers fail through gtest assertions, and the read helpers fail
 * through expectations. runTool calls runPkgtool in this process with string streams and hands
 * back the exit code and both outputs. The byte generators are deterministic, so tests can repeat.
 */
#include "tool_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <sstream>

#include "commands/cli.h"
#include "system/file_io.h"
#include "support/package_fixture.h"

namespace {

// Shared by every ScratchFolder in the process; being atomic, two folders made at the same time
// still get different numbers.
std::atomic<unsigned> scratchCounter{0};

}  // namespace

ScratchFolder::ScratchFolder() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = "pkgtool-test-";
  // Outside a running test there is no test info, so the name part is "x".
  name += test != nullptr ? test->name() : "x";
  // Test programs may run side by side.
  name.append("-").append(std::to_string(scratchCounter++)).append("-").append(std::to_string(std::random_device{}()));
  path = std::filesystem::temp_directory_path() / name;
  // A folder of the same name left by an earlier run would otherwise bring its files into the new
  // test.
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
}

ScratchFolder::~ScratchFolder() {
  // The error_code overload keeps the destructor from throwing when something in the folder cannot
  // be removed.
  std::error_code code;
  std::filesystem::remove_all(path, code);
}

std::string utf8(std::u8string_view text) { return std::string(text.begin(), text.end()); }
std::filesystem::path utf8Path(std::u8string_view text) { return std::filesystem::path(std::u8string(text)); }

FileTicks ticksAt(int year, int month, int day, int hour, int minute, int second, uint32_t fraction) {
  // The fraction is added as raw ticks of ten-millionths of a second, so 5000000 adds half a
  // second.
  return fileTimeOf(year, month, day, hour, minute, second) + fraction;
}

void writeTimedFile(const std::filesystem::path& path, std::string_view bytes, FileTicks time) {
  writeTimedFile(path, std::vector<uint8_t>(bytes.begin(), bytes.end()), time);
}

void writeTimedFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, FileTicks time) {
  std::string error;
  // ASSERT_EQ in a void helper leaves only this function on failure; the calling test keeps
  // running unless it checks HasFatalFailure.
  ASSERT_EQ(writeFileAtomically(path, bytes, &time, error), 1) << error;
}

void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::string error;
  ASSERT_EQ(writeFileAtomically(path, bytes, nullptr, error), 1) << error;
}

std::vector<uint8_t> readBytes(const std::filesystem::path& path) {
  std::vector<uint8_t> bytes;
  std::string error;
  // EXPECT rather than ASSERT because gtest's ASSERT cannot be used in a function that returns a
  // value.
  EXPECT_EQ(readWholeFile(path, bytes, error), 1) << error;
  return bytes;
}

FileTicks lastWriteOf(const std::filesystem::path& path) {
  FileTicks ticks = 0;
  std::string error;
  EXPECT_EQ(readLastWriteTime(path, &ticks, error), 1) << error;
  return ticks;
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code code;
  // A folder that cannot be opened sets the code and gives an empty list instead of throwing.
  for (const auto& item : std::filesystem::directory_iterator(folder, code)) names.push_back(pathText(item.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

ToolRun runTool(const std::vector<std::string>& arguments) {
  std::ostringstream out;
  std::ostringstream err;
  const ToolStreams streams{out, err, false};
  const int code = runPkgtool(arguments, streams);
  return {code, out.str(), err.str()};
}

std::string pathArgument(const std::filesystem::path& path) { return pathText(path); }

std::vector<uint8_t> compressibleBytes(size_t size) {
  std::vector<uint8_t> bytes(size);
  const std::string_view text = "the quick brown fox jumps over the lazy dog; ";
  // Every 997 bytes the letters shift by 0, 1 or 2, so the data is not one repeated 45-byte phrase
  // but still compresses well; byte 997 is text[7] ('c') plus 1, which is 'd'.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(text[i % text.size()] + (i / 997) % 3);
  return bytes;
}

std::vector<uint8_t> noiseBytes(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  // A 13/17/5 xorshift over 32 bits; seed 0 starts from state 1, not the zero state that xorshift
  // never leaves.
  uint32_t state = seed * 2654435761u + 1;
  for (uint8_t& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The top byte of each state is taken as the output byte.
    byte = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}
