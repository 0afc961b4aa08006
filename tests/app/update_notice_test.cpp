// The update notice's "\n" conversion over code page 932 text.
#include "app/update_notice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string convert(const std::string& message, size_t capacity = 1024) {
  std::string text(capacity, 'X');
  convertNoticeLineBreaks(message.c_str(), text.data(), capacity);
  return text.c_str();
}

struct Conversion {
  const char* message;
  const char* shown;
};

TEST(UpdateNotice, ConvertsOnlyBackslashAndLowerCaseN) {
  const Conversion cases[] = {
      {"first\\nsecond", "first\rsecond"},
      {"one\\\\ntwo", "one\\\rtwo"},  // two backslashes: one stays, then the break
      {"\\n\\n", "\r\r"},
      {"big\\Nletter", "big\\Nletter"},  // capital N is no break
      {"at the end\\", "at the end\\"},
      {"slash\\t and \\r", "slash\\t and \\r"},  // no other escapes
      {"", ""},
      {"表n", "表n"},  // trail byte 0x5C before n: no break
      {"表\\n示", "表\r示"},
      {"ソフト\\nです", "ソフト\rです"},  // ソ is 0x83 0x5C
  };
  for (const Conversion& c : cases) {
    EXPECT_EQ(convert(c.message), c.shown) << c.message;
  }
}

TEST(UpdateNotice, LeadByteAtTheEndIsCopiedAsOneByte) {
  const std::string message = std::string("abc") + static_cast<char>(0x95);
  EXPECT_EQ(convert(message), message);
}

TEST(UpdateNotice, CutsAtTheBufferWithoutSplittingACharacter) {
  // "ab" then 表 (two bytes): with 4 bytes of room only "ab" and 表 fit
  // exactly when the terminator fits as well.
  EXPECT_EQ(convert("ab表", 5), "ab表");
  EXPECT_EQ(convert("ab表", 4), "ab");
  EXPECT_EQ(convert("a\\nb", 2), "a");
}

}  // namespace
