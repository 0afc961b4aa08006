/*
 * Converts package entry names between UTF-8 and code page 932 and judges whether they are usable.
 * encodeEntryName accepts a name only when UTF-8 to code page 932 and back gives the same bytes;
 * on failure, explainUnconvertible walks the name one UTF-8 character at a time to name the first
 * one at fault. displayName and isPlainFileName step through code page 932 bytes with isLeadByte,
 * so the second byte of a double-byte character is never read as '\\' or another ASCII character.
 * compareNamesNoCase folds only ASCII letters outside double-byte characters, and
 * precedesInPackage breaks its ties by plain bytes, giving a total order.
 */
#include "archive/entry_names.h"

#include <cstdint>
#include <cstdio>

#include "core/text.h"
#include "system/os_services.h"

namespace {

// Length of the UTF-8 sequence that starts with `lead`; 0 for a byte that
// cannot start one.
size_t utf8SequenceLength(uint8_t lead) {
  // Continuation bytes (0x80-0xBF), 0xC0, 0xC1 and 0xF5-0xFF all give 0. Continuation bytes
  // themselves are not checked here.
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

uint32_t decodeCodePoint(std::string_view sequence) {
  const auto lead = static_cast<uint8_t>(sequence[0]);
  if (sequence.size() == 1) return lead;
  // 0x7F >> length keeps the lead's payload bits (0x1F, 0x0F or 0x07). For C3 A9, (0xC3 & 0x1F) =
  // 3, and 3 << 6 | 0x29 = 0xE9.
  uint32_t value = lead & (0x7F >> sequence.size());
  for (size_t i = 1; i < sequence.size(); ++i) value = value << 6 | (static_cast<uint8_t>(sequence[i]) & 0x3F);
  return value;
}

// Finds the character of `utf8` that keeps the name from round-tripping and
// says what is wrong with it.
std::string explainUnconvertible(std::string_view utf8) {
  size_t at = 0;
  while (at < utf8.size()) {
    const size_t length = utf8SequenceLength(static_cast<uint8_t>(utf8[at]));
    // Either the lead byte is not valid or the sequence is cut off by the end of the name.
    if (length == 0 || at + length > utf8.size()) return "it is not valid UTF-8";
    const std::string_view character = utf8.substr(at, length);
    std::string cp932;
    std::string back;
    // Each character is converted on its own, so the message can name the one that fails.
    if (!convertUtf8ToCp932(character, cp932)) {
      return "the character " + std::string(character) + " (" + codePointText(decodeCodePoint(character)) +
             ") has no code page 932 form";
    }
    if (!convertCp932ToUtf8(cp932, back) || back != character) {
      return "the character " + std::string(character) + " (" + codePointText(decodeCodePoint(character)) +
             ") would become " + back + " (" + codePointText(back.empty() ? 0 : decodeCodePoint(back)) + ")";
    }
    at += length;
  }
  return "it is not valid UTF-8";
}

// Folds only a-z. Bytes from 0x80 up are left alone, so double-byte characters are never folded.
uint8_t foldAscii(uint8_t byte) { return byte >= 'a' && byte <= 'z' ? static_cast<uint8_t>(byte - 'a' + 'A') : byte; }

bool isReservedDeviceName(std::string_view name) {
  // The device names count with any extension ("NUL.txt") and trailing
  // blanks before it.
  std::string stem;
  // The stem runs up to the first dot and trailing blanks are trimmed: "nul .txt" gives "NUL" and
  // is reserved. "COM0" is not reserved, and neither is "COM10", being five characters.
  for (const char byte : name) {
    if (byte == '.') break;
    stem.push_back(static_cast<char>(foldAscii(static_cast<uint8_t>(byte))));
  }
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
  if (stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' && stem[3] <= '9') {
    return true;
  }
  return false;
}

}  // namespace

int encodeEntryName(std::string_view utf8, std::string& cp932, std::string& error) {
  if (utf8.empty()) {
    error = "an entry name is empty";
    return 0;
  }
  std::string converted;
  std::string back;
  // Checking the round trip refuses any name the conversion would silently alter.
  if (!convertUtf8ToCp932(utf8, converted) || !convertCp932ToUtf8(converted, back) || back != utf8) {
    error = "the name \"" + std::string(utf8) + "\" cannot be written in code page 932: " + explainUnconvertible(utf8);
    return 0;
  }
  // The limit counts code page 932 bytes, not UTF-8 bytes. For example, 100 kanji take 300 UTF-8
  // bytes but 200 here, so they fit.
  if (converted.size() > kMaxEntryNameBytes) {
    error = "the name \"" + std::string(utf8) + "\" is " + std::to_string(converted.size()) +
            " bytes long in code page 932; at most 259 bytes fit";
    return 0;
  }
  // entryNameOf cuts a name at its first zero byte, so a name with one could not be read back
  // whole.
  if (converted.find('\0') != std::string::npos) {
    error = "the name \"" + displayName(converted) + "\" contains a zero byte";
    return 0;
  }
  // cp932 is set only on success and is left untouched on every refusal.
  cp932 = std::move(converted);
  return 1;
}

bool decodeEntryName(std::string_view cp932, std::string& utf8) { return convertCp932ToUtf8(cp932, utf8); }

std::string codePointText(uint32_t codePoint) {
  char text[16];
  // Prints at least four hex digits: 0xE9 gives "U+00E9" and 0x1F600 gives "U+1F600".
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint));
  return text;
}

namespace {

std::string escapedByte(uint8_t byte) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
  return escaped;
}

// Control characters (a tab in a name would split a line of pkgtool list,
// an escape sequence would reach the terminal) are shown escaped.
std::string escapeControls(std::string_view utf8) {
  std::string shown;
  for (const char byte : utf8) {
    const auto value = static_cast<uint8_t>(byte);
    // Bytes from 0x80 up are kept as parts of UTF-8 characters. A tab is shown as \x09.
    shown += value < 0x20 || value == 0x7F ? escapedByte(value) : std::string(1, byte);
  }
  return shown;
}

}  // namespace

std::string displayName(std::string_view cp932) {
  std::string whole;
  // If the whole name converts, it is shown at once. Otherwise it is converted one character at a
  // time, so only the bad characters are escaped.
  if (convertCp932ToUtf8(cp932, whole)) return escapeControls(whole);
  std::string shown;
  size_t at = 0;
  while (at < cp932.size()) {
    // A lead byte in the last position is taken alone and shown as \xNN, instead of pairing it
    // with a byte past the end.
    const size_t length = isLeadByte(static_cast<uint8_t>(cp932[at])) && at + 1 < cp932.size() ? 2 : 1;
    std::string part;
    if (convertCp932ToUtf8(cp932.substr(at, length), part)) {
      shown += escapeControls(part);
    } else {
      for (size_t i = 0; i < length; ++i) shown += escapedByte(static_cast<uint8_t>(cp932[at + i]));
    }
    at += length;
  }
  return shown;
}

bool isPlainFileName(std::string_view cp932, std::string& reason) {
  if (cp932.empty()) {
    reason = "the name is empty";
    return false;
  }
  if (cp932 == "." || cp932 == "..") {
    reason = "the name is a folder reference";
    return false;
  }
  size_t at = 0;
  while (at < cp932.size()) {
    const auto byte = static_cast<uint8_t>(cp932[at]);
    // Skipping the trail byte keeps a double-byte character whose second byte is 0x5C from being
    // taken as a folder separator.
    if (isLeadByte(byte) && at + 1 < cp932.size()) {
      at += 2;
      continue;
    }
    if (byte == '\\' || byte == '/') {
      reason = "the name has a folder part";
      return false;
    }
    if (byte == ':') {
      reason = "the name has a colon (a drive or a stream)";
      return false;
    }
    if (byte < 0x20 || byte == 0x7F) {
      reason = "the name has a control character";
      return false;
    }
    if (byte == '<' || byte == '>' || byte == '"' || byte == '|' || byte == '?' || byte == '*') {
      reason = std::string("the name has the character ") + static_cast<char>(byte) + ", which Windows does not allow";
      return false;
    }
    ++at;
  }
  // Neither byte can be the trail byte of a double-byte character.
  if (cp932.back() == '.' || cp932.back() == ' ') {
    reason = "the name ends in a dot or a blank, which Windows drops";
    return false;
  }
  if (isReservedDeviceName(cp932)) {
    reason = "the name is a Windows device name";
    return false;
  }
  return true;
}

int compareNamesNoCase(std::string_view a, std::string_view b) {
  size_t at = 0;
  bool trailNext = false;
  // Comparison is byte by byte after folding: "ab" and "AB" compare equal, while "a" sorts before
  // "b".
  while (at < a.size() && at < b.size()) {
    auto left = static_cast<uint8_t>(a[at]);
    auto right = static_cast<uint8_t>(b[at]);
    if (!trailNext) {
      left = foldAscii(left);
      right = foldAscii(right);
    }
    if (left != right) return left < right ? -1 : 1;
    // Equal bytes so far: both names are at the same character boundary.
    trailNext = !trailNext && isLeadByte(static_cast<uint8_t>(a[at]));
    ++at;
  }
  // When one name is a prefix of the other, the shorter comes first: "AB" before "abc".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool precedesInPackage(std::string_view a, std::string_view b) {
  const int folded = compareNamesNoCase(a, b);
  if (folded != 0) return folded < 0;
  // Breaks a tie by raw bytes: "README" precedes "Readme", since 'E' (0x45) is less than 'e'
  // (0x65).
  return a < b;
}
