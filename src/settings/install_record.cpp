// The installation record: key HKEY_CURRENT_USER\Software\<companyName>\<gameDir>
// with the values
//   InstPath  install folder, text of at most 260 bytes with its zero  (required)
//   DataPath  data folder, likewise                                   (optional)
//   InstMode  install mode, 32-bit little-endian number               (required)
// The value types are neither requested nor tested. A value larger than the
// bytes requested cannot be read and counts as missing.
#include "settings/install_record.h"

#include <cstring>

#include "core/text.h"
#include "package/package_format.h"

namespace {

// Queries a text value into a field of kPathSize bytes. A value without a
// zero inside those bytes (a text stored without its terminator that fills
// the whole field) is no valid path and counts as unreadable, so the field
// is never left unterminated. On failure the field is empty.
bool queryPathValue(plat::RegKey key, const char* name, char (&field)[kPathSize]) {
  std::memset(field, 0, sizeof field);
  uint32_t size = sizeof field;
  if (plat::queryRegistryValue(key, name, field, &size) == 0 && strnlen(field, sizeof field) < sizeof field) {
    return true;
  }
  std::memset(field, 0, sizeof field);
  return false;
}

bool queryModeValue(plat::RegKey key, int32_t* mode) {
  uint8_t bytes[4] = {};
  uint32_t size = sizeof bytes;
  if (plat::queryRegistryValue(key, "InstMode", bytes, &size) != 0) return false;
  *mode = static_cast<int32_t>(loadLe32(bytes));
  return true;
}

}  // namespace

int readInstallRecord(UpdaterState& state) {
  char keyPath[kLongTextSize];
  formatText(keyPath, sizeof keyPath, "Software\\%s\\%s", state.companyName, state.gameDir);

  plat::RegKey key = nullptr;
  if (plat::openUserRegistryKey(keyPath, plat::kKeyRead, &key) != 0) return 0;
  if (!queryPathValue(key, "InstPath", state.instPath)) {
    plat::closeRegistryKey(key);
    return 0;
  }
  queryPathValue(key, "DataPath", state.dataPath);  // a missing data folder stays empty
  const bool haveMode = queryModeValue(key, &state.instMode);
  plat::closeRegistryKey(key);
  return haveMode ? 1 : 0;
}
