// Reading keys of the manifest and of SETUP.INI on the simulated Windows:
// values, the zero-filled buffer, the missing-key notices under the quiet
// flag, and integer conversion.
#include "settings/profile_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "settings_fixture.h"

namespace {

using Notices = std::vector<std::string>;

class ProfileReaderTest : public SettingsTest {
 protected:
  // True when every byte from `from` to the end of the buffer is zero.
  template <size_t N>
  static bool zeroFrom(const char (&buffer)[N], size_t from) {
    for (size_t at = from; at < N; ++at) {
      if (buffer[at] != '\0') return false;
    }
    return true;
  }
};

TEST_F(ProfileReaderTest, ReadsAManifestValueIntoAZeroFilledBuffer) {
  hostfix::writeFile(kManifestPath, "[SETUP]\r\nGameTitle = \"Game\"\r\n[UPDATE]\r\nUpdateFile00=a.dat\r\n");
  char value[kPathSize];
  std::memset(value, '#', sizeof value);
  EXPECT_EQ(readManifestKey(state, "SETUP", "GameTitle", value, sizeof value), 1);
  EXPECT_STREQ(value, "Game");
  EXPECT_TRUE(zeroFrom(value, 4));

  EXPECT_EQ(readManifestKey(state, "update", "updatefile00", value, sizeof value), 1);
  EXPECT_STREQ(value, "a.dat");
  EXPECT_TRUE(zeroFrom(value, 5));
  EXPECT_TRUE(noticesShown().empty());
  hostfix::expectCleanScript();
}

TEST_F(ProfileReaderTest, CutsAValueToTheBuffer) {
  hostfix::writeFile(kManifestPath, "[S]\r\nk=abcdef\r\nw=アイウ\r\n");
  char value[4];
  EXPECT_EQ(readManifestKey(state, "S", "k", value, sizeof value), 1);
  EXPECT_EQ(std::string(value, sizeof value), std::string("abc\0", 4));

  // The platform stores whole characters only and leaves the byte it could
  // not fill; the read makes it zero like the rest.
  std::memset(value, '#', sizeof value);
  EXPECT_EQ(readManifestKey(state, "S", "w", value, sizeof value), 1);
  EXPECT_EQ(std::string(value, sizeof value), std::string("ア\0\0", 4));
}

TEST_F(ProfileReaderTest, ReportsAMissingManifestKeyUnlessQuiet) {
  hostfix::writeFile(kManifestPath, "[SETUP]\r\nGameTitle=\r\nCompanyName=Maker\r\n");
  struct Case {
    const char* section;
    const char* key;
  };
  // A key that is absent, one with an empty value, one of another section.
  const Case cases[] = {{"SETUP", "GameDir"}, {"SETUP", "GameTitle"}, {"UPDATE", "CompanyName"}};
  Notices expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    char value[kPathSize];
    state.quietMissingKeys = 1;
    std::memset(value, '#', sizeof value);
    EXPECT_EQ(readManifestKey(state, c.section, c.key, value, sizeof value), 0);
    EXPECT_TRUE(zeroFrom(value, 0));
    EXPECT_EQ(noticesShown(), expected);

    state.quietMissingKeys = 0;
    expectNotices(1);
    std::memset(value, '#', sizeof value);
    EXPECT_EQ(readManifestKey(state, c.section, c.key, value, sizeof value), 0);
    EXPECT_TRUE(zeroFrom(value, 0));
    expected.push_back(std::string(c.section) + " : " + c.key + " キーが存在しません");
    EXPECT_EQ(noticesShown(), expected);
  }
  hostfix::expectCleanScript();
}

TEST_F(ProfileReaderTest, AMissingManifestFileIsAMissingKey) {
  char value[kPathSize];
  expectNotices(1);
  EXPECT_EQ(readManifestKey(state, "SETUP", "CompanyName", value, sizeof value), 0);
  EXPECT_EQ(noticesShown(), Notices{"SETUP : CompanyName キーが存在しません"});
  hostfix::expectCleanScript();
}

TEST_F(ProfileReaderTest, ReadsSetupKeysFromSectionSetupOfSetupIni) {
  hostfix::writeFile(kManifestPath, "[SETUP]\r\nGameExe=manifest.exe\r\n");
  hostfix::writeFile(kSetupIniPath, "[OTHER]\r\nUninstExe=u.exe\r\n[setup]\r\ngameexe=game.exe\r\n");
  char value[kPathSize];
  EXPECT_EQ(readSetupKey(state, "GameExe", value, sizeof value), 1);
  EXPECT_STREQ(value, "game.exe");

  state.quietMissingKeys = 1;
  EXPECT_EQ(readSetupKey(state, "UninstExe", value, sizeof value), 0);
  EXPECT_TRUE(noticesShown().empty());

  // The notice names the file by its fixed name, never by its path.
  state.quietMissingKeys = 0;
  expectNotices(1);
  EXPECT_EQ(readSetupKey(state, "UninstExe", value, sizeof value), 0);
  EXPECT_TRUE(zeroFrom(value, 0));
  EXPECT_EQ(noticesShown(), Notices{"SETUP.INI : UninstExe キーが存在しません"});
  hostfix::expectCleanScript();
}

TEST_F(ProfileReaderTest, ConvertsIntegers) {
  struct Case {
    std::string text;
    int32_t value;
  };
  const Case cases[] = {
      {"12abc", 12},
      {"abc", 0},
      {" -5", -5},
      {"+7", 7},
      {"- 5", 0},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"007", 7},
      // Only 19 bytes of the value count.
      {std::string(18, '0') + "12345", 1},
  };
  std::string text = "[SETUP]\r\n";
  for (size_t i = 0; i < std::size(cases); ++i) text += "N" + std::to_string(i) + "=" + cases[i].text + "\r\n";
  hostfix::writeFile(kSetupIniPath, text);
  for (size_t i = 0; i < std::size(cases); ++i) {
    int32_t value = 99;
    EXPECT_EQ(readSetupInt(state, ("N" + std::to_string(i)).c_str(), &value), 1) << cases[i].text;
    EXPECT_EQ(value, cases[i].value) << cases[i].text;
  }
  hostfix::expectCleanScript();
}

TEST_F(ProfileReaderTest, MissingIntegerLeavesTheTargetUnchanged) {
  hostfix::writeFile(kSetupIniPath, "[SETUP]\r\nEmpty=\r\n");
  state.quietMissingKeys = 1;
  int32_t value = 42;
  EXPECT_EQ(readSetupInt(state, "Shortcuts", &value), 0);
  EXPECT_EQ(readSetupInt(state, "Empty", &value), 0);
  EXPECT_EQ(value, 42);
  EXPECT_TRUE(noticesShown().empty());

  state.quietMissingKeys = 0;
  expectNotices(1);
  EXPECT_EQ(readSetupInt(state, "Shortcuts", &value), 0);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(noticesShown(), Notices{"SETUP.INI : Shortcuts キーが存在しません"});
  hostfix::expectCleanScript();
}

TEST_F(ProfileReaderTest, SplitsAValueItRead) {
  // A list read into a buffer it fills: the tokenizer ends at the buffer.
  hostfix::writeFile(kSetupIniPath, "[SETUP]\r\nList= a, 2:b ,c,d,e,f\r\n");
  char value[10];
  ASSERT_EQ(readSetupKey(state, "List", value, sizeof value), 1);
  EXPECT_STREQ(value, "a, 2:b ,c");
  ListCursor cursor = listCursor(value);
  char field[kPathSize];
  std::vector<std::string> fields;
  while (nextListField(state, field, cursor)) fields.push_back(field);
  EXPECT_EQ(fields, (std::vector<std::string>{"a", "b ", "c"}));
  EXPECT_EQ(state.currentDiscNumber, 2);
}

}  // namespace
