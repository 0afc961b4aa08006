// The encoding of UPDATE.INI and of the texts the wizard shows.
//
// The updater reads its manifest with the platform's profile functions and
// shows the agreement and intro texts byte for byte, both as code page 932.
// The profile functions on Windows recognise one byte-order mark, UTF-16
// little-endian's (Wine also takes UTF-8's and UTF-16 big-endian's); the
// wizard recognises none. The agreement box is a multi-line edit control,
// which breaks lines only at CR LF.
#include "archive/entry_names.h"
#include "check/check_context.h"
#include "platform/platform.h"
#include "system/os_services.h"

namespace {

uint8_t byteAt(std::string_view text, size_t at) { return static_cast<uint8_t>(text[at]); }

bool hasNonAscii(std::string_view text) {
  for (const char byte : text) {
    if (static_cast<uint8_t>(byte) >= 0x80) return true;
  }
  return false;
}

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing beyond U+10FFFF.
bool isWellFormedUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const uint8_t lead = byteAt(text, at);
    size_t length = 1;
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      low = lead == 0xE0 ? 0xA0 : 0x80;
      high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      low = lead == 0xF0 ? 0x90 : 0x80;
      high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
      return false;
    }
    if (at + length > text.size()) return false;
    for (size_t count = 1; count < length; ++count) {
      const uint8_t byte = byteAt(text, at + count);
      if (count == 1 ? byte < low || byte > high : byte < 0x80 || byte > 0xBF) return false;
    }
    at += length;
  }
  return true;
}

// The lines of a text as an editor numbers them: CR LF, LF and CR each end
// one line. Calls visit(number, line, ending) for each, ending being the
// line end's bytes (empty after the last line).
template <typename Visit>
void forEachLine(std::string_view text, Visit visit) {
  uint32_t number = 1;
  for (size_t at = 0;; ++number) {
    const size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
      visit(number, text.substr(at), std::string_view());
      return;
    }
    const size_t endLength = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
    visit(number, text.substr(at, end - at), text.substr(end, endLength));
    at = end + endLength;
  }
}

// The code point that starts at units[at], and how many units it takes.
uint32_t codePointAt(const std::u16string& units, size_t at, size_t& length) {
  const char16_t unit = units[at];
  length = 1;
  if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < units.size() && units[at + 1] >= 0xDC00 && units[at + 1] <= 0xDFFF) {
    length = 2;
    return 0x10000 + ((unit - 0xD800u) << 10) + (units[at + 1] - 0xDC00u);
  }
  return unit;
}

std::string asUtf8(uint32_t codePoint) {
  std::string text;
  if (codePoint < 0x80) {
    text += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    text += static_cast<char>(0xC0 | codePoint >> 6);
    text += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    text += static_cast<char>(0xE0 | codePoint >> 12);
    text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | codePoint >> 18);
    text += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  return text;
}

// A UTF-16 manifest: each line's first character that code page 932 has no
// form for, with what the updater reads in its place.
void checkUnicodeCharacters(CheckContext& context) {
  const std::u16string units = plat::decodeUnicodeProfile(context.fileText);
  uint32_t line = 1;
  uint32_t reportedLine = 0;
  for (size_t at = 0; at < units.size();) {
    if (units[at] == u'\r' || units[at] == u'\n') {
      at += units[at] == u'\r' && at + 1 < units.size() && units[at + 1] == u'\n' ? 2 : 1;
      ++line;
      continue;
    }
    size_t length = 0;
    const uint32_t codePoint = codePointAt(units, at, length);
    std::string readAs;
    bool exact = true;
    for (size_t unit = at; unit < at + length; ++unit) {
      char bytes[2];
      int unitExact = 0;
      readAs.append(bytes, plat::narrowUnicodeUnit(units[unit], bytes, &unitExact));
      exact = exact && unitExact == 1;
    }
    if (!exact && reportedLine != line) {
      reportedLine = line;
      const std::string shown = codePoint >= 0xD800 && codePoint <= 0xDFFF ? "" : asUtf8(codePoint) + " ";
      addFinding(context, FindingLevel::Warning, line,
                 "the character " + shown + "(" + codePointText(codePoint) +
                     ") has no form in code page 932: the updater reads " + quotedText(readAs) + " in its place");
    }
    at += length;
  }
}

// Text with many zero bytes: UTF-16 without its byte-order mark.
bool looksLikeUtf16(std::string_view text) {
  size_t zeros = 0;
  for (const char byte : text) zeros += byte == '\0';
  return zeros > 0 && zeros * 4 >= text.size();
}

// Text that is read as code page 932 bytes: zero bytes, bytes that are no
// code page 932 text, and text that is UTF-8 instead. Returns false after
// an error that makes the rest of the text meaningless.
bool checkCodePageText(CheckContext& context, const std::string& file, std::string_view text, bool isManifest) {
  const char* reader = isManifest ? "the updater" : "the wizard";
  if (looksLikeUtf16(text)) {
    addFileFinding(context, file, FindingLevel::Error, 1,
                   std::string("the file looks like UTF-16 without a byte-order mark: ") + reader +
                       " reads it as code page 932 and finds no text in it; save it as code page 932 (Shift_JIS)");
    return false;
  }
  if (hasNonAscii(text) && isWellFormedUtf8(text)) {
    uint32_t firstLine = 0;
    forEachLine(text, [&](uint32_t number, std::string_view line, std::string_view) {
      if (firstLine == 0 && hasNonAscii(line)) firstLine = number;
    });
    addFileFinding(context, file, FindingLevel::Error, firstLine,
                   std::string("the file looks like UTF-8: ") + reader +
                       " reads it as code page 932 and would show its Japanese text garbled; save it as code page "
                       "932 (Shift_JIS)");
    return false;
  }
  uint32_t badLine = 0;
  uint32_t badLines = 0;
  uint32_t zeroLine = 0;
  std::string converted;
  const bool wholeTextConverts = convertCp932ToUtf8(text, converted);  // the common case, in one step
  forEachLine(text, [&](uint32_t number, std::string_view line, std::string_view) {
    if (line.find('\0') != std::string_view::npos && zeroLine == 0) zeroLine = number;
    if (wholeTextConverts || convertCp932ToUtf8(line, converted)) return;
    if (badLine == 0) badLine = number;
    ++badLines;
  });
  if (badLine != 0) {
    addFileFinding(context, file, FindingLevel::Error, badLine,
                   std::string("this line is not code page 932 (Shift_JIS) text") +
                       (badLines > 1 ? " (nor are " + std::to_string(badLines - 1) + " more)" : "") + ": " + reader +
                       " would show it garbled");
  }
  if (zeroLine != 0) {
    addFileFinding(context, file, isManifest ? FindingLevel::Warning : FindingLevel::Error, zeroLine,
                   std::string("this line holds a zero byte: ") + reader + " reads nothing after it" +
                       (isManifest ? " on this line" : ""));
  }
  return true;
}

}  // namespace

bool checkManifestEncoding(CheckContext& context) {
  switch (plat::detectProfileEncoding(context.fileText)) {
    case plat::ProfileEncoding::Utf8:
      addFinding(context, FindingLevel::Error, 1,
                 "the file is saved as UTF-8 with a byte-order mark: Wine skips the mark, but Windows reads "
                 "UPDATE.INI as code page 932, so a section named on line 1 is never found there and Japanese "
                 "texts come out garbled; save it as code page 932 (Shift_JIS) without a mark");
      return true;
    case plat::ProfileEncoding::Utf16Be:
      addFinding(context, FindingLevel::Error, 1,
                 "the file is saved as UTF-16 big-endian: Wine reads it, but Windows reads only the little-endian "
                 "form; save it as code page 932 (Shift_JIS)");
      return true;
    case plat::ProfileEncoding::Utf16Le:
      checkUnicodeCharacters(context);
      return true;
    case plat::ProfileEncoding::CodePage:
      checkCodePageText(context, kManifestName, context.fileText, true);
      return !looksLikeUtf16(context.fileText);
  }
  return true;
}

void checkShownText(CheckContext& context, const CheckedEntry& entry, bool isAgreement) {
  const std::string file = displayName(entry.name);
  const std::string_view text = *entry.bytes;
  if (text.starts_with("\xEF\xBB\xBF")) {
    addFileFinding(context, file, FindingLevel::Error, 1,
                   "the text is saved as UTF-8 (it starts with a byte-order mark): the wizard shows it as code page "
                   "932, garbled; save it as code page 932 (Shift_JIS)");
    return;
  }
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
    addFileFinding(context, file, FindingLevel::Error, 1,
                   "the text is saved as UTF-16: the wizard shows code page 932 text and would show garbage; save it "
                   "as code page 932 (Shift_JIS)");
    return;
  }
  if (!checkCodePageText(context, file, text, false) || !isAgreement) return;

  uint32_t firstLine = 0;
  std::string_view firstEnding;
  uint32_t bareEnds = 0;
  forEachLine(text, [&](uint32_t number, std::string_view, std::string_view ending) {
    if (ending.empty() || ending == "\r\n") return;
    if (firstLine == 0) {
      firstLine = number;
      firstEnding = ending;
    }
    ++bareEnds;
  });
  if (bareEnds != 0) {
    addFileFinding(context, file, FindingLevel::Warning, firstLine,
                   std::string("this line ends in a lone ") + (firstEnding == "\n" ? "line feed" : "carriage return") +
                       " (" + std::to_string(bareEnds) + " of the text's line ends are not CR LF): the agreement box "
                       "breaks lines only at CR LF, so the text runs together; save it with CR LF line ends");
  }
}
