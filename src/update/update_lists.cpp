// The manifest's section "UPDATE" turned into the update and copy lists.
//
// Two grammars, both part of the manifest format:
//
//   UpdateFile00 .. UpdateFile15 (values up to 1023 bytes), split into at
//   most three list fields:
//     [instMode,][mode letter,]name
//   A first field of exactly one digit is an install mode: the line applies
//   only when it equals the recorded install mode. The mode letter is "u"
//   (Newer), "d" (Data) or "o" (Existing), compared whole without regard to
//   case; without one the mode is Always and the field itself is the name.
//
//   CopyFile00 .. CopyFile15 (values up to 259 bytes), not split at all:
//     [m,][n:]name
//   A comma as second character makes the first character an install mode
//   (its code minus '0'); a colon after the next character makes that
//   character a disc number (its code minus '0', so not only 0 to 9). The
//   rest of the value is the name, commas and blanks included.
//
// Each list stops at its first missing or empty key.
#include "update/update_lists.h"

#include <cstring>

#include "core/text.h"
#include "settings/profile_reader.h"

namespace {

constexpr const char* kSection = "UPDATE";
constexpr int kUpdateFieldCount = 3;

bool isSingleDigit(const char* field) { return field[0] >= '0' && field[0] <= '9' && field[1] == '\0'; }

// The update mode a mode field names, or Always for any other text.
UpdateMode modeOfLetter(const char* field) {
  if (plat::compareNoCase(field, "d") == 0) return UpdateMode::Data;
  if (plat::compareNoCase(field, "u") == 0) return UpdateMode::Newer;
  if (plat::compareNoCase(field, "o") == 0) return UpdateMode::Existing;
  return UpdateMode::Always;
}

// Parses one UpdateFile value into entry. Returns whether the line applies to
// the recorded install mode.
bool parseUpdateLine(UpdaterState& state, const char (&value)[kLongTextSize], UpdateEntry& entry) {
  char fields[kUpdateFieldCount][kPathSize] = {};
  ListCursor cursor = listCursor(value);
  for (auto& field : fields) {
    if (!nextListField(state, field, cursor)) break;
  }

  bool applies = true;
  int modeField = 0;
  if (isSingleDigit(fields[0])) {
    applies = fields[0][0] - '0' == state.instMode;
    modeField = 1;
  }
  const UpdateMode mode = modeOfLetter(fields[modeField]);
  const char* name = mode == UpdateMode::Always ? fields[modeField] : fields[modeField + 1];

  entry.mode = mode;
  copyText(entry.name, name);
  entry.nameOffset = lastComponentOffset(entry.name);
  return applies;
}

// Parses one CopyFile value into entry. Returns whether the line applies to
// the recorded install mode.
bool parseCopyLine(const UpdaterState& state, const char (&value)[kPathSize], CopyEntry& entry) {
  // The buffer is zero-filled by the read, so value[position + 1] is always
  // inside it and zero past the value's end.
  int position = 0;
  if (value[1] == ',') {
    if (static_cast<signed char>(value[0]) - '0' != state.instMode) return false;
    position = 2;
  }
  entry.disc = 0;
  if (value[position + 1] == ':') {
    entry.disc = static_cast<signed char>(value[position]) - '0';
    position += 2;
  }
  copyText(entry.name, value + position);
  return true;
}

// Reads the key "<prefix>NN" (NN = number, two digits); 0 when it is missing
// or empty.
template <uint32_t N>
int readListKey(const UpdaterState& state, const char* prefix, int number, char (&value)[N]) {
  char key[32];
  formatText(key, sizeof key, "%s%02i", prefix, number);
  return readManifestKey(state, kSection, key, value, N);
}

}  // namespace

UpdateListsResult buildUpdateLists(UpdaterState& state) {
  UpdateListsResult result{};

  state.updateCount = 0;
  for (int number = 0; number < kMaxListEntries; ++number) {
    char value[kLongTextSize];
    if (!readListKey(state, "UpdateFile", number, value)) break;
    if (number == 0) result.anyListKey = true;
    UpdateEntry entry{};
    if (parseUpdateLine(state, value, entry)) state.updateEntries[state.updateCount++] = entry;
  }

  state.copyCount = 0;
  for (int number = 0; number < kMaxListEntries; ++number) {
    char value[kPathSize];
    if (!readListKey(state, "CopyFile", number, value)) break;
    if (number == 0) result.anyListKey = true;
    CopyEntry entry{};
    if (parseCopyLine(state, value, entry)) state.copyEntries[state.copyCount++] = entry;
  }

  result.anyUpdate = state.updateCount > 0;
  result.anyCopy = state.copyCount > 0;
  return result;
}
