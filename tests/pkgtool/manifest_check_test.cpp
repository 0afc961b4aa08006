// pkgtool check: every finding, from a table of manifests.
#include <gtest/gtest.h>

#include "check/manifest_check.h"
#include "tool_fixture.h"

namespace {

const std::vector<std::string> kEntries = {"UPDATE.INI", "GAME.EXE", "a.dll", "save.dat", "license.txt", "intro.txt"};

const std::string kSetup =
    "[SETUP]\r\nCompanyName=Maker\r\nGameTitle=ゲーム\r\nGameClass=GameWindow\r\nGameDir=Game\r\n";

std::vector<ManifestFinding> check(const std::string& text) { return checkManifest(text, kEntries); }

std::string describe(const std::vector<ManifestFinding>& findings) {
  std::string text;
  for (const ManifestFinding& finding : findings) text += formatFinding(finding) + "\n";
  return text;
}

TEST(CheckManifest, FindsNothingInASoundManifest) {
  const std::string manifest = kSetup +
                               "GameTitleA=ゲーム 体験版\r\nUpdaterVersion=1.02\r\nDataFolder=savedata\r\n"
                               "AgreementText=license.txt\r\nAgreementTitle=intro.txt\r\n"
                               "UpdateMessage=セーブデータは残ります\\n続けますか\r\n"
                               "[UPDATE]\r\n"
                               "UpdateFile00=GAME.EXE\r\n"
                               "UpdateFile01=U,sys\\a.dll\r\n"
                               "UpdateFile02=2,d,save\\save.dat\r\n"
                               "UpdateFile03=1,o,game.exe\r\n"
                               "CopyFile00=1:movie\r\n"
                               "CopyFile01=2,2:bonus\\extra.dat\r\n"
                               "RequiredDiskSpace=1000000\r\nOverwriteOnly=0\r\n";
  EXPECT_EQ(describe(check(manifest)), "");
}

TEST(CheckManifest, ReportsEachFindingWithItsKey) {
  struct Case {
    const char* what;
    std::string manifest;
    std::string expected;  // the start of the one finding
    std::string detail;    // a part of its message
  };
  const std::string list = "[UPDATE]\r\nUpdateFile00=GAME.EXE\r\n";
  const std::string longName(300, 'n');
  const std::vector<Case> cases = {
      {"a required key missing", "[SETUP]\r\nCompanyName=M\r\nGameTitle=T\r\nGameClass=C\r\n" + list,
       "[SETUP] GameDir: ", "missing or empty"},
      {"a required key empty", "[SETUP]\r\nCompanyName=M\r\nGameTitle=T\r\nGameClass=\r\nGameDir=D\r\n" + list,
       "[SETUP] GameClass: ", "missing or empty"},
      {"a gap in the update lines", kSetup + list + "UpdateFile02=a.dll\r\n", "[UPDATE] UpdateFile01: ",
       "never reads UpdateFile02"},
      {"a gap in the copy lines", kSetup + list + "CopyFile00=1:movie\r\nCopyFile05=1:intro\r\n",
       "[UPDATE] CopyFile01: ", "never reads CopyFile05"},
      {"an empty key is a gap too", kSetup + list + "UpdateFile01=\r\nUpdateFile02=a.dll\r\n",
       "[UPDATE] UpdateFile01: ", "never reads UpdateFile02"},
      {"a key past the sixteenth", kSetup + list + "UpdateFile16=a.dll\r\n", "[UPDATE] UpdateFile16: ",
       "at most 16 lines"},
      {"a one-digit key", kSetup + list + "UpdateFile1=a.dll\r\n", "[UPDATE] UpdateFile1: ", "UpdateFile01"},
      {"an entry missing from the package", kSetup + "[UPDATE]\r\nUpdateFile00=u,sys\\b.dll\r\n",
       "[UPDATE] UpdateFile00: ", "no entry \"b.dll\""},
      {"a parent folder part", kSetup + "[UPDATE]\r\nUpdateFile00=..\\a.dll\r\n", "[UPDATE] UpdateFile00: ",
       "leaves its base folder"},
      {"a rooted name", kSetup + "[UPDATE]\r\nUpdateFile00=o,\\Windows\\a.dll\r\n", "[UPDATE] UpdateFile00: ",
       "leaves its base folder"},
      {"a colon", kSetup + "[UPDATE]\r\nUpdateFile00=d,save\\a.dll:zone\r\n", "[UPDATE] UpdateFile00: ",
       "leaves its base folder"},
      {"a blank after a mode letter", kSetup + "[UPDATE]\r\nUpdateFile00=u ,a.dll\r\n", "[UPDATE] UpdateFile00: ",
       "no mode letter"},
      {"a blank after the install mode", kSetup + "[UPDATE]\r\nUpdateFile00=2 ,a.dll\r\n", "[UPDATE] UpdateFile00: ",
       "no install mode"},
      {"a field over 259 bytes", kSetup + "[UPDATE]\r\nUpdateFile00=a.dll,x\\" + longName + "\r\n",
       "[UPDATE] UpdateFile00: ", "302 bytes long"},
      {"text after the name", kSetup + "[UPDATE]\r\nUpdateFile00=GAME.EXE,a.dll\r\n", "[UPDATE] UpdateFile00: ",
       "is ignored"},
      {"a line without a name", kSetup + "[UPDATE]\r\nUpdateFile00=2,d\r\n", "[UPDATE] UpdateFile00: ",
       "names no file"},
      {"an empty field ends the line", kSetup + "[UPDATE]\r\nUpdateFile00=u,,a.dll\r\n", "[UPDATE] UpdateFile00: ",
       "names no file"},
      {"an agreement entry missing", kSetup + "AgreementText=kiyaku.txt\r\n" + list, "[SETUP] AgreementText: ",
       "not found at UPDATE.FA3"},
      {"an intro entry missing", kSetup + "AgreementTitle=hajime.txt\r\n" + list, "[SETUP] AgreementTitle: ",
       "\"hajime.txt\""},
      {"a title over 259 bytes", kSetup + "UpdaterTitle=" + longName + "\r\n" + list, "[SETUP] UpdaterTitle: ",
       "300 bytes long"},
      {"a data folder that leaves", kSetup + "DataFolder=..\\save\r\n" + list, "[SETUP] DataFolder: ",
       "leaves the install or data folder"},
      {"disc 0", kSetup + list + "CopyFile00=0:movie\r\n", "[UPDATE] CopyFile00: ",
       "\"0\" names no disc: the updater copies the line from the drive where an earlier copy line's disc was found"},
      {"a disc letter", kSetup + list + "CopyFile00=2,x:movie\r\n", "[UPDATE] CopyFile00: ", "\"x\" is outside 1 to 9"},
      {"an install mode that is no digit", kSetup + list + "CopyFile00=a,1:movie\r\n", "[UPDATE] CopyFile00: ",
       "never applies"},
      {"a copy line without a name", kSetup + list + "CopyFile00=2,1:\r\n", "[UPDATE] CopyFile00: ",
       "names no file or folder below the disc's root: the updater fails the copy"},
      {"a copy name that is the disc's root", kSetup + list + "CopyFile00=1:.\\\r\n", "[UPDATE] CopyFile00: ",
       "names no file or folder below the disc's root (\".\\\")"},
      {"a copy name with a leading blank", kSetup + list + "CopyFile00=1: movie\r\n", "[UPDATE] CopyFile00: ",
       "blank"},
      {"a copy name that leaves", kSetup + list + "CopyFile00=1:..\\movie\r\n", "[UPDATE] CopyFile00: ",
       "leaves"},
      {"a copy value over 259 bytes", kSetup + list + "CopyFile00=1:" + longName + "\r\n", "[UPDATE] CopyFile00: ",
       "302 bytes long"},
      {"a disk space that is no number", kSetup + list + "RequiredDiskSpace=12abc\r\n", "[UPDATE] RequiredDiskSpace: ",
       "reads it as 12"},
      {"a negative disk space", kSetup + list + "RequiredDiskSpace=-1\r\n", "[UPDATE] RequiredDiskSpace: ",
       "4294967295 bytes"},
      {"a disk space beyond 32 bits", kSetup + list + "RequiredDiskSpace=99999999999\r\n",
       "[UPDATE] RequiredDiskSpace: ", "2147483647"},
      {"an overwrite flag that is no number", kSetup + list + "OverwriteOnly=yes\r\n", "[UPDATE] OverwriteOnly: ",
       "reads it as 0"},
      {"no list keys", kSetup + "[UPDATE]\r\nRequiredDiskSpace=10\r\n", "[UPDATE]: ", "No 'UpdateFileXX'"},
      {"a byte-order mark", "\xEF\xBB\xBF" + kSetup + list, "UPDATE.INI: ", "byte-order mark"},
  };
  for (const Case& each : cases) {
    const std::vector<ManifestFinding> findings = check(each.manifest);
    const std::string text = describe(findings);
    bool found = false;
    for (const ManifestFinding& finding : findings) {
      const std::string line = formatFinding(finding);
      found = found || (line.starts_with(each.expected) && line.find(each.detail) != std::string::npos);
    }
    EXPECT_TRUE(found) << each.what << ":\n" << text;
  }
}

TEST(CheckManifest, ReadsKeysTheWayTheUpdaterDoes) {
  // Keys and sections ignore case; blanks around '=' go; the entry is found
  // ignoring case; a drive-like first field loses its first two bytes.
  const std::string manifest = kSetup +
                               "[update]\r\n  updatefile00 = u, SYS\\A.DLL \r\n"
                               "UpdateFile01=C:\\a.dll\r\n";
  const std::vector<ManifestFinding> findings = check(manifest);
  ASSERT_EQ(findings.size(), 2u) << describe(findings);
  EXPECT_EQ(findings[0].key, "UpdateFile01");
  EXPECT_NE(findings[0].message.find("\"C:\""), std::string::npos) << findings[0].message;
  EXPECT_NE(findings[1].message.find("leaves its base folder"), std::string::npos) << findings[1].message;
}

TEST(CheckManifest, NamesAManifestSavedAsUtf8) {
  const std::string manifest = utf8(u8"[SETUP]\r\nCompanyName=メーカー\r\nGameTitle=アップデート\r\n");
  const std::vector<ManifestFinding> findings = check(manifest);
  ASSERT_FALSE(findings.empty());
  EXPECT_NE(formatFinding(findings[0]).find("looks like UTF-8"), std::string::npos) << describe(findings);
}

}  // namespace
