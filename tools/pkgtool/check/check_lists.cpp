// The numbered lists of section [UPDATE]. Only the two line grammars are
// spelled out again here, without the install-mode filter, so that every
// line is checked whatever install mode a player has; splitting, names and
// entry lookup are the updater's own.
#include "check/check_context.h"
#include "core/text.h"
#include "settings/profile_reader.h"
#include "core/relative_names.h"

namespace {

// At most this many fields are split off an update line; a fourth is only probed for, to report
// extra text.
constexpr int kListFields = 3;

// Lets a field such as "1 " or "d " be told from a real install mode or mode letter: the tests are
// rerun on the trimmed text, and a field that passes only then gets a warning.
std::string trimTrailingBlanks(std::string_view text) {
  while (!text.empty() && isBlank(static_cast<uint8_t>(text.back()))) text.remove_suffix(1);
  return std::string(text);
}

bool isSingleDigit(std::string_view field) { return field.size() == 1 && field[0] >= '0' && field[0] <= '9'; }

bool isModeLetter(std::string_view field) {
  if (field.size() != 1) return false;
  // OR-ing 0x20 folds an ASCII capital to lower case, so "D", "U" and "O" pass as well.
  const char letter = static_cast<char>(field[0] | 0x20);
  return letter == 'd' || letter == 'u' || letter == 'o';
}

// One field as the tokenizer met it: the disc prefix it dropped and the
// length it had before being cut to 259 bytes.
struct FieldView {
  char text[kPathSize];
  bool hadPrefix;
  // The letter and the colon; the third byte stays zero from the reset, so the array reads as a C
  // string.
  char prefix[3];
  size_t rawLength;
};

// Splits like the updater (nextListField on one cursor) and notes for each
// field what the tokenizer dropped.
int splitFields(CheckContext& context, FieldView (&fields)[kListFields], ListCursor& cursor) {
  int count = 0;
  for (FieldView& field : fields) {
    // The reset comes before the read, so when nextListField fails, the field it was meant to fill
    // reads as empty to the caller.
    field = FieldView{};
    const char* at = cursor.at;
    while (at < cursor.end && isBlank(static_cast<uint8_t>(*at))) ++at;
    // A disc prefix is any non-field-end character followed by a colon, e.g. "2:a.txt" records
    // "2:". This scan only peeks through a local pointer: the stored text and the cursor's advance
    // come from nextListField.
    if (at < cursor.end && !isFieldEnd(static_cast<uint8_t>(*at)) && at + 1 < cursor.end && at[1] == ':') {
      field.hadPrefix = true;
      field.prefix[0] = at[0];
      field.prefix[1] = ':';
      at += 2;
    }
    const char* end = at;
    while (end < cursor.end && !isFieldEnd(static_cast<uint8_t>(*end))) ++end;
    // Measured before the tokenizer cuts the text, so a field longer than the buffer is reported
    // with its full length.
    field.rawLength = static_cast<size_t>(end - at);
    if (!nextListField(*context.state, field.text, cursor)) break;
    ++count;
  }
  return count;
}

// The name of an update line: inside its base folder, a file, in the package.
void checkEntryName(CheckContext& context, const std::string& key, uint32_t line, const char* name) {
  const std::string label = keyLabel("UPDATE", key);
  if (!staysInsideBase(name)) {
    addFinding(context, FindingLevel::Error, line,
               label + "the name " + quotedText(name) +
                   " leaves its base folder (a \"..\" part, a rooted path, a drive or a colon): the updater refuses it");
  }
  // Entries are looked up by the last component alone, e.g. "sub/a.dat" is found as entry "a.dat".
  const char* component = name + lastComponentOffset(name);
  if (*component == '\0') {
    addFinding(context, FindingLevel::Error, line,
               label + "the name " + quotedText(name) + " ends in a folder separator and names no file");
  } else if (findEntry(context, component) == nullptr) {
    addFinding(context, FindingLevel::Error, line,
               label + "the package has no entry " + quotedText(component) +
                   " (the updater looks entries up by the last part of the name): the update would fail");
  }
}

// [instMode,][mode letter,]name, split into at most three fields.
void checkUpdateLine(CheckContext& context, const std::string& key, const char (&value)[kLongTextSize]) {
  const uint32_t line = keyLine(context, "UPDATE", key);
  const std::string label = keyLabel("UPDATE", key);
  FieldView fields[kListFields];
  ListCursor cursor = listCursor(value);
  const int count = splitFields(context, fields, cursor);

  for (int i = 0; i < count; ++i) {
    // kPathSize - 1 is the most of a field the tokenizer keeps.
    if (fields[i].rawLength > kPathSize - 1) {
      addFinding(context, FindingLevel::Warning, line,
                 label + "field " + std::to_string(i + 1) + " is " + std::to_string(fields[i].rawLength) +
                     " bytes long; the updater cuts it to 259 bytes");
    }
    if (fields[i].hadPrefix) {
      addFinding(context, FindingLevel::Warning, line,
                 label + "the field " + quotedText(std::string(fields[i].prefix) + fields[i].text) + " begins with " +
                     quotedText(fields[i].prefix) + ", which the list reader takes as a disc number and drops");
    }
  }

  int modeField = 0;
  // Only an exact single digit makes field 0 an install mode, e.g. "1,d,a.txt" gives modeField 1.
  // "1 ,a.txt" does not, and it is warned of only when another field follows.
  if (isSingleDigit(fields[0].text)) {
    modeField = 1;
  } else if (isSingleDigit(trimTrailingBlanks(fields[0].text)) && count > 1) {
    addFinding(context, FindingLevel::Warning, line,
               label + "the install mode " + quotedText(fields[0].text) +
                   " has a blank after its digit, so it is no install mode: the line writes a file of that name");
  }
  // Without an install mode, the letter is looked for in field 0: "d,a.txt" has letter d and name
  // a.txt, while "a.txt" alone has no letter and is its own name.
  const bool hasMode = isModeLetter(fields[modeField].text);
  if (!hasMode && isModeLetter(trimTrailingBlanks(fields[modeField].text))) {
    addFinding(context, FindingLevel::Warning, line,
               label + "the mode " + quotedText(fields[modeField].text) +
                   " has a blank after its letter, so it is no mode letter: the line writes a file of that name");
  }
  const int nameField = hasMode ? modeField + 1 : modeField;
  const char* name = nameField < kListFields ? fields[nameField].text : "";
  // An empty name ends the check before anything is recorded, so this line adds nothing to
  // updateLines.
  if (*name == '\0') {
    addFinding(context, FindingLevel::Error, line, label + "the line names no file (an empty field ends a line)");
    return;
  }
  checkEntryName(context, key, line, name);
  // Recorded for the package-use checks: the install mode as a number (or -1 when there is none),
  // whether the letter was d in either case, the name, and its last component as the entry to look
  // up.
  context.updateLines.push_back({key, line, modeField == 1 ? fields[0].text[0] - '0' : -1,
                                 hasMode && (fields[modeField].text[0] | 0x20) == 'd', name,
                                 name + lastComponentOffset(name)});

  char rest[kPathSize];
  ListCursor after = cursor;
  // Extra text shows in one of two ways. It may be a field read past the name, e.g. "a.txt,b"
  // gives count 2 and nameField 0. Or, when all three fields were taken, as in "1,d,a.txt,b", it
  // is one more field the tokenizer can still read from a copy of the cursor.
  const bool moreText = nameField + 1 < count || (count == kListFields && nextListField(*context.state, rest, after));
  if (moreText) {
    addFinding(context, FindingLevel::Warning, line,
               label + "the text after the name " + quotedText(name) + " is ignored: a line names one file");
  }
}

// [m,][n:]name, not split: commas and blanks belong to the name.
void checkCopyLine(CheckContext& context, const std::string& key, const char (&value)[kPathSize]) {
  const uint32_t line = keyLine(context, "UPDATE", key);
  const std::string label = keyLabel("UPDATE", key);
  size_t position = 0;
  // readAsUpdater zero-fills the buffer past the value, so value[1] and value[position + 1] are
  // defined bytes even for a short value.
  if (value[1] == ',') {
    if (value[0] < '0' || value[0] > '9') {
      addFinding(context, FindingLevel::Error, line,
                 label + "the install mode " + quotedText(std::string(1, value[0])) + " is no digit, so the line never applies");
    }
    position = 2;
  }
  if (value[position + 1] == ':') {
    // Read as a signed char, so a byte above 127 gives a negative disc. Such a byte lands in the
    // out-of-range error, as does a letter such as "a" (49).
    const int disc = static_cast<signed char>(value[position]) - '0';
    if (disc == 0) {
      // Disc 0 is the number of a line without a disc prefix.
      addFinding(context, FindingLevel::Warning, line,
                 label + "the disc number \"0\" names no disc: the updater copies the line from the drive where an "
                         "earlier copy line's disc was found, or looks for disc 1");
    } else if (disc < 1 || disc > 9) {
      addFinding(context, FindingLevel::Error, line,
                 label + "the disc number " + quotedText(std::string(1, value[position])) +
                     " is outside 1 to 9: the updater cannot look for that disc");
    }
    position += 2;
  }
  const std::string_view name(value + position);
  if (!namesBelowBase(name)) {
    addFinding(context, FindingLevel::Error, line,
               label + "the line names no file or folder below the disc's root" +
                   (name.empty() ? std::string() : " (" + quotedText(name) + ")") + ": the updater fails the copy");
    return;
  }
  if (!staysInsideBase(std::string(name))) {
    addFinding(context, FindingLevel::Error, line,
               label + "the name " + quotedText(name) +
                   " leaves the disc's root or the install folder (a \"..\" part, a rooted path or a colon)");
  }
  // Reached only when namesBelowBase accepted the name; the first and last bytes are tested as
  // they stand, since nothing here trims them.
  if (isBlank(static_cast<uint8_t>(name.front())) || isBlank(static_cast<uint8_t>(name.back()))) {
    addFinding(context, FindingLevel::Warning, line,
               label + "the name " + quotedText(name) + " begins or ends with a blank, which the updater keeps as part of the name");
  }
}

// Reads prefix00, prefix01, ... as the updater does, up to the first missing
// or empty key, and reports the keys after that gap. Returns the number read.
template <uint32_t N, typename CheckLine>
int checkList(CheckContext& context, const char* prefix, CheckLine checkLine) {
  int read = 0;
  // N is the updater's buffer size for this list. Reading stops at the first key that
  // readAsUpdater finds missing or empty, and `read` is left as that key's number.
  for (; read < kMaxListEntries; ++read) {
    const std::string key = numberedKey(prefix, read);
    char value[N];
    if (!readAsUpdater(context, "UPDATE", key.c_str(), value, N)) break;
    checkValueFits(context, "UPDATE", key.c_str(), N);
    checkLine(context, key, value);
  }
  std::string skipped;
  uint32_t firstSkipped = 0;
  // Keys after the gap are probed with readWholeValue, so any non-empty one counts however long it
  // is. E.g. with UpdateFile00, 01 and 03 set, read is 2, UpdateFile02 is reported missing and
  // UpdateFile03 is named.
  for (int later = read + 1; later < kMaxListEntries; ++later) {
    const std::string key = numberedKey(prefix, later);
    if (readWholeValue(context, "UPDATE", key.c_str()).empty()) continue;
    // The finding goes on the first skipped key's line, since the missing key may have no line of
    // its own.
    if (skipped.empty()) firstSkipped = keyLine(context, "UPDATE", key);
    skipped += (skipped.empty() ? "" : ", ") + key;
  }
  if (!skipped.empty()) {
    const std::string missing = numberedKey(prefix, read);
    addFinding(context, FindingLevel::Error, firstSkipped,
               keyLabel("UPDATE", missing) + "missing or empty: the updater stops reading " + prefix +
                   " lines here and never reads " + skipped);
  }
  return read;
}

}  // namespace

int checkUpdateLines(CheckContext& context) {
  return checkList<kLongTextSize>(context, "UpdateFile", checkUpdateLine);
}

int checkCopyLines(CheckContext& context) { return checkList<kPathSize>(context, "CopyFile", checkCopyLine); }
