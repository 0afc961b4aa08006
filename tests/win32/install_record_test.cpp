// The installation record read from the real registry: values written with
// the registry API in each type and size the installer (or a damaged
// installation) may leave, read by readInstallRecord through the seam.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "core/text.h"
#include "core/updater_state.h"
#include "settings/install_record.h"

namespace {

constexpr const char* kCompany = "更新テスト社";
constexpr const char* kGame = "表示ゲーム";  // 表 ends in the byte 0x5C
constexpr const char* kKeyPath = "Software\\更新テスト社\\表示ゲーム";

struct Value {
  DWORD type;
  std::string bytes;  // exactly the stored bytes
};

Value text(const std::string& value) { return {REG_SZ, value + '\0'}; }
Value dword(uint32_t value) { return {REG_DWORD, std::string(reinterpret_cast<const char*>(&value), 4)}; }

struct Case {
  const char* name;
  bool keyExists;
  std::optional<Value> instPath, dataPath, instMode;
  int result;
  std::string wantInstPath, wantDataPath;
  int32_t wantInstMode;
};

void putValue(HKEY key, const char* name, const std::optional<Value>& value) {
  if (!value) return;
  ASSERT_EQ(RegSetValueExA(key, name, 0, value->type, reinterpret_cast<const BYTE*>(value->bytes.data()),
                           static_cast<DWORD>(value->bytes.size())),
            ERROR_SUCCESS)
      << name;
}

TEST(InstallRecord, ReadFromTheRealRegistry) {
  const std::string path259(259, 'p');
  const Case cases[] = {
      {"complete", true, text("C:\\ゲーム\\表示"), text("C:\\セーブ"), dword(2), 1, "C:\\ゲーム\\表示", "C:\\セーブ", 2},
      {"no data folder", true, text("C:\\Game"), std::nullopt, dword(1), 1, "C:\\Game", "", 1},
      {"data folder too long", true, text("C:\\Game"), text(std::string(300, 'd')), dword(1), 1, "C:\\Game", "", 1},
      {"longest install folder", true, text(path259), std::nullopt, dword(0), 1, path259, "", 0},
      {"install folder too long", true, text(std::string(260, 'p')), std::nullopt, dword(1), 0, "", "", 0},
      // 260 bytes without a terminator: the field would not end.
      {"install folder unterminated", true, Value{REG_SZ, std::string(260, 'p')}, std::nullopt, dword(1), 0, "", "",
       0},
      {"no install folder", true, std::nullopt, text("C:\\Save"), dword(1), 0, "", "", 0},
      {"no mode", true, text("C:\\Game"), text("C:\\Save"), std::nullopt, 0, "", "", 0},
      // The type is not looked at: a text mode gives its bytes "1" and zero.
      {"mode as text", true, text("C:\\Game"), std::nullopt, text("1"), 1, "C:\\Game", "", 0x31},
      {"mode too long", true, text("C:\\Game"), std::nullopt, text("1234"), 0, "", "", 0},
      {"negative mode", true, text("C:\\Game"), std::nullopt, dword(0xFFFFFFFFu), 1, "C:\\Game", "", -1},
      {"no key", false, std::nullopt, std::nullopt, std::nullopt, 0, "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegDeleteKeyA(HKEY_CURRENT_USER, kKeyPath);
    if (c.keyExists) {
      HKEY key = nullptr;
      ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                ERROR_SUCCESS);
      putValue(key, "InstPath", c.instPath);
      putValue(key, "DataPath", c.dataPath);
      putValue(key, "InstMode", c.instMode);
      RegCloseKey(key);
    }

    auto state = std::make_unique<UpdaterState>();
    copyText(state->companyName, kCompany);
    copyText(state->gameDir, kGame);
    EXPECT_EQ(readInstallRecord(*state), c.result);
    // Every field ends inside its buffer, whatever was stored.
    ASSERT_LT(strnlen(state->instPath, sizeof state->instPath), sizeof state->instPath);
    ASSERT_LT(strnlen(state->dataPath, sizeof state->dataPath), sizeof state->dataPath);
    if (c.result == 1) {
      EXPECT_EQ(std::string(state->instPath), c.wantInstPath);
      EXPECT_EQ(std::string(state->dataPath), c.wantDataPath);
      EXPECT_EQ(state->instMode, c.wantInstMode);
    }
  }
  RegDeleteKeyA(HKEY_CURRENT_USER, kKeyPath);
}

}  // namespace
