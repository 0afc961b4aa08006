#include "settings/profile_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/notices.h"
#include "core/text.h"

namespace {

constexpr const char* kSetupSection = "SETUP";
constexpr uint32_t kIntegerSize = 20;

// Reads section/key of the profile file at path into buffer. Everything
// after the value's terminator, to the end of the `size` bytes, is zero
// afterwards whatever the platform left there, and a missing value leaves the
// whole buffer zero: the list tokenizer relies on it.
int readProfileValue(const char* path, const char* section, const char* key, char* buffer, uint32_t size) {
  if (size == 0) return 0;
  std::memset(buffer, 0, size);
  const uint32_t stored = plat::readProfileString(section, key, "", buffer, size, path);
  if (stored == 0) {
    std::memset(buffer, 0, size);
    return 0;
  }
  const size_t length = strnlen(buffer, size - 1);
  std::memset(buffer + length, 0, size - length);
  return 1;
}

}  // namespace

int32_t parseDecimalNumber(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  constexpr int64_t kLimit = int64_t{INT32_MAX} + 1;
  int64_t magnitude = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    magnitude = std::min(magnitude * 10 + (*text - '0'), kLimit);
  }
  if (negative) return static_cast<int32_t>(-magnitude);
  return static_cast<int32_t>(std::min<int64_t>(magnitude, INT32_MAX));
}

int readManifestKey(const UpdaterState& state, const char* section, const char* key, char* buffer, uint32_t size) {
  if (readProfileValue(state.tempManifestPath, section, key, buffer, size)) return 1;
  if (state.quietMissingKeys == 0) {
    char notice[kLongTextSize];
    formatText(notice, sizeof notice, "%s : %s キーが存在しません", section, key);
    showSettingsNotice(state, notice);
  }
  return 0;
}

int readSetupKey(const UpdaterState& state, const char* key, char* buffer, uint32_t size) {
  if (readProfileValue(state.setupIniPath, kSetupSection, key, buffer, size)) return 1;
  if (state.quietMissingKeys == 0) {
    char notice[kLongTextSize];
    formatText(notice, sizeof notice, "SETUP.INI : %s キーが存在しません", key);
    showSettingsNotice(state, notice);
  }
  return 0;
}

int readSetupInt(const UpdaterState& state, const char* key, int32_t* value) {
  char text[kIntegerSize];
  if (!readSetupKey(state, key, text, sizeof text)) return 0;
  *value = parseDecimalNumber(text);
  return 1;
}

int isBlank(uint8_t byte) { return byte == '\t' || byte == ' ' ? 1 : 0; }

int isFieldEnd(uint8_t byte) { return byte == '\0' || byte == '\n' || byte == '\r' || byte == ',' ? 1 : 0; }

int nextListField(UpdaterState& state, char (&field)[kPathSize], ListCursor& cursor) {
  const char* at = cursor.at;
  const char* const end = cursor.end;
  while (at < end && isBlank(static_cast<uint8_t>(*at))) ++at;
  if (at >= end || isFieldEnd(static_cast<uint8_t>(*at))) {
    cursor.at = at;
    return 0;
  }
  if (at + 1 < end && at[1] == ':') {
    state.currentDiscNumber = *at >= '0' && *at <= '9' ? *at - '0' : 0;
    at += 2;
  }
  // Copy up to the field end; a field longer than the buffer is cut at its
  // limit, before a double-byte character that would not fit whole, and the
  // rest of it is passed over.
  size_t length = 0;
  bool full = false;
  bool trailNext = false;
  while (at < end) {
    const auto byte = static_cast<uint8_t>(*at++);
    if (isFieldEnd(byte)) break;
    if (full) continue;
    const size_t needed = !trailNext && isLeadByte(byte) ? 2 : 1;
    if (length + needed > kPathSize - 1) {
      full = true;
      continue;
    }
    trailNext = !trailNext && isLeadByte(byte);
    field[length++] = static_cast<char>(byte);
  }
  field[length] = '\0';
  cursor.at = at;
  return 1;
}
