/*
 * Converts between Unix time and FileTicks, which count 100-nanosecond ticks from 1601, and
 * formats ticks as ISO 8601 UTC text. ticksFromUnixTime refuses times before that origin and any
 * tick count that would overflow 64 bits. formatIsoTime splits ticks into days and time of day,
 * moves the day count to a 1970 origin, and turns it into a date with civilFromDays.
 */
#include "system/file_times.h"

#include <cstdio>
#include <limits>

bool ticksFromUnixTime(int64_t seconds, uint32_t nanoseconds, FileTicks* ticks) {
  if (nanoseconds > 999'999'999) return false;
  if (seconds < -kUnixEpochInWindowsSeconds) return false;
  const uint64_t windowsSeconds = static_cast<uint64_t>(seconds + kUnixEpochInWindowsSeconds);
  // This is the largest second count whose product with kTicksPerSecond fits 64 bits. Adding the
  // fraction is checked separately below.
  constexpr uint64_t kMaxSeconds = std::numeric_limits<uint64_t>::max() / kTicksPerSecond;
  if (windowsSeconds > kMaxSeconds) return false;
  const uint64_t whole = windowsSeconds * kTicksPerSecond;
  // Sub-tick nanoseconds are dropped, so 500 ns becomes 5 ticks and 99 ns becomes 0.
  const uint64_t fraction = nanoseconds / 100;
  if (whole > std::numeric_limits<uint64_t>::max() - fraction) return false;
  *ticks = whole + fraction;
  return true;
}

// Inverts ticksFromUnixTime except for the dropped sub-tick nanoseconds: the leftover ticks times
// 100 give nanoseconds.
void unixTimeFromTicks(FileTicks ticks, int64_t* seconds, uint32_t* nanoseconds) {
  *seconds = static_cast<int64_t>(ticks / kTicksPerSecond) - kUnixEpochInWindowsSeconds;
  *nanoseconds = static_cast<uint32_t>(ticks % kTicksPerSecond) * 100;
}

namespace {

struct CivilDate {
  int64_t year;
  unsigned month;
  unsigned day;
};

// The proleptic Gregorian date of a day counted from 1970-01-01 (the
// well-known era-based conversion: 400-year eras of 146097 days, years
// starting in March so that the leap day comes last).
CivilDate civilFromDays(int64_t days) {
  // Tracing day 0: days becomes 719468, era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306 and
  // monthFromMarch 10. That gives day 1, month 1 and year 369 + 1600 + 1, which is 1970.
  days += 719468;
  // Floor division, so negative day counts (dates before 1970) fall into the earlier era.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<uint64_t>(days - era * 146097);
  const uint64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const uint64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const uint64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  const auto day = static_cast<unsigned>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  const int64_t year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

}  // namespace

std::string formatIsoTime(FileTicks ticks) {
  const uint64_t totalSeconds = ticks / kTicksPerSecond;
  const auto fraction = static_cast<unsigned>(ticks % kTicksPerSecond);
  const auto daysSince1601 = static_cast<int64_t>(totalSeconds / 86400);
  const auto secondOfDay = static_cast<unsigned>(totalSeconds % 86400);
  constexpr int64_t kDaysFrom1601To1970 = kUnixEpochInWindowsSeconds / 86400;
  // Ticks equal to kUnixEpochInWindowsSeconds times kTicksPerSecond give day 0 here and format as
  // 1970-01-01T00:00:00.0000000Z.
  const CivilDate date = civilFromDays(daysSince1601 - kDaysFrom1601To1970);

  char text[64];
  // %07u prints the leftover ticks as seven digits, one tick being a tenth of a microsecond.
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02u:%02u:%02u.%07uZ", static_cast<long long>(date.year),
                date.month, date.day, secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60, fraction);
  return text;
}
