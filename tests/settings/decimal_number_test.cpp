#include "settings/profile_reader.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct NumberCase {
  const char* text;
  int32_t value;
};

TEST(DecimalNumber, ReadsLikeASigned32BitDecimalAndClamps) {
  const NumberCase cases[] = {
      {"0", 0},
      {"", 0},
      {"abc", 0},
      {"12abc", 12},
      {" -5", -5},
      {"\t\r\n\v\f+7", 7},
      {"- 5", 0},
      {"+-5", 0},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"4294967295", INT32_MAX},
      {"99999999999", INT32_MAX},
      {"99999999999999999999999999999999", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"-99999999999999999999999999999999", INT32_MIN},
      {"0000000000000000000000000000000012", 12},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(parseDecimalNumber(c.text), c.value) << '"' << c.text << '"';
  }
}

}  // namespace
