// RequiredDiskSpace and OverwriteOnly: numbers as the updater reads them
// (parseDecimalNumber), reported where that reading is not what the text
// says.
#include <algorithm>

#include "check/check_context.h"
#include "settings/profile_reader.h"

namespace {

bool isPlainNumber(std::string_view text) {
  size_t at = 0;
  // An optional sign, then one or more digits and nothing else: "+" and "" fail, "-12" passes.
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  const size_t digits = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  return at > digits && at == text.size();
}

// Whether a plain number lies outside the signed 32-bit range.
bool isBeyond32Bits(std::string_view text) {
  const bool negative = text.front() == '-';
  uint64_t magnitude = 0;
  for (const char digit : text.substr(text.front() == '+' || negative ? 1 : 0)) {
    // Capping at 2^40 keeps a long digit string from wrapping the 64-bit sum while still lying far
    // past either bound.
    magnitude = std::min<uint64_t>(magnitude * 10 + static_cast<uint64_t>(digit - '0'), uint64_t{1} << 40);
  }
  // The negative bound is one larger because -2147483648 fits an int32_t: "-2147483648" passes and
  // "2147483648" is reported.
  return negative ? magnitude > uint64_t{1} << 31 : magnitude > (uint64_t{1} << 31) - 1;
}

void checkNumberKey(CheckContext& context, const char* key, bool isByteCount) {
  char value[kPathSize];
  // A missing or empty key makes no finding.
  if (!readAsUpdater(context, "UPDATE", key, value, sizeof value)) return;
  const uint32_t line = keyLine(context, "UPDATE", key);
  const std::string label = keyLabel("UPDATE", key);
  const int32_t number = parseDecimalNumber(value);
  if (!isPlainNumber(value)) {
    addFinding(context, FindingLevel::Warning, line,
               label + quotedText(value) + " is not a number: the updater reads it as " + std::to_string(number));
  } else if (isByteCount && number < 0) {
    addFinding(context, FindingLevel::Warning, line,
               label + quotedText(value) + " is negative: the updater asks for " +
                   std::to_string(static_cast<uint32_t>(number)) + " bytes of free space");
  } else if (isBeyond32Bits(value)) {
    addFinding(context, FindingLevel::Warning, line,
               label + quotedText(value) + " lies beyond the 32-bit range: the updater reads " + std::to_string(number));
  }
}

}  // namespace

void checkNumberKeys(CheckContext& context) {
  checkNumberKey(context, "RequiredDiskSpace", true);
  checkNumberKey(context, "OverwriteOnly", false);
}
