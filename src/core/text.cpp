#include "core/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

size_t charLength(const char* text) {
  const auto lead = static_cast<uint8_t>(text[0]);
  if (lead == 0) return 0;
  if (isLeadByte(lead) && text[1] != '\0') return 2;
  return 1;
}

// Largest prefix of text no longer than limit that does not end inside a
// double-byte character.
static size_t cutLength(std::string_view text, size_t limit) {
  size_t at = 0;
  while (at < text.size() && text[at] != '\0') {
    size_t step = (isLeadByte(static_cast<uint8_t>(text[at])) && at + 1 < text.size() && text[at + 1] != '\0') ? 2 : 1;
    if (at + step > limit) break;
    at += step;
  }
  return at;
}

void copyText(char* dest, size_t capacity, std::string_view text) {
  if (capacity == 0) return;
  const size_t length = cutLength(text, capacity - 1);
  std::memmove(dest, text.data(), length);
  dest[length] = '\0';
}

void formatTextList(char* dest, size_t capacity, const char* format, va_list args) {
  if (capacity == 0) return;
  // Formatted into a larger buffer first, so that the cut at capacity falls
  // on a character boundary instead of wherever vsnprintf stops.
  char buffer[4096];
  const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (written < 0) {
    dest[0] = '\0';
    return;
  }
  copyText(dest, capacity, std::string_view(buffer, std::strlen(buffer)));
}

void formatText(char* dest, size_t capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatTextList(dest, capacity, format, args);
  va_end(args);
}

static bool isFolderSeparator(char byte) { return byte == '\\' || byte == '/' || byte == ':'; }

size_t folderLength(const char* path) {
  size_t folder = 0;
  for (size_t at = 0; path[at] != '\0';) {
    const char byte = path[at];
    const size_t step = charLength(path + at);
    at += step;
    if (step == 1 && isFolderSeparator(byte)) folder = at;
  }
  return folder;
}

std::string_view lastNameOf(const char* path) {
  size_t start = 0;
  size_t end = 0;
  size_t componentStart = 0;
  for (size_t at = 0; path[at] != '\0';) {
    const size_t step = charLength(path + at);
    if (step == 1 && isFolderSeparator(path[at])) {
      componentStart = at + 1;
      // What stands before a colon is a drive, no name.
      if (path[at] == ':') start = end = componentStart;
    } else {
      start = componentStart;
      end = at + step;
    }
    at += step;
  }
  return std::string_view(path + start, end - start);
}

bool endsInSeparator(const char* text) {
  bool separator = false;
  for (size_t step; (step = charLength(text)) != 0; text += step) {
    separator = step == 1 && (*text == '\\' || *text == '/');
  }
  return separator;
}

int joinPath(char* path, size_t capacity, std::string_view component) {
  size_t length = std::strlen(path);
  const bool needsSeparator = length > 0 && !endsInSeparator(path);
  const size_t total = length + (needsSeparator ? 1 : 0) + component.size();
  if (total + 2 > capacity) return 0;
  if (needsSeparator) path[length++] = '\\';
  std::memcpy(path + length, component.data(), component.size());
  length += component.size();
  path[length] = '\0';
  path[length + 1] = '\0';
  return 1;
}

int32_t lastComponentOffset(const char* name) {
  int32_t offset = 0;
  int32_t at = 0;
  for (size_t step; (step = charLength(name + at)) != 0;) {
    at += static_cast<int32_t>(step);
    if (step == 1 && name[at - 1] == '\\') offset = at;
  }
  return offset;
}
