// The checks follow the updater's reading of UPDATE.INI: the same profile
// text rules (plat::readProfileText), the same buffer sizes, the same list
// tokenizer (nextListField) and the same rules for names below a base folder
// (staysInsideBase) and for numbers (parseDecimalNumber). Only the two line
// grammars are spelled out again here, without the install-mode filter, so
// that every line is checked whatever install mode a player has.
#include "check/manifest_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/text.h"
#include "core/updater_state.h"
#include "archive/entry_names.h"
#include "system/os_services.h"
#include "platform/profile_text.h"
#include "settings/profile_reader.h"
#include "core/relative_names.h"

namespace {

constexpr int kListFields = 3;
constexpr int kHighestReadKey = kMaxListEntries - 1;  // UpdateFile15, CopyFile15
constexpr int kHighestKeyLookedFor = 99;

struct CheckContext {
  std::string_view text;
  std::span<const std::string> entryNames;
  std::unique_ptr<UpdaterState> state = std::make_unique<UpdaterState>();
  std::vector<ManifestFinding> findings;
};

void addFinding(CheckContext& context, std::string section, std::string key, std::string message) {
  context.findings.push_back({std::move(section), std::move(key), std::move(message)});
}

std::string shownText(std::string_view cp932) {
  std::string shown(1, '"');
  shown.append(displayName(cp932)).push_back('"');
  return shown;
}

// The value as the updater's profile reader leaves it: all `size` bytes zero
// except the value. 1 when the key is present and not empty.
int readAsUpdater(const CheckContext& context, const char* section, const char* key, char* buffer, uint32_t size) {
  std::memset(buffer, 0, size);
  if (plat::readProfileText(context.text, section, key, "", buffer, size) == 0) {
    std::memset(buffer, 0, size);
    return 0;
  }
  const size_t length = strnlen(buffer, size - 1);
  std::memset(buffer + length, 0, size - length);
  return 1;
}

// The whole value, however long.
std::string readWholeValue(const CheckContext& context, const char* section, const char* key) {
  std::vector<char> buffer(context.text.size() + 2, '\0');
  const uint32_t length = plat::readProfileText(context.text, section, key, "", buffer.data(),
                                                static_cast<uint32_t>(buffer.size()));
  return std::string(buffer.data(), length);
}

void checkValueFits(CheckContext& context, const char* section, const char* key, uint32_t size) {
  const std::string whole = readWholeValue(context, section, key);
  if (whole.size() > size - 1) {
    addFinding(context, section, key,
               "the value is " + std::to_string(whole.size()) + " bytes long; the updater reads only its first " +
                   std::to_string(size - 1) + " bytes");
  }
}

bool packageHolds(const CheckContext& context, std::string_view name) {
  for (const std::string& entry : context.entryNames) {
    if (compareNamesNoCase(entry, name) == 0) return true;
  }
  return false;
}

std::string numberedKey(const char* prefix, int number, bool twoDigits) {
  char key[32];
  std::snprintf(key, sizeof key, twoDigits ? "%s%02d" : "%s%d", prefix, number);
  return key;
}

std::string trimTrailingBlanks(std::string_view text) {
  while (!text.empty() && isBlank(static_cast<uint8_t>(text.back()))) text.remove_suffix(1);
  return std::string(text);
}

bool isSingleDigit(std::string_view field) { return field.size() == 1 && field[0] >= '0' && field[0] <= '9'; }

bool isModeLetter(std::string_view field) {
  if (field.size() != 1) return false;
  const char letter = static_cast<char>(field[0] | 0x20);
  return letter == 'd' || letter == 'u' || letter == 'o';
}

// ---- section "SETUP" -----------------------------------------------------------

void checkSetupSection(CheckContext& context) {
  static const char* const kRequired[] = {"CompanyName", "GameTitle", "GameClass", "GameDir"};
  static const char* const kShortTexts[] = {"CompanyName", "GameTitle",   "GameClass",     "GameDir",
                                            "GameTitleA",  "UpdaterVersion", "UpdaterTitle", "DataFolder",
                                            "AgreementText", "AgreementTitle"};
  char value[kPathSize];
  for (const char* key : kRequired) {
    if (!readAsUpdater(context, "SETUP", key, value, sizeof value)) {
      addFinding(context, "SETUP", key, "missing or empty: the updater stops at start with a missing-key notice");
    }
  }
  for (const char* key : kShortTexts) checkValueFits(context, "SETUP", key, kPathSize);
  checkValueFits(context, "SETUP", "UpdateMessage", kLongTextSize);

  for (const char* key : {"AgreementText", "AgreementTitle"}) {
    if (readAsUpdater(context, "SETUP", key, value, sizeof value) && !packageHolds(context, value)) {
      addFinding(context, "SETUP", key,
                 "names the entry " + shownText(value) + ", which is not in the package: the updater stops with \"'" +
                     displayName(value) + "' not found at UPDATE.FA3\"");
    }
  }
  if (readAsUpdater(context, "SETUP", "DataFolder", value, sizeof value) && !staysInsideBase(value)) {
    addFinding(context, "SETUP", "DataFolder",
               "the folder " + shownText(value) + " leaves the install or data folder (a \"..\" part, a rooted path or a colon)");
  }
}

// ---- list keys ---------------------------------------------------------------------

// One field as the tokenizer met it: the disc prefix it dropped and the
// length it had before being cut to 259 bytes.
struct FieldView {
  char text[kPathSize];
  bool hadPrefix;
  char prefix[3];
  size_t rawLength;
};

// Splits like the updater (nextListField on one cursor) and notes for each
// field what the tokenizer dropped.
int splitFields(CheckContext& context, FieldView (&fields)[kListFields], ListCursor& cursor) {
  int count = 0;
  for (FieldView& field : fields) {
    field = FieldView{};
    const char* at = cursor.at;
    while (at < cursor.end && isBlank(static_cast<uint8_t>(*at))) ++at;
    if (at < cursor.end && !isFieldEnd(static_cast<uint8_t>(*at)) && at + 1 < cursor.end && at[1] == ':') {
      field.hadPrefix = true;
      field.prefix[0] = at[0];
      field.prefix[1] = ':';
      at += 2;
    }
    const char* end = at;
    while (end < cursor.end && !isFieldEnd(static_cast<uint8_t>(*end))) ++end;
    field.rawLength = static_cast<size_t>(end - at);
    if (!nextListField(*context.state, field.text, cursor)) break;
    ++count;
  }
  return count;
}

void checkEntryName(CheckContext& context, const std::string& key, const char* name) {
  if (!staysInsideBase(name)) {
    addFinding(context, "UPDATE", key,
               "the name " + shownText(name) +
                   " leaves its base folder (a \"..\" part, a rooted path, a drive or a colon): the updater refuses it");
  }
  const char* component = name + lastComponentOffset(name);
  if (*component == '\0') {
    addFinding(context, "UPDATE", key, "the name " + shownText(name) + " ends in a folder separator and names no file");
  } else if (!packageHolds(context, component)) {
    addFinding(context, "UPDATE", key,
               "the package has no entry " + shownText(component) +
                   " (the updater looks entries up by the last part of the name): the update would fail");
  }
}

// [instMode,][mode letter,]name, split into at most three fields.
void checkUpdateLine(CheckContext& context, const std::string& key, const char (&value)[kLongTextSize]) {
  FieldView fields[kListFields];
  ListCursor cursor = listCursor(value);
  const int count = splitFields(context, fields, cursor);

  for (int i = 0; i < count; ++i) {
    if (fields[i].rawLength > kPathSize - 1) {
      addFinding(context, "UPDATE", key,
                 "field " + std::to_string(i + 1) + " is " + std::to_string(fields[i].rawLength) +
                     " bytes long; the updater cuts it to 259 bytes");
    }
    if (fields[i].hadPrefix) {
      addFinding(context, "UPDATE", key,
                 "the field " + shownText(std::string(fields[i].prefix) + fields[i].text) + " begins with " +
                     shownText(fields[i].prefix) + ", which the list reader takes as a disc number and drops");
    }
  }

  int modeField = 0;
  if (isSingleDigit(fields[0].text)) {
    modeField = 1;
  } else if (isSingleDigit(trimTrailingBlanks(fields[0].text)) && count > 1) {
    addFinding(context, "UPDATE", key,
               "the install mode " + shownText(fields[0].text) +
                   " has a blank after its digit, so it is no install mode: the line writes a file of that name");
  }
  const bool hasMode = isModeLetter(fields[modeField].text);
  if (!hasMode && isModeLetter(trimTrailingBlanks(fields[modeField].text))) {
    addFinding(context, "UPDATE", key,
               "the mode " + shownText(fields[modeField].text) +
                   " has a blank after its letter, so it is no mode letter: the line writes a file of that name");
  }
  const int nameField = hasMode ? modeField + 1 : modeField;
  const char* name = nameField < kListFields ? fields[nameField].text : "";
  if (*name == '\0') {
    addFinding(context, "UPDATE", key, "the line names no file (an empty field ends a line)");
  } else {
    checkEntryName(context, key, name);
  }

  char rest[kPathSize];
  ListCursor after = cursor;
  const bool moreText = nameField + 1 < count || (count == kListFields && nextListField(*context.state, rest, after));
  if (*name != '\0' && moreText) {
    addFinding(context, "UPDATE", key, "the text after the name " + shownText(name) + " is ignored: a line names one file");
  }
}

// [m,][n:]name, not split: commas and blanks belong to the name.
void checkCopyLine(CheckContext& context, const std::string& key, const char (&value)[kPathSize]) {
  size_t position = 0;
  if (value[1] == ',') {
    if (value[0] < '0' || value[0] > '9') {
      addFinding(context, "UPDATE", key,
                 "the install mode " + shownText(std::string(1, value[0])) + " is no digit, so the line never applies");
    }
    position = 2;
  }
  if (value[position + 1] == ':') {
    const int disc = static_cast<signed char>(value[position]) - '0';
    if (disc == 0) {
      // Disc 0 is the number of a line without a disc prefix.
      addFinding(context, "UPDATE", key,
                 "the disc number \"0\" names no disc: the updater copies the line from the drive where an earlier "
                 "copy line's disc was found, or looks for disc 1");
    } else if (disc < 1 || disc > 9) {
      addFinding(context, "UPDATE", key,
                 "the disc number " + shownText(std::string(1, value[position])) +
                     " is outside 1 to 9: the updater cannot look for that disc");
    }
    position += 2;
  }
  const std::string_view name(value + position);
  if (!namesBelowBase(name)) {
    addFinding(context, "UPDATE", key,
               "the line names no file or folder below the disc's root" +
                   (name.empty() ? std::string() : " (" + shownText(name) + ")") + ": the updater fails the copy");
    return;
  }
  if (!staysInsideBase(std::string(name))) {
    addFinding(context, "UPDATE", key,
               "the name " + shownText(name) + " leaves the disc's root or the install folder (a \"..\" part, a rooted path or a colon)");
  }
  if (isBlank(static_cast<uint8_t>(name.front())) || isBlank(static_cast<uint8_t>(name.back()))) {
    addFinding(context, "UPDATE", key,
               "the name " + shownText(name) + " begins or ends with a blank, which the updater keeps as part of the name");
  }
}

// Keys the updater never reads: numbered 16 and up, or written with one digit.
void checkUnreadKeys(CheckContext& context, const char* prefix) {
  for (int number = kHighestReadKey + 1; number <= kHighestKeyLookedFor; ++number) {
    const std::string key = numberedKey(prefix, number, true);
    if (!readWholeValue(context, "UPDATE", key.c_str()).empty()) {
      addFinding(context, "UPDATE", key,
                 "never read: the updater reads at most 16 lines, " + numberedKey(prefix, 0, true) + " to " +
                     numberedKey(prefix, kHighestReadKey, true));
    }
  }
  for (int number = 0; number <= 9; ++number) {
    const std::string key = numberedKey(prefix, number, false);
    if (!readWholeValue(context, "UPDATE", key.c_str()).empty()) {
      addFinding(context, "UPDATE", key,
                 "never read: the updater reads two-digit numbers (" + numberedKey(prefix, number, true) + ")");
    }
  }
}

// Reads prefix00, prefix01, ... as the updater does, up to the first missing
// or empty key, and reports keys after that gap. Returns the number read.
template <uint32_t N, typename CheckLine>
int checkList(CheckContext& context, const char* prefix, CheckLine checkLine) {
  int read = 0;
  for (; read <= kHighestReadKey; ++read) {
    const std::string key = numberedKey(prefix, read, true);
    char value[N];
    if (!readAsUpdater(context, "UPDATE", key.c_str(), value, N)) break;
    checkValueFits(context, "UPDATE", key.c_str(), N);
    checkLine(context, key, value);
  }
  std::string skipped;
  for (int later = read + 1; later <= kHighestReadKey; ++later) {
    const std::string key = numberedKey(prefix, later, true);
    if (readWholeValue(context, "UPDATE", key.c_str()).empty()) continue;
    skipped += (skipped.empty() ? "" : ", ") + key;
  }
  if (!skipped.empty()) {
    addFinding(context, "UPDATE", numberedKey(prefix, read, true),
               "missing or empty: the updater stops reading " + std::string(prefix) + " lines here and never reads " +
                   skipped);
  }
  checkUnreadKeys(context, prefix);
  return read;
}

// ---- numbers ----------------------------------------------------------------------

bool isPlainNumber(std::string_view text) {
  size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  const size_t digits = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  return at > digits && at == text.size();
}

// Whether a plain number lies outside the signed 32-bit range.
bool isBeyond32Bits(std::string_view text) {
  const bool negative = text.front() == '-';
  uint64_t magnitude = 0;
  for (const char digit : text.substr(text.front() == '+' || negative ? 1 : 0)) {
    magnitude = std::min<uint64_t>(magnitude * 10 + static_cast<uint64_t>(digit - '0'), uint64_t{1} << 40);
  }
  return negative ? magnitude > uint64_t{1} << 31 : magnitude > (uint64_t{1} << 31) - 1;
}

void checkNumberKey(CheckContext& context, const char* key, bool isByteCount) {
  char value[kPathSize];
  if (!readAsUpdater(context, "UPDATE", key, value, sizeof value)) return;
  const int32_t number = parseDecimalNumber(value);
  if (!isPlainNumber(value)) {
    addFinding(context, "UPDATE", key,
               shownText(value) + " is not a number: the updater reads it as " + std::to_string(number));
  } else if (isByteCount && number < 0) {
    addFinding(context, "UPDATE", key,
               shownText(value) + " is negative: the updater asks for " + std::to_string(static_cast<uint32_t>(number)) +
                   " bytes of free space");
  } else if (isBeyond32Bits(value)) {
    addFinding(context, "UPDATE", key,
               shownText(value) + " lies beyond the 32-bit range: the updater reads " + std::to_string(number));
  }
}

// ---- the file as a whole ------------------------------------------------------------

void checkEncoding(CheckContext& context) {
  if (context.text.starts_with("\xEF\xBB\xBF")) {
    addFinding(context, "", "",
               "the file starts with a UTF-8 byte-order mark; save it as code page 932 (Shift_JIS) without one");
    return;
  }
  std::string decoded;
  if (!convertCp932ToUtf8(context.text, decoded)) {
    std::string asUtf8;
    const bool looksUtf8 = convertUtf8ToCp932(context.text, asUtf8);
    addFinding(context, "", "",
               std::string("the file is not valid code page 932 (Shift_JIS) text") +
                   (looksUtf8 ? "; it looks like UTF-8: save it as code page 932" : ""));
  }
}

}  // namespace

std::vector<ManifestFinding> checkManifest(std::string_view manifestText, std::span<const std::string> entryNames) {
  CheckContext context;
  context.text = manifestText;
  context.entryNames = entryNames;

  checkEncoding(context);
  checkSetupSection(context);
  const int updateLines = checkList<kLongTextSize>(context, "UpdateFile", checkUpdateLine);
  const int copyLines = checkList<kPathSize>(context, "CopyFile", checkCopyLine);
  if (updateLines == 0 && copyLines == 0) {
    addFinding(context, "UPDATE", "",
               "no UpdateFile00 and no CopyFile00: the updater has nothing to do and stops with "
               "\"No 'UpdateFileXX' and 'CopyFileXX'\"");
  }
  checkNumberKey(context, "RequiredDiskSpace", true);
  checkNumberKey(context, "OverwriteOnly", false);
  return std::move(context.findings);
}

std::string formatFinding(const ManifestFinding& finding) {
  if (finding.section.empty()) return "UPDATE.INI: " + finding.message;
  if (finding.key.empty()) return "[" + finding.section + "]: " + finding.message;
  return "[" + finding.section + "] " + finding.key + ": " + finding.message;
}
