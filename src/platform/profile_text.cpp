#include "platform/profile_text.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "platform/code_page.h"

namespace plat {
namespace {

uint8_t byteAt(std::string_view text, size_t at) { return static_cast<uint8_t>(text[at]); }

// Code page 932 trail bytes (lead bytes: platform/code_page.h).
bool isTrailByte(uint8_t byte) { return byte >= 0x40 && byte <= 0xFC && byte != 0x7F; }

bool isProfileSpace(uint8_t byte) { return (byte >= 0x09 && byte <= 0x0D) || byte == 0x20 || byte == 0x1A; }

uint8_t foldAscii(uint8_t byte) { return byte >= 'A' && byte <= 'Z' ? static_cast<uint8_t>(byte - 'A' + 'a') : byte; }

// What the platform's conversion makes of a character it cannot read.
constexpr std::string_view kUnreadableCharacter = "\x81\x45";

// The text as the platform's code page conversion leaves it: afterwards every
// lead byte is followed by a trail byte, so no trail byte can be taken for a
// line end, a blank, a bracket or an equals sign.
std::string normalizeText(std::string_view text) {
  std::string normalized;
  normalized.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    if (!isLeadByte(byteAt(text, at))) {
      normalized += text[at++];
    } else if (at + 1 < text.size() && text[at + 1] != '\0') {
      if (isTrailByte(byteAt(text, at + 1))) {
        normalized.append(text.substr(at, 2));
      } else {
        normalized.append(kUnreadableCharacter);
      }
      at += 2;
    } else {
      normalized.append(kUnreadableCharacter);
      at += 1;
    }
  }
  return normalized;
}

// Length of the character at `at` of a normalized text.
size_t charLength(std::string_view text, size_t at) { return isLeadByte(byteAt(text, at)) ? 2 : 1; }

// Trail bytes are never white space, so both ends can be trimmed byte-wise.
std::string_view trimSpace(std::string_view text) {
  while (!text.empty() && isProfileSpace(byteAt(text, 0))) text.remove_prefix(1);
  while (!text.empty() && isProfileSpace(byteAt(text, text.size() - 1))) text.remove_suffix(1);
  return text;
}

std::string_view cutAtZero(std::string_view text) { return text.substr(0, text.find('\0')); }

bool namesMatch(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t at = 0; at < a.size();) {
    if (isLeadByte(byteAt(a, at))) {
      if (a.substr(at, 2) != b.substr(at, 2)) return false;
      at += 2;
      continue;
    }
    if (foldAscii(byteAt(a, at)) != foldAscii(byteAt(b, at))) return false;
    ++at;
  }
  return true;
}

// The name of a section line, or nothing for any other line.
std::optional<std::string_view> sectionName(std::string_view line) {
  if (line.empty() || line[0] != '[') return std::nullopt;
  size_t close = std::string_view::npos;
  for (size_t at = 1; at < line.size(); at += charLength(line, at)) {
    if (line[at] == ']') close = at;
  }
  if (close == std::string_view::npos) return std::nullopt;
  return cutAtZero(trimSpace(line.substr(1, close - 1)));
}

struct KeyLine {
  std::string_view name;
  std::optional<std::string_view> value;  // none when the line has no '='
};

KeyLine parseKeyLine(std::string_view line) {
  for (size_t at = 0; at < line.size(); at += charLength(line, at)) {
    if (line[at] == '=') return {cutAtZero(trimSpace(line.substr(0, at))), cutAtZero(trimSpace(line.substr(at + 1)))};
  }
  return {cutAtZero(line), std::nullopt};
}

// Stores a value by the platform's rules (see the header): cut by characters,
// then by bytes, quotes removed when asked. `size` is at least 1.
uint32_t storeValue(std::string_view value, bool removeQuotes, char* buffer, uint32_t size) {
  bool quoted = false;
  if (removeQuotes && value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
    quoted = true;
    value.remove_prefix(1);
  }
  size_t characters = 0;
  for (size_t at = 0; at < value.size(); at += charLength(value, at)) ++characters;

  const size_t limit = size - 1;
  size_t taken = std::min(characters, limit);
  // The platform drops the last stored character of a quoted value that was
  // not cut by more than that character; normally the closing quote.
  if (quoted && size >= characters && taken > 0) --taken;

  size_t bytes = 0;
  for (size_t count = 0; count < taken; ++count) bytes += charLength(value, bytes);
  if (bytes <= limit) {
    std::memcpy(buffer, value.data(), bytes);
    buffer[bytes] = '\0';
    return static_cast<uint32_t>(bytes);
  }
  // More bytes than the buffer holds: whole characters only, and the
  // platform reports the full size.
  size_t fitting = 0;
  while (fitting + charLength(value, fitting) <= limit) fitting += charLength(value, fitting);
  std::memcpy(buffer, value.data(), fitting);
  buffer[limit] = '\0';
  return static_cast<uint32_t>(limit);
}

// The default as the platform takes it: trailing spaces dropped.
std::string defaultText(const char* defaultValue) {
  std::string_view text = defaultValue != nullptr ? defaultValue : "";
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return normalizeText(text);
}

// The value of key in the first section named section; none when the section
// or the key is missing or the key line has no '='.
std::optional<std::string_view> findValue(std::string_view text, std::string_view section, std::string_view key) {
  bool inSection = namesMatch("", section);  // the keys before the first section line
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    const std::string_view line = trimSpace(text.substr(at, end - at));
    at = end + 1;
    if (line.empty()) continue;
    if (const auto name = sectionName(line)) {
      if (inSection) return std::nullopt;  // only the first section of the name counts
      inSection = namesMatch(*name, section);
      continue;
    }
    if (!inSection) continue;
    const KeyLine keyLine = parseKeyLine(line);
    if (namesMatch(keyLine.name, key)) return keyLine.value;
  }
  return std::nullopt;
}

}  // namespace

uint32_t readProfileText(std::string_view fileText, const char* section, const char* key, const char* defaultValue,
                         char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return 0;
  if (section == nullptr || key == nullptr) {
    buffer[0] = '\0';
    return 0;
  }
  const std::string text = normalizeText(fileText);
  const std::string sectionWanted = normalizeText(section);
  const std::string keyWanted = normalizeText(key);
  const std::optional<std::string_view> value = findValue(text, trimSpace(sectionWanted), trimSpace(keyWanted));
  if (value) return storeValue(*value, true, buffer, size);
  return storeValue(defaultText(defaultValue), true, buffer, size);
}

uint32_t readProfileDefault(const char* defaultValue, char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return 0;
  return storeValue(defaultText(defaultValue), false, buffer, size);
}

}  // namespace plat
