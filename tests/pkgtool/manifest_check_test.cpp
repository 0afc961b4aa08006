// pkgtool check: the finding each manifest mistake gives, from a table, and
// manifests that must give none.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "check/manifest_check.h"
#include "check/nearest_name.h"
#include "tool_fixture.h"

namespace {

using namespace std::literals;

// A package entry of a test: a size, or a text whose bytes the check reads.
struct TestEntry {
  // The entry name looked up by the manifest's file and text keys.
  std::string name;
  // The size used when no text is given; the disk-space findings add these sizes.
  uint64_t size = 0;
  // When set, these bytes become the entry's contents and their length replaces size. This is how
  // agreement and intro texts get checked.
  std::optional<std::string> text = std::nullopt;
};

// A valid agreement: code page 932 text whose every line ends in CR LF.
const std::string kLicense = "第1条 本ソフトウェアは\r\n第2条 複製を禁じます\r\n";
// A valid intro with no line end at all.
const std::string kIntro = "バージョン 1.02 へのアップデートです";

// What the sound manifest uses, with sizes for the disk-space check.
std::vector<TestEntry> basePackage() {
  // The sound manifest needs 5500 bytes: GAME.EXE 3000, a.dll 2000 and voice.pak 500, which apply
  // to mode 1. Mode 2 takes save.dat at 100 bytes instead of voice.pak, giving 5100.
  return {{"GAME.EXE", 3000},           {"a.dll", 2000},           {"save.dat", 100},
          {"voice.pak", 500},           {"license.txt", 0, kLicense}, {"intro.txt", 0, kIntro}};
}

// The manifest itself is always the first entry, named UPDATE.INI, with its own text. Each test
// entry follows, with its text's length when it has text.
std::vector<ManifestFinding> check(const std::string& manifest, const std::vector<TestEntry>& entries) {
  std::vector<CheckedEntry> checked = {{"UPDATE.INI", manifest.size(), manifest}};
  for (const TestEntry& entry : entries) {
    checked.push_back({entry.name, entry.text ? entry.text->size() : entry.size,
                       entry.text ? std::optional<std::string_view>(*entry.text) : std::nullopt});
  }
  return checkManifest(manifest, checked);
}

// Joins every finding as one formatted line ending in a newline. An empty result means no
// findings, which is what the sound-manifest test compares against.
std::string describe(const std::vector<ManifestFinding>& findings) {
  std::string text;
  for (const ManifestFinding& finding : findings) text += formatFinding(finding) + "\n";
  return text;
}

// Manifest text in UTF-16 (u"" literals are UTF-16 in every build).
std::string utf16(std::u16string_view text, bool bigEndian, bool withMark) {
  // FF FE marks little-endian and FE FF marks big-endian; withMark set to false writes no mark at
  // all.
  std::string bytes = withMark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
  // Each UTF-16 unit becomes two bytes. For example, 'A' (0x0041) gives "A\0" in little-endian
  // order and "\0A" in big-endian order. Characters outside the BMP arrive here as two surrogate
  // units.
  for (const char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

// Lines 1 to 5.
const std::string kSetup =
    "[SETUP]\r\nCompanyName=Maker\r\nGameTitle=ゲーム\r\nGameClass=GameWindow\r\nGameDir=Game\r\n";
// Lines 6 and 7 after kSetup.
const std::string kList = "[UPDATE]\r\nUpdateFile00=GAME.EXE\r\n";

const std::string kSoundManifest = kSetup +
                                   "GameTitleA=ゲーム 体験版\r\nUpdaterVersion=1.02\r\nDataFolder=savedata\r\n"
                                   "AgreementText=license.txt\r\nAgreementTitle=intro.txt\r\n"
                                   "UpdateMessage=セーブデータは残ります\\n続けますか\r\n"
                                   "[UPDATE]\r\n"
                                   "UpdateFile00=GAME.EXE\r\n"
                                   "UpdateFile01=U,sys\\a.dll\r\n"
                                   "UpdateFile02=2,d,save\\save.dat\r\n"
                                   "UpdateFile03=1,o,data\\voice.pak\r\n"
                                   "CopyFile00=1:movie\r\n"
                                   "CopyFile01=2,2:bonus\\extra.dat\r\n"
                                   "RequiredDiskSpace=5500\r\nOverwriteOnly=0\r\n";

// Each manifest here must give no finding at all, warnings included. Any output fails the case and
// prints the findings.
TEST(CheckManifest, FindsNothingInSoundManifests) {
  const std::vector<TestEntry> base = basePackage();
  struct Case {
    const char* what;
    std::string manifest;
    std::vector<TestEntry> entries;
  };
  // The "disk space equal" case needs 5000 bytes: GAME.EXE 3000 plus a.dll 2000 in mode 1, against
  // 3100 in mode 2. The intro case shows that lone line feeds in the intro give no finding, while
  // the agreement-with-line-feeds case below gives a warning.
  const std::vector<Case> cases = {
      {"the sound manifest", kSoundManifest, base},
      {"saved as UTF-16 with its mark",
       utf16(u"[SETUP]\r\nCompanyName=Maker\r\nGameTitle=ゲーム\r\nGameClass=GameWindow\r\nGameDir=Game\r\n"
             u"[UPDATE]\r\nUpdateFile00=GAME.EXE\r\n",
             false, true),
       {{"GAME.EXE", 3000}}},
      {"remarks, and names in another case", kSetup + ";GameTitleA=old\r\n#note=x\r\ngametitlea=T\r\n" + kList,
       {{"GAME.EXE", 3000}}},
      {"one entry for two install modes",
       kSetup + "[UPDATE]\r\nUpdateFile00=1,GAME.EXE\r\nUpdateFile01=2,o,bin\\GAME.EXE\r\n", {{"GAME.EXE", 3000}}},
      {"disk space equal to what is written",
       kSetup + kList + "UpdateFile01=1,a.dll\r\nUpdateFile02=2,save.dat\r\nRequiredDiskSpace=5000\r\n",
       {{"GAME.EXE", 3000}, {"a.dll", 2000}, {"save.dat", 100}}},
      {"an intro with line feeds only, an empty agreement",
       kSetup + "AgreementText=empty.txt\r\nAgreementTitle=intro.txt\r\n" + kList,
       {{"GAME.EXE", 3000}, {"empty.txt", 0, ""}, {"intro.txt", 0, "一行目\n二行目\n"}}},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(describe(check(each.manifest, each.entries)), "") << each.what;
  }
}

// Each mistake must appear in at least one finding whose formatted line starts with the expected
// file, line, level and key. Other findings the same manifest produces are allowed.
TEST(CheckManifest, ReportsEachMistakeWithFileLineAndLevel) {
  struct Case {
    const char* what;
    std::string manifest;
    std::string expected;  // the start of the finding: file, line, level, key
    std::string detail;    // a part of its message; with a final '$', its end
    // These entries come before the base package, so a case can replace a base text such as
    // license.txt with a broken one.
    std::vector<TestEntry> extra = {};  // entries in front of the base package
  };
  // 300 bytes is past the 259-byte limit. In a list value, "a.dll,x\" adds 8 bytes and makes 308;
  // "1:" adds 2 and makes 302.
  const std::string longName(300, 'n');
  // Reused by the agreement cases, whose faulty texts come from the extra entries.
  const std::string sjisAgreement = "AgreementText=license.txt\r\n";
  const std::vector<Case> cases = {
      // The file.
      {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" + kSetup + kList, "UPDATE.INI:1: error: ", "byte-order mark"},
      {"UTF-16 big-endian", utf16(u"[SETUP]\r\nCompanyName=M\r\n", true, true), "UPDATE.INI:1: error: ", "big-endian"},
      {"UTF-16 without a mark", utf16(u"[SETUP]\r\nCompanyName=M\r\n", false, false), "UPDATE.INI:1: error: ",
       "UTF-16 without a byte-order mark"},
      {"a UTF-16 character without a code page form",
       utf16(u"[SETUP]\r\nCompanyName=M\r\nGameTitle=星〜\r\nGameClass=C\r\nGameDir=D\r\n[UPDATE]\r\nUpdateFile00=GAME.EXE\r\n",
             false, true),
       "UPDATE.INI:3: warning: ", "(U+301C) has no form in code page 932: the updater reads \"?\""},
      {"saved as UTF-8", utf8(u8"[SETUP]\r\nCompanyName=メーカー\r\nGameTitle=ゲーム\r\n"), "UPDATE.INI:2: error: ",
       "looks like UTF-8"},
      {"bytes that are no code page 932", kSetup + "UpdaterTitle=a\x81\r\n" + kList, "UPDATE.INI:6: error: ",
       "not code page 932"},

      // Sections and keys.
      {"a misspelt key", kSetup + "AgreementTxt=license.txt\r\n" + kList, "UPDATE.INI:6: warning: [SETUP] AgreementTxt: ",
       "did you mean AgreementText?"},
      {"a misspelt list key", kSetup + kList + "UpdateFlie01=a.dll\r\n", "UPDATE.INI:8: warning: [UPDATE] UpdateFlie01: ",
       "did you mean UpdateFile01?"},
      {"an unknown key", kSetup + "Comment=hello\r\n" + kList, "UPDATE.INI:6: warning: [SETUP] Comment: ",
       "unknown key: the updater never reads it$"},
      {"a key of the other section", kSetup + "RequiredDiskSpace=100\r\n" + kList,
       "UPDATE.INI:6: error: [SETUP] RequiredDiskSpace: ", "belongs in [UPDATE]"},
      {"a duplicate key", kSetup + "GameDir=Other\r\n" + kList, "UPDATE.INI:6: error: [SETUP] GameDir: ",
       "only the first, on line 5, and never this value"},
      {"a duplicate key with the same value", kSetup + "gamedir=Game\r\n" + kList,
       "UPDATE.INI:6: warning: [SETUP] gamedir: ", "the same value"},
      {"a repeated section", kSetup + kList + "[UPDATE]\r\nCopyFile00=1:movie\r\n", "UPDATE.INI:8: error: [UPDATE]: ",
       "only the first, on line 6, and never the 1 key below"},
      {"an unknown section", kSetup + kList + "[UPDTAE]\r\nUpdateFile01=a.dll\r\n", "UPDATE.INI:8: warning: [UPDTAE]: ",
       "so its 1 key is never read; did you mean [UPDATE]?"},
      {"a key before any section", "Version=2\r\n" + kSetup + kList, "UPDATE.INI:1: warning: ", "before any section"},

      // Section [SETUP].
      {"a required key missing", "[SETUP]\r\nCompanyName=M\r\nGameTitle=T\r\nGameClass=C\r\n" + kList,
       "UPDATE.INI:1: error: [SETUP] GameDir: ", "missing or empty"},
      {"a required key empty", "[SETUP]\r\nCompanyName=M\r\nGameTitle=T\r\nGameClass=\r\nGameDir=D\r\n" + kList,
       "UPDATE.INI:4: error: [SETUP] GameClass: ", "missing or empty"},
      {"an agreement entry missing", kSetup + "AgreementText=kiyaku.txt\r\n" + kList,
       "UPDATE.INI:6: error: [SETUP] AgreementText: ", "not found at UPDATE.FA3"},
      {"an intro entry missing", kSetup + "AgreementTitle=hajime.txt\r\n" + kList,
       "UPDATE.INI:6: error: [SETUP] AgreementTitle: ", "\"hajime.txt\""},
      {"a title over 259 bytes", kSetup + "UpdaterTitle=" + longName + "\r\n" + kList,
       "UPDATE.INI:6: warning: [SETUP] UpdaterTitle: ", "300 bytes long"},
      {"a data folder that leaves", kSetup + "DataFolder=..\\save\r\n" + kList, "UPDATE.INI:6: error: [SETUP] DataFolder: ",
       "leaves the install or data folder"},

      // The texts the wizard shows.
      {"an agreement in UTF-8", kSetup + sjisAgreement + kList, "license.txt:2: error: ", "looks like UTF-8",
       {{"license.txt", 0, utf8(u8"Terms\r\n同意します\r\n")}}},
      {"an agreement with a UTF-8 mark", kSetup + sjisAgreement + kList, "license.txt:1: error: ", "byte-order mark",
       {{"license.txt", 0, "\xEF\xBB\xBF" + kLicense}}},
      {"an agreement in UTF-16", kSetup + sjisAgreement + kList, "license.txt:1: error: ", "UTF-16",
       {{"license.txt", 0, utf16(u"同意\r\n", false, true)}}},
      {"an agreement with line feeds only", kSetup + sjisAgreement + kList, "license.txt:2: warning: ",
       "lone line feed (2 of the text's line ends are not CR LF)",
       {{"license.txt", 0, "第1条\r\n第2条\n第3条\n"}}},
      {"an agreement with a lone carriage return", kSetup + sjisAgreement + kList, "license.txt:1: warning: ",
       "lone carriage return", {{"license.txt", 0, "第1条\r第2条\r\n"}}},
      {"an agreement that is no code page 932", kSetup + sjisAgreement + kList, "license.txt:2: error: ",
       "not code page 932", {{"license.txt", 0, "ok\r\n\x81\r\n"}}},
      {"an agreement with a zero byte", kSetup + sjisAgreement + kList, "license.txt:2: error: ", "zero byte",
       {{"license.txt", 0, std::string("first line\r\nsecond\0line\r\nthird line\r\n"sv)}}},
      {"an intro in UTF-8", kSetup + "AgreementTitle=intro.txt\r\n" + kList, "intro.txt:1: error: ", "looks like UTF-8",
       {{"intro.txt", 0, utf8(u8"ようこそ")}}},

      // The lists.
      {"a gap in the update lines", kSetup + kList + "UpdateFile02=a.dll\r\n", "UPDATE.INI:8: error: [UPDATE] UpdateFile01: ",
       "never reads UpdateFile02"},
      {"a gap in the copy lines", kSetup + kList + "CopyFile00=1:movie\r\nCopyFile05=1:intro\r\n",
       "UPDATE.INI:9: error: [UPDATE] CopyFile01: ", "never reads CopyFile05"},
      {"an empty key is a gap too", kSetup + kList + "UpdateFile01=\r\nUpdateFile02=a.dll\r\n",
       "UPDATE.INI:9: error: [UPDATE] UpdateFile01: ", "never reads UpdateFile02"},
      {"a line past the sixteenth", kSetup + kList + "UpdateFile16=a.dll\r\n", "UPDATE.INI:8: error: [UPDATE] UpdateFile16: ",
       "at most 16 lines"},
      {"a one-digit key", kSetup + kList + "UpdateFile1=a.dll\r\n", "UPDATE.INI:8: error: [UPDATE] UpdateFile1: ",
       "two-digit numbers (UpdateFile01)"},
      {"an entry missing from the package", kSetup + "[UPDATE]\r\nUpdateFile00=u,sys\\b.dll\r\n",
       "UPDATE.INI:7: error: [UPDATE] UpdateFile00: ", "no entry \"b.dll\""},
      {"a parent folder part", kSetup + "[UPDATE]\r\nUpdateFile00=..\\a.dll\r\n", "UPDATE.INI:7: error: [UPDATE] UpdateFile00: ",
       "leaves its base folder"},
      {"a rooted name", kSetup + "[UPDATE]\r\nUpdateFile00=o,\\Windows\\a.dll\r\n",
       "UPDATE.INI:7: error: [UPDATE] UpdateFile00: ", "leaves its base folder"},
      {"a colon", kSetup + "[UPDATE]\r\nUpdateFile00=d,save\\a.dll:zone\r\n", "UPDATE.INI:7: error: [UPDATE] UpdateFile00: ",
       "leaves its base folder"},
      {"a drive letter", kSetup + "[UPDATE]\r\nUpdateFile00=C:\\a.dll\r\n", "UPDATE.INI:7: warning: [UPDATE] UpdateFile00: ",
       "begins with \"C:\""},
      {"a blank after a mode letter", kSetup + "[UPDATE]\r\nUpdateFile00=u ,a.dll\r\n",
       "UPDATE.INI:7: warning: [UPDATE] UpdateFile00: ", "no mode letter"},
      {"a blank after the install mode", kSetup + "[UPDATE]\r\nUpdateFile00=2 ,a.dll\r\n",
       "UPDATE.INI:7: warning: [UPDATE] UpdateFile00: ", "no install mode"},
      {"a field over 259 bytes", kSetup + "[UPDATE]\r\nUpdateFile00=a.dll,x\\" + longName + "\r\n",
       "UPDATE.INI:7: warning: [UPDATE] UpdateFile00: ", "302 bytes long"},
      {"text after the name", kSetup + "[UPDATE]\r\nUpdateFile00=GAME.EXE,a.dll\r\n",
       "UPDATE.INI:7: warning: [UPDATE] UpdateFile00: ", "is ignored"},
      {"a line without a name", kSetup + "[UPDATE]\r\nUpdateFile00=2,d\r\n", "UPDATE.INI:7: error: [UPDATE] UpdateFile00: ",
       "names no file"},
      {"an empty field ends the line", kSetup + "[UPDATE]\r\nUpdateFile00=u,,a.dll\r\n",
       "UPDATE.INI:7: error: [UPDATE] UpdateFile00: ", "names no file"},
      {"disc 0", kSetup + kList + "CopyFile00=0:movie\r\n", "UPDATE.INI:8: warning: [UPDATE] CopyFile00: ",
       "\"0\" names no disc: the updater copies the line from the drive where an earlier copy line's disc was found"},
      {"a disc letter", kSetup + kList + "CopyFile00=2,x:movie\r\n", "UPDATE.INI:8: error: [UPDATE] CopyFile00: ",
       "\"x\" is outside 1 to 9"},
      {"an install mode that is no digit", kSetup + kList + "CopyFile00=a,1:movie\r\n",
       "UPDATE.INI:8: error: [UPDATE] CopyFile00: ", "never applies"},
      {"a copy line without a name", kSetup + kList + "CopyFile00=2,1:\r\n", "UPDATE.INI:8: error: [UPDATE] CopyFile00: ",
       "names no file or folder below the disc's root: the updater fails the copy"},
      {"a copy name that is the disc's root", kSetup + kList + "CopyFile00=1:.\\\r\n",
       "UPDATE.INI:8: error: [UPDATE] CopyFile00: ", "names no file or folder below the disc's root (\".\\\")"},
      {"a copy name with a leading blank", kSetup + kList + "CopyFile00=1: movie\r\n",
       "UPDATE.INI:8: warning: [UPDATE] CopyFile00: ", "blank"},
      {"a copy name that leaves", kSetup + kList + "CopyFile00=1:..\\movie\r\n", "UPDATE.INI:8: error: [UPDATE] CopyFile00: ",
       "leaves"},
      {"a copy value over 259 bytes", kSetup + kList + "CopyFile00=1:" + longName + "\r\n",
       "UPDATE.INI:8: warning: [UPDATE] CopyFile00: ", "302 bytes long"},
      {"no list keys", kSetup + "[UPDATE]\r\nRequiredDiskSpace=10\r\n", "UPDATE.INI:6: error: [UPDATE]: ",
       "No 'UpdateFileXX'"},

      // Numbers.
      {"a disk space that is no number", kSetup + kList + "RequiredDiskSpace=50MB\r\n",
       "UPDATE.INI:8: warning: [UPDATE] RequiredDiskSpace: ", "reads it as 50"},
      {"a negative disk space", kSetup + kList + "RequiredDiskSpace=-1\r\n",
       "UPDATE.INI:8: warning: [UPDATE] RequiredDiskSpace: ", "4294967295 bytes"},
      {"a disk space beyond 32 bits", kSetup + kList + "RequiredDiskSpace=99999999999\r\n",
       "UPDATE.INI:8: warning: [UPDATE] RequiredDiskSpace: ", "2147483647"},
      {"an overwrite flag that is no number", kSetup + kList + "OverwriteOnly=yes\r\n",
       "UPDATE.INI:8: warning: [UPDATE] OverwriteOnly: ", "reads it as 0"},

      // What the lines take from the package.
      {"two lines take one entry", kSetup + kList + "UpdateFile01=backup\\game.exe\r\n",
       "UPDATE.INI:8: warning: [UPDATE] UpdateFile01: ", "the same package entry \"game.exe\" as UpdateFile00 (line 7)"},
      {"a line writes a file again", kSetup + kList + "UpdateFile01=u,game.exe\r\n",
       "UPDATE.INI:8: warning: [UPDATE] UpdateFile01: ", "writes the same file as UpdateFile00 (line 7) again"},
      {"an entry no line uses", kSetup + kList, "UPDATE.INI:6: warning: [UPDATE]: ",
       "\"extra.dat\": the updater never reads it", {{"extra.dat", 10}}},
      {"a thumbnail cache", kSetup + kList, "UPDATE.INI:6: warning: [UPDATE]: ", "\"Thumbs.db\", which looks like a thumbnail",
       {{"Thumbs.db", 10}}},
      {"folder settings of the Finder", kSetup + kList, "UPDATE.INI:6: warning: [UPDATE]: ", "macOS Finder",
       {{".DS_Store", 10}}},
      {"an editor's backup", kSetup + kList, "UPDATE.INI:6: warning: [UPDATE]: ", "\"UPDATE.INI~\", which looks like an editor's backup",
       {{"UPDATE.INI~", 10}}},
      {"an old update exe", kSetup + kList, "UPDATE.INI:6: warning: [UPDATE]: ", "perhaps an old update .exe",
       {{"hoshi-update-1.01.exe", 10}}},
      {"too little disk space", kSetup + kList + "RequiredDiskSpace=2999\r\n",
       "UPDATE.INI:8: warning: [UPDATE] RequiredDiskSpace: ", "2999 bytes is less than the 3000 bytes"},
      {"too little disk space for one install mode",
       kSetup + kList + "UpdateFile01=1,a.dll\r\nUpdateFile02=2,save.dat\r\nRequiredDiskSpace=4999\r\n",
       "UPDATE.INI:10: warning: [UPDATE] RequiredDiskSpace: ", "less than the 5000 bytes the update lines write unpacked on an install of mode 1"},
  };
  // Copies the base package after the case's extra entries.
  for (const Case& each : cases) {
    std::vector<TestEntry> entries = each.extra;
    for (TestEntry& entry : basePackage()) entries.push_back(std::move(entry));
    const std::vector<ManifestFinding> findings = check(each.manifest, entries);
    // A trailing '$' in detail means the formatted line must end with the detail once the '$' is
    // removed. Without it, the detail may appear anywhere in the line.
    const bool atEnd = each.detail.ends_with('$');
    const std::string detail = atEnd ? each.detail.substr(0, each.detail.size() - 1) : each.detail;
    bool found = false;
    for (const ManifestFinding& finding : findings) {
      const std::string line = formatFinding(finding);
      // found becomes true as soon as any finding matches. On failure, every finding is printed.
      found = found || (line.starts_with(each.expected) && (atEnd ? line.ends_with(detail) : line.find(detail) != std::string::npos));
    }
    EXPECT_TRUE(found) << each.what << ":\n" << describe(findings);
  }
}

TEST(CheckManifest, ReadsKeysTheWayTheUpdaterDoes) {
  // Keys and sections ignore case; blanks around '=' go; the entry is found
  // ignoring case (so both lines take a.dll); a drive-like first field loses
  // its first two bytes. A manifest saved as UTF-16 is read converted, with
  // its line numbers.
  const std::string manifest = kSetup +
                               "[update]\r\n  updatefile00 = u, SYS\\A.DLL \r\n"
                               "UpdateFile01=C:\\a.dll\r\n";
  // The same manifest runs twice: as code page 932 bytes and as UTF-16 with a mark. Both must give
  // identical findings and line numbers.
  for (const std::string& text : {manifest, utf16(u"[SETUP]\r\nCompanyName=Maker\r\nGameTitle=ゲーム\r\nGameClass=GameWindow\r\n"
                                                  u"GameDir=Game\r\n[update]\r\n  updatefile00 = u, SYS\\A.DLL \r\n"
                                                  u"UpdateFile01=C:\\a.dll\r\n",
                                                  false, true)}) {
    // The only entry besides the manifest is a.dll, so "SYS\A.DLL" and "C:\a.dll" both have to
    // find it ignoring case.
    const std::vector<ManifestFinding> findings = check(text, {{"a.dll", 10}});
    ASSERT_EQ(findings.size(), 3u) << describe(findings);
    EXPECT_TRUE(formatFinding(findings[0]).starts_with("UPDATE.INI:8: warning: [UPDATE] UpdateFile01: "));
    EXPECT_NE(findings[0].message.find("\"C:\""), std::string::npos) << findings[0].message;
    EXPECT_EQ(findings[1].line, 8u);
    EXPECT_NE(findings[1].message.find("leaves its base folder"), std::string::npos) << findings[1].message;
    EXPECT_NE(findings[2].message.find("same package entry \"a.dll\" as UpdateFile00 (line 7)"), std::string::npos)
        << findings[2].message;
  }
}

TEST(CheckManifest, SortsFindingsByFileAndLine) {
  const std::vector<ManifestFinding> findings =
      check(kSetup + "AgreementText=license.txt\r\nBogus=1\r\n[UPDATE]\r\nUpdateFile00=missing.dll\r\n",
            {{"license.txt", 0, std::string("a\nb\n")}});
  ASSERT_EQ(findings.size(), 3u) << describe(findings);
  EXPECT_EQ(findings[0].line, 7u);
  EXPECT_EQ(findings[1].line, 9u);
  EXPECT_EQ(findings[2].file, "license.txt");
}

// With strict set, warnings are reported as errors and the check fails. The folder text is put in
// front of each file name.
TEST(CheckManifest, RunsAsACommandWouldWithStrictness) {
  const std::string manifest = kSetup + "Bogus=1\r\n" + kList;
  std::vector<CheckedEntry> entries = {{"UPDATE.INI", manifest.size(), manifest}, {"GAME.EXE", 3000, std::nullopt}};
  struct Case {
    bool strict;
    std::string folder;
    std::string output;
    bool passed;
  };
  // describeOutcome counts what was reported: one warning when not strict, one error when strict.
  const Case cases[] = {
      {false, "", "UPDATE.INI:6: warning: [SETUP] Bogus: unknown key: the updater never reads it\n", true},
      {true, "hoshi/", "hoshi/UPDATE.INI:6: error: [SETUP] Bogus: unknown key: the updater never reads it\n", false},
  };
  for (const Case& each : cases) {
    std::ostringstream out;
    const CheckOutcome outcome = runManifestCheck(entries, each.strict, each.folder, out);
    EXPECT_EQ(out.str(), each.output);
    EXPECT_EQ(outcome.passed, each.passed);
    EXPECT_EQ(describeOutcome(outcome), each.strict ? "1 error" : "1 warning");
  }

  std::ostringstream out;
  const CheckOutcome outcome = runManifestCheck(std::span(entries).subspan(1), false, "", out);
  EXPECT_FALSE(outcome.passed);
  EXPECT_EQ(out.str(), "UPDATE.INI:1: error: missing from the package: the updater cannot run without it\n");
}

// Every text in the list must give at least one finding.
TEST(CheckManifest, TakesAnyBytesWithoutHarm) {
  // The check is a plain function over bytes: cut manifests, stray zero
  // bytes, lone lead bytes and half marks give findings, never a crash.
  std::string cut = kSoundManifest;
  // The inputs cover an empty text, partial byte-order marks, zero bytes, lead bytes with no trail
  // byte, 5000 commas in one value and 3000 empty lines before a copy line.
  const std::vector<std::string> texts = {
      "", "\xEF\xBB", "\xFF", "\xFE\xFF\x00", std::string("[SETUP]\0\r\nk=\0"sv), "[\x81]\r\n\x81=\x81",
      "[UPDATE]\r\nUpdateFile00=" + std::string(5000, ','), "[UPDATE]\r\n" + std::string(3000, '\n') + "CopyFile00=1:"};
  for (const std::string& text : texts) {
    const std::vector<ManifestFinding> findings = check(text, basePackage());
    EXPECT_FALSE(findings.empty());
  }
  // Prefixes of the sound manifest, taken every 7 bytes. Only finishing without a crash is
  // checked, since a cut can land inside a double-byte character.
  for (size_t size = 0; size < cut.size(); size += 7) check(cut.substr(0, size), basePackage());
}

// A suggestion is made only for one dropped letter, two swapped letters or a case difference. A
// larger gap gives an empty string.
TEST(NearestName, SuggestsOnlySlipsOfTheKeyboard) {
  const std::vector<std::string> candidates = {"GameTitle", "GameTitleA", "AgreementText", "AgreementTitle", "GameDir"};
  struct Case {
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"AgreementTxt", "AgreementText"},  // a letter dropped
      {"GameTitel", "GameTitle"},         // two letters swapped
      {"gametitle", "GameTitle"},         // case does not count
      {"GameDri", "GameDir"},
      {"Agreement", ""},  // four letters short of both
      {"Version", ""},
      {"", ""},
  };
  // An empty name also gets no suggestion.
  for (const Case& each : cases) EXPECT_EQ(nearestName(each.name, candidates), each.expected) << each.name;
}

}  // namespace
