// Windows ticks from and to Unix time, and shown as ISO 8601 UTC.
#include <gtest/gtest.h>

#include <limits>

#include "system/file_times.h"

namespace {

// 116444736000000000 equals 11644473600 seconds, the span from 1601-01-01 to 1970-01-01, times
// 10^7 ticks of 100 ns. For example, 765432100 ns divided by 100 gives 7654321 ticks, which is the
// seven-digit fraction shown. Each case also converts back exactly.
TEST(FileTimes, ConvertUnixTimeExactly) {
  struct Case {
    int64_t seconds;
    uint32_t nanoseconds;
    FileTicks ticks;
    const char* shown;
  };
  const Case cases[] = {
      {0, 0, 116444736000000000u, "1970-01-01T00:00:00.0000000Z"},
      {1797013200, 0, 134414868000000000u, "2026-12-11T18:20:00.0000000Z"},
      {1709210096, 765432100, 133536836967654321u, "2024-02-29T12:34:56.7654321Z"},
      {-1, 999999900, 116444735999999999u, "1969-12-31T23:59:59.9999999Z"},
      {-11644473600, 0, 0, "1601-01-01T00:00:00.0000000Z"},
      {951868800, 0, 125963424000000000u, "2000-03-01T00:00:00.0000000Z"},
  };
  for (const Case& each : cases) {
    FileTicks ticks = 0;
    ASSERT_TRUE(ticksFromUnixTime(each.seconds, each.nanoseconds, &ticks)) << each.shown;
    EXPECT_EQ(ticks, each.ticks) << each.shown;
    EXPECT_EQ(formatIsoTime(ticks), each.shown);
    int64_t seconds = 0;
    uint32_t nanoseconds = 0;
    unixTimeFromTicks(ticks, &seconds, &nanoseconds);
    EXPECT_EQ(seconds, each.seconds);
    EXPECT_EQ(nanoseconds, each.nanoseconds);
  }
}

// Nanoseconds are cut down to whole ticks, not rounded: 99 ns adds nothing and 100 ns adds one
// tick.
TEST(FileTimes, DropNanosecondsBelowOneTick) {
  FileTicks ticks = 0;
  ASSERT_TRUE(ticksFromUnixTime(0, 99, &ticks));
  EXPECT_EQ(ticks, 116444736000000000u);
  ASSERT_TRUE(ticksFromUnixTime(0, 100, &ticks));
  EXPECT_EQ(ticks, 116444736000000001u);
}

// A time before 1601, a time whose tick count would overflow, and nanoseconds of 10^9 or more are
// all refused. In each case the output keeps its earlier value of 7.
TEST(FileTimes, RefuseTimesOutsideTheTickRange) {
  FileTicks ticks = 7;
  EXPECT_FALSE(ticksFromUnixTime(-11644473601, 999999999, &ticks));  // 1600-12-31
  EXPECT_FALSE(ticksFromUnixTime(std::numeric_limits<int64_t>::max() / 2, 0, &ticks));
  EXPECT_FALSE(ticksFromUnixTime(0, 1000000000, &ticks));
  EXPECT_EQ(ticks, 7u);
}

// The largest 64-bit tick count ends in 9551615, because 18446744073709551615 mod 10^7 is 9551615;
// this becomes the fraction. The year needs five digits.
TEST(FileTimes, ShowTheLargestTick) {
  EXPECT_EQ(formatIsoTime(std::numeric_limits<FileTicks>::max()), "60056-05-28T05:36:10.9551615Z");
}

}  // namespace
