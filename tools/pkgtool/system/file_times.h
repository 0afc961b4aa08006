// Windows file times (100-nanosecond ticks since 1601-01-01 UTC, the time a
// package entry carries) converted exactly to and from Unix time and shown
// as ISO 8601 UTC text.
#pragma once

#include <cstdint>
#include <string>

#include "system/os_services.h"

inline constexpr int64_t kTicksPerSecond = 10'000'000;
// Seconds from 1601-01-01 to 1970-01-01.
inline constexpr int64_t kUnixEpochInWindowsSeconds = 11'644'473'600;

// Unix time (whole seconds, which may be negative, and 0 to 999999999
// nanoseconds) to ticks; nanoseconds below 100 are dropped. Returns false for
// a time before 1601 or beyond the 64-bit tick range.
bool ticksFromUnixTime(int64_t seconds, uint32_t nanoseconds, FileTicks* ticks);
// Ticks to Unix time; exact, as every tick is a whole 100 nanoseconds.
void unixTimeFromTicks(FileTicks ticks, int64_t* seconds, uint32_t* nanoseconds);

// "2026-12-11T18:20:00.0000000Z": date and time in UTC with all seven
// decimals of the tick.
std::string formatIsoTime(FileTicks ticks);
