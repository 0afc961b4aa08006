// pkgtool's own files: paths from and to UTF-8 text, and whole files read
// into memory (implemented per system in os_posix.cpp and os_win32.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

std::filesystem::path pathFromUtf8(std::string_view utf8);
// The path as UTF-8 text for messages and output.
std::string pathText(const std::filesystem::path& path);

// Reads a whole regular file; a folder, device, FIFO or socket is refused
// without being read, and so are files larger than maxSize bytes and files
// that change size while they are read. 1 on success; 0 with a reason in
// `error` that names the path.
int readWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string& error,
                  uint64_t maxSize = 0xFFFFFFFFu);
