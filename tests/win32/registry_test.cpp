// Registry values written with the real registry API and read back through
// the seam, as the installation record reads them: no type request, a fixed
// byte count, data larger than the count and missing values fail.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

constexpr const char* kKeyPath = "Software\\更新テスト社\\テストゲーム";
constexpr long kErrorFileNotFound = 2;
constexpr long kErrorMoreData = 234;

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &writer_,
                              nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    RegCloseKey(writer_);
    RegDeleteKeyA(HKEY_CURRENT_USER, kKeyPath);
  }

  void putString(const char* name, const std::string& value) {
    ASSERT_EQ(RegSetValueExA(writer_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1)),
              ERROR_SUCCESS);
  }
  void putDword(const char* name, DWORD value) {
    ASSERT_EQ(RegSetValueExA(writer_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
  }

  HKEY writer_ = nullptr;
};

// Opens the test key through the seam with the record's access.
plat::RegKey openTestKey() {
  plat::RegKey key = nullptr;
  EXPECT_EQ(plat::openUserRegistryKey(kKeyPath, plat::kKeyRead, &key), 0);
  EXPECT_NE(key, nullptr);
  return key;
}

TEST_F(Registry, StringValueArrivesWithItsTerminator) {
  putString("InstPath", "C:\\ゲーム\\表示");
  plat::RegKey key = openTestKey();
  char path[260];
  std::memset(path, 'x', sizeof path);
  uint32_t size = sizeof path;
  EXPECT_EQ(plat::queryRegistryValue(key, "InstPath", path, &size), 0);
  EXPECT_STREQ(path, "C:\\ゲーム\\表示");
  EXPECT_EQ(size, std::strlen("C:\\ゲーム\\表示") + 1);
  EXPECT_EQ(plat::closeRegistryKey(key), 0);
}

TEST_F(Registry, DwordValueFillsFourBytes) {
  putDword("InstMode", 0xFFFFFFFEu);
  plat::RegKey key = openTestKey();
  int32_t mode = 0;
  uint32_t size = sizeof mode;
  EXPECT_EQ(plat::queryRegistryValue(key, "InstMode", &mode, &size), 0);
  EXPECT_EQ(mode, -2);
  EXPECT_EQ(size, 4u);
  plat::closeRegistryKey(key);
}

TEST_F(Registry, DataLargerThanTheRequestFails) {
  struct Case {
    size_t length;  // characters, terminator not counted
    bool fits;
  };
  // 260 bytes requested: 259 characters and the terminator fit, one more does not.
  for (Case c : {Case{258, true}, Case{259, true}, Case{260, false}, Case{300, false}}) {
    SCOPED_TRACE(c.length);
    putString("InstPath", std::string(c.length, 'p'));
    plat::RegKey key = openTestKey();
    char path[260] = {};
    uint32_t size = sizeof path;
    long result = plat::queryRegistryValue(key, "InstPath", path, &size);
    if (c.fits) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(std::strlen(path), c.length);
    } else {
      EXPECT_EQ(result, kErrorMoreData);
    }
    plat::closeRegistryKey(key);
  }
}

TEST_F(Registry, StringIntoFourBytesFails) {
  putString("InstMode", "12345");
  plat::RegKey key = openTestKey();
  int32_t mode = 0;
  uint32_t size = sizeof mode;
  EXPECT_NE(plat::queryRegistryValue(key, "InstMode", &mode, &size), 0);
  plat::closeRegistryKey(key);
}

TEST_F(Registry, MissingValueFails) {
  putString("InstPath", "C:\\Game");
  plat::RegKey key = openTestKey();
  char path[260] = {};
  uint32_t size = sizeof path;
  EXPECT_EQ(plat::queryRegistryValue(key, "DataPath", path, &size), kErrorFileNotFound);
  plat::closeRegistryKey(key);
}

TEST_F(Registry, MissingKeyCannotBeOpened) {
  plat::RegKey key = nullptr;
  EXPECT_EQ(plat::openUserRegistryKey("Software\\更新テスト社\\ないゲーム", plat::kKeyRead, &key),
            kErrorFileNotFound);
}

TEST_F(Registry, KeyPathIgnoresCase) {
  putDword("InstMode", 1);
  plat::RegKey key = nullptr;
  ASSERT_EQ(plat::openUserRegistryKey("SOFTWARE\\更新テスト社\\テストゲーム", plat::kKeyRead, &key), 0);
  int32_t mode = 0;
  uint32_t size = sizeof mode;
  EXPECT_EQ(plat::queryRegistryValue(key, "instmode", &mode, &size), 0);
  EXPECT_EQ(mode, 1);
  plat::closeRegistryKey(key);
}

}  // namespace
