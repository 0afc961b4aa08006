// pkgtool's own files: paths from and to UTF-8 text, and whole files read
// into memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

std::filesystem::path pathFromUtf8(std::string_view utf8);
// The path as UTF-8 text for messages and output.
std::string pathText(const std::filesystem::path& path);

// Reads a whole regular file. Files larger than maxSize bytes are refused.
// 1 on success; 0 with a reason in `error`.
int readWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string& error,
                  uint64_t maxSize = 0xFFFFFFFFu);
