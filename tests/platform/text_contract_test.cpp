// compareNoCase: equality without regard to ASCII case, double-byte
// characters compared as they are. narrowUnicodeUnit: one UTF-16 unit in
// code page 932, best-fit and '?' where the code page has no form.
#include <gtest/gtest.h>

#include <string>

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

TEST(TextContract, NarrowUnicodeUnit) {
  struct Case {
    uint16_t unit;
    std::string bytes;
    int exact;
  };
  const Case cases[] = {
      {u'A', "A", 1},
      {u'?', "?", 1},
      {0x0000, std::string(1, '\0'), 1},
      {u'あ', "\x82\xA0", 1},
      {u'表', "\x95\x5C", 1},
      {u'～', "\x81\x60", 1},  // U+FF5E FULLWIDTH TILDE
      {0xFF71, "\xB1", 1},     // half-width katakana
      {0xF8F0, "\xA0", 1},     // the code page's own form of a private-use character
      {0x00E9, "e", 0},        // é: best fit
      {0x00A5, "\x5C", 0},     // ¥: best fit to the backslash byte
      {0x00AB, "\x81\xE1", 0}, // «: best fit to ≪
      {0x301C, "?", 0},        // WAVE DASH: no form
      {0x2212, "?", 0},        // MINUS SIGN: no form
      {0xFFFD, "?", 0},
      {0xD83D, "?", 0},        // a surrogate
      {0xDE00, "?", 0},
  };
  for (const Case& c : cases) {
    char out[2] = {'#', '#'};
    int exact = -1;
    const uint32_t length = plat::narrowUnicodeUnit(c.unit, out, &exact);
    EXPECT_EQ(std::string(out, length), c.bytes) << std::hex << c.unit;
    EXPECT_EQ(exact, c.exact) << std::hex << c.unit;
    EXPECT_EQ(plat::narrowUnicodeUnit(c.unit, out, nullptr), length) << std::hex << c.unit;
  }
}

}  // namespace
