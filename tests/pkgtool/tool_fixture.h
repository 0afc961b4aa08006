// Helpers for the pkgtool tests: a scratch folder, files with exact times,
// pkgtool run in-process with its output captured.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "system/os_services.h"

// A fresh folder, removed with everything in it at the end of the scope.
struct ScratchFolder {
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::filesystem::path path;
};

// UTF-8 text of a u8"" literal (other literals are code page 932 in this
// build).
std::string utf8(std::u8string_view text);
std::filesystem::path utf8Path(std::u8string_view text);

// Windows ticks of a UTC date and time, with ten-millionths of a second.
FileTicks ticksAt(int year, int month, int day, int hour, int minute, int second, uint32_t fraction = 0);

// Writes a file with the given last-write time.
void writeTimedFile(const std::filesystem::path& path, std::string_view bytes, FileTicks time);
void writeTimedFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, FileTicks time);
// Writes a file as pkgtool writes its outputs (the time is the time of writing).
void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readBytes(const std::filesystem::path& path);
FileTicks lastWriteOf(const std::filesystem::path& path);
// The names in a folder, sorted (UTF-8).
std::vector<std::string> namesIn(const std::filesystem::path& folder);

struct ToolRun {
  int code;
  std::string out;
  std::string err;
};
// pkgtool with these arguments (UTF-8), as its main() would run it.
ToolRun runTool(const std::vector<std::string>& arguments);

std::string pathArgument(const std::filesystem::path& path);

// Bytes that compress well, and bytes that do not (a fixed pseudo-random
// sequence).
std::vector<uint8_t> compressibleBytes(size_t size);
std::vector<uint8_t> noiseBytes(size_t size, uint32_t seed = 1);
