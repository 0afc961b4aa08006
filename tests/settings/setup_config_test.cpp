// Loading the installed SETUP.INI: the values it leaves in the run record,
// its limits, and the one notice (or silence) of each way it fails.
#include "settings/setup_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings_fixture.h"
#include "support/profile_fixture.h"

namespace {

using Notices = std::vector<std::string>;
using Keys = ProfileKeys;

// A SETUP.INI that meets every rule, with keys only the installer uses.
Keys validKeys() {
  return {
      {"CompanyName", "SetupMaker"},
      {"GameTitle", "ゲーム"},
      {"GameDir", "SetupDir"},
      {"GameExe", "game.exe"},
      {"UninstExe", "uninst.exe"},
      {"UninstTitle", "アンインストール"},
      {"SetupBmp", "a.bmp,b.bmp"},
      {"InstallSelects", "1"},
      {"DefaultSelect", "0"},
      {"InstallTitle0", "Full"},
      {"InstallFiles0", "data.bin,more.bin"},
      {"InstallSize0", "1000"},
      {"Shortcuts", "1"},
      {"Shortcut0", "Game,game.exe"},
  };
}

Keys with(Keys keys, const std::string& key, const std::string& value) {
  setKey(keys, key, value);
  return keys;
}

Keys without(Keys keys, const std::string& key) {
  removeKey(keys, key);
  return keys;
}

std::string variantsText(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "InstallTitle" + std::to_string(i) + "=Variant\r\nInstallFiles" + std::to_string(i) + "=1:v" +
            std::to_string(i) + ".bin\r\n";
  }
  return text;
}

std::string shortcutsText(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "Shortcut" + std::to_string(i) + "=Name,run.exe\r\n";
  return text;
}

class SetupConfigTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    // As the launch checks leave them: the manifest's values, quiet reads.
    copyText(state.companyName, "ManifestMaker");
    copyText(state.gameTitle, "ManifestTitle");
    copyText(state.gameClass, "ManifestClass");
    copyText(state.gameDir, "ManifestDir");
    for (auto& entry : state.diskCheckFiles) copyText(entry, "stale");
    state.quietMissingKeys = 1;
  }

  static void writeSetupIni(const Keys& keys, const std::string& extraLines = "") {
    hostfix::writeFile(kSetupIniPath, sectionText("SETUP", keys) + extraLines);
  }
};

TEST_F(SetupConfigTest, TakesTheInstalledValues) {
  writeSetupIni(validKeys());
  state.currentDiscNumber = 9;
  EXPECT_EQ(loadSetupConfig(state), 1);
  EXPECT_STREQ(state.companyName, "SetupMaker");
  EXPECT_STREQ(state.gameTitle, "ゲーム");
  EXPECT_STREQ(state.gameDir, "SetupDir");
  // No GameClass in SETUP.INI: the installed title, whatever the manifest said.
  EXPECT_STREQ(state.gameClass, "ゲーム");
  for (const auto& entry : state.diskCheckFiles) EXPECT_STREQ(entry, "");
  EXPECT_EQ(state.quietMissingKeys, 1);
  EXPECT_EQ(state.currentDiscNumber, 0);  // reset before the file list
  EXPECT_TRUE(noticesShown().empty());
  hostfix::expectCleanScript();
}

TEST_F(SetupConfigTest, TakesGameClassAndDiscCheckFiles) {
  writeSetupIni(with(with(validKeys(), "GameClass", "SetupClass"), "DiskCheckFile2", "DISC2\\CHECK.DAT"));
  EXPECT_EQ(loadSetupConfig(state), 1);
  EXPECT_STREQ(state.gameClass, "SetupClass");
  for (int i = 0; i < kDiscCheckCount; ++i)
    EXPECT_STREQ(state.diskCheckFiles[i], i == 2 ? "DISC2\\CHECK.DAT" : "") << i;
  EXPECT_TRUE(noticesShown().empty());
}

TEST_F(SetupConfigTest, FindsKeysWrittenInOtherCapitals) {
  Keys keys;
  for (const auto& [key, value] : with(validKeys(), "GameClass", "Cls")) {
    std::string lower;
    for (char c : key) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    keys.emplace_back(lower, value);
  }
  writeSetupIni(keys);
  EXPECT_EQ(loadSetupConfig(state), 1);
  EXPECT_STREQ(state.gameClass, "Cls");
}

TEST_F(SetupConfigTest, AcceptsOptionalValuesThatMeetTheirRules) {
  struct Case {
    const char* what;
    Keys keys;
  };
  const Case cases[] = {
      {"a shortcut with empty third and fourth fields", with(validKeys(), "Shortcut0", "Game,game.exe,,")},
      {"an ExecApp of two fields", with(validKeys(), "ExecApp", "run.exe,/x")},
      {"InstallAfterAdd with its list",
       with(with(validKeys(), "InstallAfterAdd", "1"), "InstallAddFiles", "3:add.bin")},
      {"InstallAfterAdd 0: the list is never read",
       with(with(validKeys(), "InstallAfterAdd", "0"), "InstallAddFiles", ",")},
      {"no InstallAfterAdd: the list is never read", with(validKeys(), "InstallAddFiles", ",")},
      {"InstallAfterAdd that is no number", with(validKeys(), "InstallAfterAdd", "yes")},
      {"a file list field longer than a path", with(validKeys(), "InstallFiles0", std::string(600, 'f') + ",b")},
      {"more fields than are examined", with(validKeys(), "SetupBmp", "a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t,u,v,,")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeSetupIni(c.keys);
    state.quietMissingKeys = 1;
    EXPECT_EQ(loadSetupConfig(state), 1);
    EXPECT_EQ(state.quietMissingKeys, 1);
  }
  EXPECT_TRUE(noticesShown().empty());
  hostfix::expectCleanScript();
}

TEST_F(SetupConfigTest, AcceptsUpToFourVariantsAndTenShortcuts) {
  struct Case {
    std::string selects;
    std::string shortcuts;
    std::string lines;
  };
  const Case cases[] = {
      {"4", "10", variantsText(4) + shortcutsText(10)},
      // No numbered keys are asked for, so none need to be there.
      {"0", "0", ""},
      {"-1", "-3", ""},
      {"abc", "none", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selects + " " + c.shortcuts);
    Keys keys = validKeys();
    for (const char* numbered : {"InstallTitle0", "InstallFiles0", "Shortcut0"}) keys = without(keys, numbered);
    writeSetupIni(with(with(keys, "InstallSelects", c.selects), "Shortcuts", c.shortcuts), c.lines);
    EXPECT_EQ(loadSetupConfig(state), 1);
  }
  EXPECT_TRUE(noticesShown().empty());
  hostfix::expectCleanScript();
}

// A file that breaks one rule: the load returns 0 after exactly the notice of
// that rule, or after none at all for a missing required key.
struct FailureCase {
  const char* what;
  Keys keys;
  std::string extraLines;
  Notices notices;
  int32_t quietAfter = 1;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.what; }

class SetupConfigFailure : public SetupConfigTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SetupConfigFailure, ShowsItsNoticeOnlyAndFails) {
  const FailureCase& c = GetParam();
  writeSetupIni(c.keys, c.extraLines);
  expectNotices(static_cast<int>(c.notices.size()));
  EXPECT_EQ(loadSetupConfig(state), 0);
  EXPECT_EQ(noticesShown(), c.notices);
  EXPECT_EQ(state.quietMissingKeys, c.quietAfter);
  hostfix::expectCleanScript();
}

Keys allVariantsRemoved() { return without(without(validKeys(), "InstallTitle0"), "InstallFiles0"); }
Keys allShortcutsRemoved() { return without(validKeys(), "Shortcut0"); }

INSTANTIATE_TEST_SUITE_P(
    MalformedValues, SetupConfigFailure,
    ::testing::Values(
        FailureCase{"SetupBmp begins with a comma",
                    with(validKeys(), "SetupBmp", ",a.bmp"),
                    "",
                    {"SETUP.INI : SetupBmps エラー"}},
        FailureCase{"SetupBmp of blanks and a comma",
                    with(validKeys(), "SetupBmp", "  ,a.bmp"),
                    "",
                    {"SETUP.INI : SetupBmps エラー"}},
        FailureCase{"five variants",
                    with(allVariantsRemoved(), "InstallSelects", "5"),
                    variantsText(5),
                    {"SETUP.INI : InstallSelect オーバー"}},
        FailureCase{"an empty second file list",
                    with(allVariantsRemoved(), "InstallSelects", "2"),
                    "InstallTitle0=A\r\nInstallFiles0=a.bin\r\nInstallTitle1=B\r\nInstallFiles1= ,b.bin\r\n",
                    {"SETUP.INI : InstallFiles1 エラー"}},
        FailureCase{"eleven shortcuts",
                    with(allShortcutsRemoved(), "Shortcuts", "11"),
                    shortcutsText(11),
                    {"SETUP.INI : Shortcuts オーバー"}},
        FailureCase{
            "a shortcut of one field", with(validKeys(), "Shortcut0", "Game"), "", {"SETUP.INI : Shortcut0 エラー"}},
        FailureCase{"a second shortcut with an empty second field",
                    with(with(validKeys(), "Shortcuts", "2"), "Shortcut1", "Game,,x"),
                    "",
                    {"SETUP.INI : Shortcut1 エラー"}},
        FailureCase{
            "an ExecApp of one field", with(validKeys(), "ExecApp", "run.exe"), "", {"SETUP.INI : ExecApp エラー"}},
        FailureCase{"InstallAfterAdd without InstallAddFiles",
                    with(validKeys(), "InstallAfterAdd", "1"),
                    "",
                    {"SETUP.INI : InstallAddFiles キーが存在しません"},
                    0},
        FailureCase{"InstallAfterAdd with an empty InstallAddFiles",
                    with(with(validKeys(), "InstallAfterAdd", "-1"), "InstallAddFiles", ""),
                    "",
                    {"SETUP.INI : InstallAddFiles キーが存在しません"},
                    0},
        FailureCase{"InstallAddFiles without a first field",
                    with(with(validKeys(), "InstallAfterAdd", "2"), "InstallAddFiles", ", add.bin"),
                    "",
                    {"SETUP.INI : InstallAddFiles エラー"},
                    0},
        FailureCase{"only the first of two faults",
                    with(with(validKeys(), "SetupBmp", ","), "ExecApp", "run.exe"),
                    "",
                    {"SETUP.INI : SetupBmps エラー"}}));

// A missing or empty required key ends the load without a word.
std::vector<FailureCase> missingRequiredKeys() {
  std::vector<FailureCase> cases;
  static const char* const kRequired[] = {"CompanyName",   "GameTitle", "GameDir",        "GameExe",
                                          "UninstExe",     "SetupBmp",  "InstallSelects", "InstallTitle0",
                                          "InstallFiles0", "Shortcuts", "Shortcut0"};
  for (const char* key : kRequired) {
    cases.push_back(FailureCase{key, without(validKeys(), key), "", {}});
    cases.push_back(FailureCase{key, with(validKeys(), key, ""), "", {}});
  }
  // A numbered key beyond the first.
  cases.push_back(FailureCase{"InstallFiles1", with(validKeys(), "InstallSelects", "2"), "InstallTitle1=B\r\n", {}});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(MissingRequiredKeys, SetupConfigFailure, ::testing::ValuesIn(missingRequiredKeys()));

}  // namespace
