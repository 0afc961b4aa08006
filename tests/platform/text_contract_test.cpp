// compareNoCase: equality without regard to ASCII case, double-byte
// characters compared as they are.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

int sign(int value) { return (value > 0) - (value < 0); }

TEST(TextContract, CompareNoCase) {
  struct Case {
    const char* a;
    const char* b;
    int expected;  // sign of the result
  };
  const Case cases[] = {
      {"UPDATE.INI", "update.ini", 0},
      {"Setup.Ini", "sETUP.iNI", 0},
      {"", "", 0},
      {"abc", "abd", -1},
      {"ABD", "abc", 1},
      {"ab", "abc", -1},
      {"abc", "ab", 1},
      {"", "a", -1},
      {"表示.DAT", "表示.dat", 0},      // 表 ends in the byte of '\'
      {"ゲームＡ", "ゲームＡ", 0},
      {"ア", "ヂ", -1},                 // 0x83 0x41 against 0x83 0x61: never folded
      {"データ1", "データ2", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(plat::compareNoCase(c.a, c.b)), c.expected) << c.a << " / " << c.b;
  }
}

}  // namespace
