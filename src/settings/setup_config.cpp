// Loading and validating the installed SETUP.INI (section "SETUP").
//
// Keys, in reading order (the load stops at the first broken rule):
//   CompanyName, GameTitle, GameDir, GameExe, UninstExe   text, required
//   SetupBmp            list (1024 bytes), required, at least one field
//   InstallSelects      integer, required, at most 4
//   InstallTitle<i>     text, required for each variant i < InstallSelects
//   InstallFiles<i>     list (1024 bytes), required, at least one field
//   Shortcuts           integer, required, at most 10
//   Shortcut<i>         list (260 bytes), required for each i < Shortcuts,
//                       at least two fields
//   GameClass           text, optional (else a copy of GameTitle)
//   DiskCheckFile0..9   text, optional (else empty)
//   ExecApp             list (260 bytes), optional, when present two fields
//   InstallAfterAdd     integer, optional; non-zero requires:
//   InstallAddFiles     list (1024 bytes), at least one field
// The loader that calls this has set quietMissingKeys, so a missing required
// key ends the load silently; only InstallAddFiles is read with the flag
// cleared, so that its absence is reported. A malformed value is always
// reported. Keys that only the installer uses are not read.
#include "settings/setup_config.h"

#include "core/notices.h"
#include "core/text.h"
#include "settings/profile_reader.h"

namespace {

constexpr int32_t kMaxInstallSelects = 4;
constexpr int32_t kMaxShortcuts = 10;
constexpr int kSetupBmpFields = 20;
constexpr int kInstallFilesFields = 40;
constexpr int kShortcutFields = 4;
constexpr int kExecAppFields = 2;

// "SETUP.INI : <key> エラー"
void showKeyError(const UpdaterState& state, const char* key) {
  char notice[kLongTextSize];
  formatText(notice, sizeof notice, "SETUP.INI : %s エラー", key);
  showSettingsNotice(state, notice);
}

// Splits a list value into at most maxFields fields; the number of fields
// found before the list ended.
template <uint32_t N>
int countListFields(UpdaterState& state, const char (&value)[N], int maxFields) {
  ListCursor cursor = listCursor(value);
  char field[kPathSize];
  int count = 0;
  while (count < maxFields && nextListField(state, field, cursor)) ++count;
  return count;
}

int readIdentity(UpdaterState& state) {
  char gameExe[kPathSize];
  char uninstExe[kPathSize];
  return readSetupKey(state, "CompanyName", state.companyName, kPathSize) &&
         readSetupKey(state, "GameTitle", state.gameTitle, kPathSize) &&
         readSetupKey(state, "GameDir", state.gameDir, kPathSize) &&
         readSetupKey(state, "GameExe", gameExe, sizeof gameExe) &&
         readSetupKey(state, "UninstExe", uninstExe, sizeof uninstExe);
}

int readSetupBmp(UpdaterState& state) {
  char value[kLongTextSize];
  if (!readSetupKey(state, "SetupBmp", value, sizeof value)) return 0;
  if (countListFields(state, value, kSetupBmpFields) == 0) {
    showSettingsNotice(state, "SETUP.INI : SetupBmps エラー");
    return 0;
  }
  return 1;
}

// Reads a file list key and checks that it has a first field; the disc
// number starts from 0 for each list.
int readFileList(UpdaterState& state, const char* key) {
  char value[kLongTextSize];
  if (!readSetupKey(state, key, value, sizeof value)) return 0;
  state.currentDiscNumber = 0;
  if (countListFields(state, value, kInstallFilesFields) == 0) {
    showKeyError(state, key);
    return 0;
  }
  return 1;
}

int readVariants(UpdaterState& state) {
  int32_t count = 0;
  if (!readSetupInt(state, "InstallSelects", &count)) return 0;
  if (count > kMaxInstallSelects) {
    showSettingsNotice(state, "SETUP.INI : InstallSelect オーバー");
    return 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    char key[32];
    char title[kPathSize];
    formatText(key, sizeof key, "InstallTitle%i", i);
    if (!readSetupKey(state, key, title, sizeof title)) return 0;
    formatText(key, sizeof key, "InstallFiles%i", i);
    if (!readFileList(state, key)) return 0;
  }
  return 1;
}

int readShortcuts(UpdaterState& state) {
  int32_t count = 0;
  if (!readSetupInt(state, "Shortcuts", &count)) return 0;
  if (count > kMaxShortcuts) {
    showSettingsNotice(state, "SETUP.INI : Shortcuts オーバー");
    return 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    char key[32];
    char value[kPathSize];
    formatText(key, sizeof key, "Shortcut%i", i);
    if (!readSetupKey(state, key, value, sizeof value)) return 0;
    if (countListFields(state, value, kShortcutFields) < 2) {
      showKeyError(state, key);
      return 0;
    }
  }
  return 1;
}

void readWindowAndDiscs(UpdaterState& state) {
  if (!readSetupKey(state, "GameClass", state.gameClass, kPathSize)) copyText(state.gameClass, state.gameTitle);
  for (int i = 0; i < kDiscCheckCount; ++i) {
    char key[32];
    formatText(key, sizeof key, "DiskCheckFile%i", i);
    readSetupKey(state, key, state.diskCheckFiles[i], kPathSize);
  }
}

int readExecApp(UpdaterState& state) {
  char value[kPathSize];
  if (!readSetupKey(state, "ExecApp", value, sizeof value)) return 1;
  if (countListFields(state, value, kExecAppFields) < 2) {
    showKeyError(state, "ExecApp");
    return 0;
  }
  return 1;
}

// InstallAddFiles is required once InstallAfterAdd is non-zero, and its
// absence is reported: the quiet flag is cleared for that one read. On
// failure the flag stays cleared; the run ends anyway.
int readAddFiles(UpdaterState& state) {
  int32_t afterAdd = 0;
  if (!readSetupInt(state, "InstallAfterAdd", &afterAdd) || afterAdd == 0) return 1;
  state.quietMissingKeys = 0;
  if (!readFileList(state, "InstallAddFiles")) return 0;
  state.quietMissingKeys = 1;
  return 1;
}

}  // namespace

int loadSetupConfig(UpdaterState& state) {
  if (!readIdentity(state) || !readSetupBmp(state) || !readVariants(state) || !readShortcuts(state)) return 0;
  readWindowAndDiscs(state);
  return readExecApp(state) && readAddFiles(state);
}
