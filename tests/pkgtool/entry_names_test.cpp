// Entry names: UTF-8 on the command line, code page 932 in the package.
#include <gtest/gtest.h>

#include <algorithm>

#include "archive/entry_names.h"
#include "tool_fixture.h"

namespace {

// Each case converts UTF-8 to code page 932 and back, and also passes the package bytes through
// displayName. A return of 1 means the name was encoded. The error text is printed only when the
// assertion fails.
TEST(EncodeEntryName, ConvertsJapaneseNamesBothWays) {
  // Plain literals are code page 932 in this build: the expected bytes.
  struct Case {
    std::u8string_view utf8;
    std::string_view cp932;
  };
  // The 表 case keeps a two-byte character whose second byte equals a backslash, so the round trip
  // must treat the pair as one character and never as a folder separator. The half-width katakana
  // case covers characters that take a single byte.
  const Case cases[] = {
      {u8"日本語.txt", "日本語.txt"},
      {u8"表.dat", "表.dat"},  // 0x95 0x5C: a trail byte with the value of '\'
      {u8"ｱｯﾌﾟﾃﾞｰﾄ.bin", "ｱｯﾌﾟﾃﾞｰﾄ.bin"},
      {u8"UPDATE.INI", "UPDATE.INI"},
  };
  for (const Case& each : cases) {
    std::string cp932;
    std::string error;
    ASSERT_EQ(encodeEntryName(utf8(each.utf8), cp932, error), 1) << error;
    EXPECT_EQ(cp932, each.cp932);
    std::string back;
    ASSERT_TRUE(decodeEntryName(cp932, back));
    EXPECT_EQ(back, utf8(each.utf8));
    EXPECT_EQ(displayName(cp932), utf8(each.utf8));
  }
}

// On refusal, the test requires three things: a return of 0, an error text that names the cause,
// and an output string left as it was. Presetting "unchanged" shows whether anything was written.
TEST(EncodeEntryName, RefusesNamesWithoutAnExactCodePage932Form) {
  struct Case {
    std::string utf8;
    const char* reason;
  };
  const Case cases[] = {
      {utf8(u8"😀.txt"), "U+1F600"},
      {utf8(u8"é.txt"), "U+00E9"},
      {utf8(u8"〜.txt"), "U+301C"},  // would become the full-width tilde U+FF5E
      {"\xFF.txt", "not valid UTF-8"},
      {"", "empty"},
  };
  for (const Case& each : cases) {
    std::string cp932 = "unchanged";
    std::string error;
    EXPECT_EQ(encodeEntryName(each.utf8, cp932, error), 0) << each.utf8;
    EXPECT_NE(error.find(each.reason), std::string::npos) << error;
    EXPECT_EQ(cp932, "unchanged");
  }
}

// 漢 takes two bytes in code page 932, so 129 copies give 258 bytes. Adding "x" gives 259, which is
// accepted. Adding "xy" gives 260, which is refused, and the error must state that length.
TEST(EncodeEntryName, AllowsAtMost259BytesInCodePage932) {
  std::u8string name;
  for (int i = 0; i < 129; ++i) name += u8"漢";
  std::string cp932;
  std::string error;
  EXPECT_EQ(encodeEntryName(utf8(name + u8"x"), cp932, error), 1) << error;
  EXPECT_EQ(cp932.size(), 259u);
  EXPECT_EQ(encodeEntryName(utf8(name + u8"xy"), cp932, error), 0);
  EXPECT_NE(error.find("260 bytes"), std::string::npos) << error;
}

// Tabs, escape bytes and a lead byte with nothing after it all come out as \x and two uppercase
// hex digits. An escape sequence such as ESC [2J therefore reaches the terminal as plain text.
TEST(DisplayName, EscapesWhatCannotBeShown) {
  EXPECT_EQ(displayName("a\tb"), "a\\x09b");
  EXPECT_EQ(displayName("a\x1b[2J"), "a\\x1B[2J");
  EXPECT_EQ(displayName("a\x81"), "a\\x81");  // a lead byte without its trail byte
}

// A device name fails only as the whole stem. CONSOLE.txt, COM10 and COM0.dat pass, while CON,
// con.txt, COM1.dat and "AUX .txt" fail; the last has a blank before its dot. Each refusal must
// give a reason containing the listed words.
TEST(IsPlainFileName, AcceptsFileNamesAndRefusesEverythingElse) {
  for (const char* good : {"a.txt", "UPDATE.INI", "表.txt", "日本語.txt", "CONSOLE.txt", "COM10", "COM0.dat", ".hidden",
                           "a b.txt"}) {
    std::string reason;
    EXPECT_TRUE(isPlainFileName(good, reason)) << good << ": " << reason;
  }
  struct Case {
    std::string name;
    const char* reason;
  };
  const Case bad[] = {
      {"", "empty"},           {".", "folder"},          {"..", "folder"},          {"..\\x", "folder part"},
      {"a\\b", "folder part"}, {"a/b", "folder part"},   {"C:x", "colon"},          {"a:stream", "colon"},
      {"a\tb", "control"},     {"a?b", "?"},             {"a*b", "*"},              {"a<b", "<"},
      {"a|b", "|"},            {"a\"b", "\""},           {"a.", "dot or a blank"},  {"a ", "dot or a blank"},
      {"CON", "device"},       {"con.txt", "device"},    {"NUL", "device"},         {"COM1.dat", "device"},
      {"LPT9", "device"},      {"AUX .txt", "device"},
  };
  for (const Case& each : bad) {
    std::string reason;
    EXPECT_FALSE(isPlainFileName(each.name, reason)) << each.name;
    EXPECT_NE(reason.find(each.reason), std::string::npos) << each.name << ": " << reason;
  }
}

// Only single ASCII letters fold. The trail-byte pair shows that the second byte of a double-byte
// character is never folded, even though 0x61 and 0x41 are 'a' and 'A' on their own.
TEST(CompareNamesNoCase, FoldsAsciiLettersOnly) {
  EXPECT_EQ(compareNamesNoCase("update.ini", "UPDATE.INI"), 0);
  EXPECT_LT(compareNamesNoCase("a.txt", "B.txt"), 0);
  EXPECT_LT(compareNamesNoCase("UPD", "UPDATE.INI"), 0);
  // Trail bytes 0x61 and 0x41 are parts of two different characters.
  EXPECT_NE(compareNamesNoCase("\x81\x61", "\x81\x41"), 0);
  // Full-width letters are not folded.
  EXPECT_NE(compareNamesNoCase("ａ", "Ａ"), 0);
}

// Names first compare ignoring case, and ties are broken by bytes, so "A.txt" comes before
// "a.txt". The name with high bytes sorts after every ASCII name.
TEST(PrecedesInPackage, SortsIgnoringCaseThenByBytes) {
  std::vector<std::string> names = {"b.txt", "日本.txt", "a.txt", "C.txt", "A.txt"};
  std::sort(names.begin(), names.end(), precedesInPackage);
  EXPECT_EQ(names, (std::vector<std::string>{"A.txt", "a.txt", "b.txt", "C.txt", "日本.txt"}));
}

}  // namespace
