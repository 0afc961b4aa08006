#include "platform/profile_text.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "platform/code_page.h"
#include "platform/platform.h"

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

// Steps to the next line at `at` that is a section or a key line, with its
// number; false at the end of the text. `number` is the number of the line
// at `at`.
bool nextProfileLine(std::string_view text, size_t& at, uint32_t& number, ProfileLine& found) {
  while (at < text.size()) {
    const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    const std::string_view line = trimSpace(text.substr(at, end - at));
    const bool crLf = end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n';
    at = end + (crLf ? 2 : 1);
    const uint32_t lineNumber = number++;
    if (line.empty()) continue;
    if (const auto name = sectionName(line)) {
      found = {lineNumber, true, *name, std::nullopt};
    } else {
      const KeyLine keyLine = parseKeyLine(line);
      found = {lineNumber, false, keyLine.name, keyLine.value};
    }
    return true;
  }
  return false;
}

// The value of key in the first section named section; none when the section
// or the key is missing or the key line has no '='.
std::optional<std::string_view> findValue(std::string_view text, std::string_view section, std::string_view key) {
  bool inSection = namesMatch("", section);  // the keys before the first section line
  size_t at = 0;
  uint32_t number = 1;
  ProfileLine line;
  while (nextProfileLine(text, at, number, line)) {
    if (line.isSection) {
      if (inSection) return std::nullopt;  // only the first section of the name counts
      inSection = namesMatch(line.name, section);
      continue;
    }
    if (inSection && namesMatch(line.name, key)) return line.value;
  }
  return std::nullopt;
}

// ---- byte-order marks ------------------------------------------------------------

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr char16_t kReplacementCharacter = 0xFFFD;

void appendCodePoint(uint32_t codePoint, std::u16string& units) {
  if (codePoint < 0x10000) {
    units += static_cast<char16_t>(codePoint);
    return;
  }
  codePoint -= 0x10000;
  units += static_cast<char16_t>(0xD800 + (codePoint >> 10));
  units += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
}

// UTF-8 to UTF-16 with the platform's replacements (see the header).
void decodeUtf8(std::string_view bytes, std::u16string& units) {
  for (size_t at = 0; at < bytes.size();) {
    const uint8_t lead = byteAt(bytes, at);
    size_t length = 0;
    uint32_t codePoint = 0;
    uint8_t low = 0x80;  // the range of the second byte
    uint8_t high = 0xBF;
    if (lead < 0x80) {
      length = 1;
      codePoint = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      codePoint = lead & 0x0Fu;
      low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
      high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      codePoint = lead & 0x07u;
      low = lead == 0xF0 ? 0x90 : 0x80;
      high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing beyond U+10FFFF
    }
    size_t next = at + 1;
    bool broken = length == 0;
    for (size_t count = 1; !broken && count < length; ++count) {
      const uint8_t byte = next < bytes.size() ? byteAt(bytes, next) : 0;
      if (next >= bytes.size() || byte < 0x80 || byte > 0xBF) {
        broken = true;  // cut short: the byte stays for the next character
      } else if (count == 1 && (byte < low || byte > high)) {
        broken = true;  // broken at the second byte, which goes with the lead
        ++next;
      } else {
        codePoint = (codePoint << 6) | (byte & 0x3Fu);
        ++next;
      }
    }
    if (broken) {
      units += kReplacementCharacter;
    } else {
      appendCodePoint(codePoint, units);
    }
    at = next;
  }
}

void decodeUtf16(std::string_view bytes, bool littleEndian, std::u16string& units) {
  for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
    const uint8_t first = byteAt(bytes, at);
    const uint8_t second = byteAt(bytes, at + 1);
    units += static_cast<char16_t>(littleEndian ? first | second << 8 : second | first << 8);
  }
}

}  // namespace

ProfileEncoding detectProfileEncoding(std::string_view fileText) {
  if (fileText.starts_with(kUtf8Mark)) return ProfileEncoding::Utf8;
  if (fileText.starts_with("\xFF\xFE")) return ProfileEncoding::Utf16Le;
  if (fileText.starts_with("\xFE\xFF")) return ProfileEncoding::Utf16Be;
  return ProfileEncoding::CodePage;
}

std::u16string decodeUnicodeProfile(std::string_view fileText) {
  std::u16string units;
  switch (detectProfileEncoding(fileText)) {
    case ProfileEncoding::Utf8:
      decodeUtf8(fileText.substr(kUtf8Mark.size()), units);
      break;
    case ProfileEncoding::Utf16Le:
      decodeUtf16(fileText.substr(2), true, units);
      break;
    case ProfileEncoding::Utf16Be:
      decodeUtf16(fileText.substr(2), false, units);
      break;
    case ProfileEncoding::CodePage:
      break;
  }
  return units;
}

std::string decodeProfileText(std::string_view fileText) {
  if (detectProfileEncoding(fileText) == ProfileEncoding::CodePage) return normalizeText(fileText);
  const std::u16string units = decodeUnicodeProfile(fileText);
  std::string text;
  text.reserve(units.size() * 2);
  for (const char16_t unit : units) {
    char bytes[2];
    text.append(bytes, narrowUnicodeUnit(unit, bytes, nullptr));
  }
  return text;
}

std::vector<ProfileLine> listProfileLines(std::string_view decodedText) {
  std::vector<ProfileLine> lines;
  size_t at = 0;
  uint32_t number = 1;
  ProfileLine line;
  while (nextProfileLine(decodedText, at, number, line)) lines.push_back(line);
  return lines;
}

bool profileNamesMatch(std::string_view a, std::string_view b) { return namesMatch(a, b); }

uint32_t readProfileText(std::string_view fileText, const char* section, const char* key, const char* defaultValue,
                         char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return 0;
  return readDecodedProfileText(decodeProfileText(fileText), section, key, defaultValue, buffer, size);
}

uint32_t readDecodedProfileText(std::string_view text, const char* section, const char* key,
                                const char* defaultValue, char* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return 0;
  if (section == nullptr || key == nullptr) {
    buffer[0] = '\0';
    return 0;
  }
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
