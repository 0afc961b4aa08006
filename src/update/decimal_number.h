// Numbers in the manifest's section "UPDATE".
#pragma once

#include <cstdint>

// Reads text as a signed 32-bit decimal number: leading white space (tab,
// line feed, vertical tab, form feed, carriage return, space) is skipped, one
// sign is taken, digits are read up to the first other byte. Text without
// digits gives 0; values beyond the 32-bit range are clamped to its limits.
int32_t parseDecimalNumber(const char* text);
