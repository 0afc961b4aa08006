#include "core/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(JoinPath, AddsOneSeparatorAndEndsWithTwoZeros) {
  struct Case {
    const char* path;
    const char* component;
    const char* joined;
  };
  const Case cases[] = {
      {"C:\\Game", "SETUP.INI", "C:\\Game\\SETUP.INI"},
      {"C:\\Game\\", "SETUP.INI", "C:\\Game\\SETUP.INI"},
      {"C:/Game/", "a", "C:/Game/a"},
      {"", "UPDATE.INI", "UPDATE.INI"},
      {"C:\\Game", "", "C:\\Game\\"},
      // 能 is 94 5C: its trail byte is no separator, so one is added.
      {"C:\\機能", "SETUP.INI", "C:\\機能\\SETUP.INI"},
      {"C:\\機能\\", "SETUP.INI", "C:\\機能\\SETUP.INI"},
  };
  for (const Case& c : cases) {
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    std::strcpy(buffer, c.path);
    ASSERT_EQ(joinPath(buffer, c.component), 1) << c.path;
    EXPECT_STREQ(buffer, c.joined);
    EXPECT_EQ(buffer[std::strlen(c.joined) + 1], '\0') << "second terminator after " << c.joined;
  }
}

TEST(JoinPath, RefusesWhatDoesNotFitAndLeavesThePath) {
  char buffer[12] = "C:\\Game";
  // "C:\Game\abc" is 11 bytes: it needs 13 with both zeros.
  EXPECT_EQ(joinPath(buffer, "abc"), 0);
  EXPECT_STREQ(buffer, "C:\\Game");
  // "C:\Game\a" and two zeros fit exactly.
  EXPECT_EQ(joinPath(buffer, "a"), 1);
  EXPECT_STREQ(buffer, "C:\\Game\\a");
  EXPECT_EQ(buffer[10], '\0');
}

TEST(CopyText, CutsAtTheBufferNeverInsideADoubleByteCharacter) {
  char buffer[4];
  copyText(buffer, "abcdef");
  EXPECT_STREQ(buffer, "abc");
  // "a表" is 61 95 5C; with one more double-byte character it no longer fits
  // whole, and the cut leaves the lead byte out.
  copyText(buffer, "a表表");
  EXPECT_STREQ(buffer, "a表");
  copyText(buffer, "ab表");
  EXPECT_STREQ(buffer, "ab");
}

TEST(FormatText, FormatsAndCutsToTheBuffer) {
  char buffer[8];
  formatText(buffer, sizeof buffer, "%s-%d", "abc", 12345);
  EXPECT_STREQ(buffer, "abc-123");
}

TEST(LastComponentOffset, SkipsTrailBytesThatLookLikeSeparators) {
  struct Case {
    const char* name;
    int32_t offset;
  };
  const Case cases[] = {
      {"a.dat", 0},
      {"sys\\a.dll", 4},
      {"save\\cfg.dat", 5},
      {"a\\b\\c", 4},
      {"表.dat", 0},           // 95 5C is one character, not a separator
      {"dir\\表\\x", 7},       // the real separator after 表 counts
      {"dir\\x表", 4},         // a trailing 0x5C trail byte is no separator
      {"a/b", 0},              // only the backslash separates
  };
  for (const Case& c : cases) EXPECT_EQ(lastComponentOffset(c.name), c.offset) << c.name;
}

// The folder part, the last name and a closing separator of full paths:
// '\', '/' and a drive's colon separate, a trail byte 0x5C never does.
TEST(PathParts, FolderLastNameAndClosingSeparator) {
  struct Case {
    const char* path;
    size_t folder;
    const char* lastName;
    bool closed;
  };
  const Case cases[] = {
      {"C:\\Game\\GAME.EXE", 8, "GAME.EXE", false},
      {"C:\\Game/sub", 8, "sub", false},
      {"D:movie", 2, "movie", false},
      {"GAME.EXE", 0, "GAME.EXE", false},
      {"D:\\movie\\", 9, "movie", true},
      {"D:\\movie\\/", 10, "movie", true},
      {"C:\\Game/", 8, "Game", true},
      {"D:\\", 3, "", true},
      {"D:", 2, "", false},
      {"", 0, "", false},
      {"C:\\表", 3, "表", false},         // 95 5C ends the path as a character
      {"C:\\表\\a", 6, "a", false},
      {"C:\\x\x95", 3, "x\x95", false},  // a lead byte alone before the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(folderLength(c.path), c.folder);
    EXPECT_EQ(lastNameOf(c.path), c.lastName);
    EXPECT_EQ(endsInSeparator(c.path), c.closed);
  }
}

TEST(LeadBytes, FollowCodePage932) {
  EXPECT_FALSE(isLeadByte(0x80));
  EXPECT_TRUE(isLeadByte(0x81));
  EXPECT_TRUE(isLeadByte(0x9F));
  EXPECT_FALSE(isLeadByte(0xA0));
  EXPECT_FALSE(isLeadByte(0xDF));  // half-width katakana are single bytes
  EXPECT_TRUE(isLeadByte(0xE0));
  EXPECT_TRUE(isLeadByte(0xFC));
  EXPECT_FALSE(isLeadByte(0xFD));
  EXPECT_EQ(charLength("表n"), 2u);
  EXPECT_EQ(charLength("n"), 1u);
  EXPECT_EQ(charLength("\x95"), 1u);  // a lead byte before the terminator stands alone
  EXPECT_EQ(charLength(""), 0u);
}

}  // namespace
