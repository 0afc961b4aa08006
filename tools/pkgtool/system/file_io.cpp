/*
 * Converts paths to and from UTF-8 and loads whole files into memory. The conversions go through
 * u8string, so the text is taken as UTF-8 whatever the locale. readWholeFile first checks that the
 * path is a regular file no larger than maxSize. It then reads exactly that many bytes and refuses
 * the file if more remain; a file that shrank fails the read itself.
 */
#include "system/file_io.h"

#include <fstream>

std::filesystem::path pathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string pathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

int readWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string& error,
                  uint64_t maxSize) {
  std::error_code code;
  // exists is asked only to choose the message, so a missing path and a folder or device get
  // different reasons.
  if (!std::filesystem::is_regular_file(path, code)) {
    error = std::filesystem::exists(path, code) ? pathText(path) + " is not a regular file"
                                                 : "no such file: " + pathText(path);
    return 0;
  }
  const uintmax_t size = std::filesystem::file_size(path, code);
  if (code) {
    error = "cannot read " + pathText(path) + ": " + code.message();
    return 0;
  }
  if (size > maxSize) {
    error = pathText(path) + " is too large (" + std::to_string(size) + " bytes; at most " + std::to_string(maxSize) +
            ")";
    return 0;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + pathText(path);
    return 0;
  }
  bytes.resize(static_cast<size_t>(size));
  // An empty file skips the read and only goes through the growth check.
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    error = "cannot read " + pathText(path);
    return 0;
  }
  // A file that grew while it was read is read again by nobody: refuse it.
  if (in.peek() != std::char_traits<char>::eof()) {
    error = pathText(path) + " changed while it was read";
    return 0;
  }
  return 1;
}
