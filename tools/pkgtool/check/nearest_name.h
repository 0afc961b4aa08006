// The known name a mistyped one was probably meant to be.
#pragma once

#include <span>
#include <string>
#include <string_view>

// The candidate nearest to `name` by edits (a letter added, dropped,
// changed, or two neighbours swapped; ASCII case ignored), when it is near
// enough to be a slip of the keyboard: at most 2 edits, or a quarter of the
// candidate's length for long names. Empty when none is. Ties go to the
// earlier candidate.
std::string nearestName(std::string_view name, std::span<const std::string> candidates);
