#include "update/decimal_number.h"

#include <cstdint>

namespace {

bool isWhiteSpace(char byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }

}  // namespace

int32_t parseDecimalNumber(const char* text) {
  const char* at = text;
  while (isWhiteSpace(*at)) ++at;
  const bool negative = *at == '-';
  if (*at == '-' || *at == '+') ++at;
  // Accumulate the magnitude, stopping once it is past every 32-bit limit.
  constexpr int64_t kBeyond = int64_t{1} << 32;
  int64_t magnitude = 0;
  for (; *at >= '0' && *at <= '9'; ++at) {
    if (magnitude < kBeyond) magnitude = magnitude * 10 + (*at - '0');
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}
