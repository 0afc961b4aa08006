/*
 * Finds the known name closest to a possibly mistyped one. It scores each candidate with a
 * case-folded optimal string alignment distance, computed over a full table. nearestName calls
 * editDistance once per candidate, keeps the nearest candidate within a length-dependent limit,
 * and shares no state between calls.
 */
#include "check/nearest_name.h"

#include <algorithm>
#include <vector>

namespace {

// Lowers only the 26 ASCII capitals; every other byte, including those of multibyte CP932 or UTF-8
// text, is compared as it stands.
char folded(char byte) { return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte; }

// Optimal string alignment distance: insertions, deletions, substitutions
// and swaps of two neighbouring letters, each counting 1.
size_t editDistance(std::string_view a, std::string_view b) {
  // Row-major table of (a.size()+1) rows; at(i, j) is the distance between the first i bytes of a
  // and the first j bytes of b.
  const size_t width = b.size() + 1;
  std::vector<size_t> table((a.size() + 1) * width);
  auto at = [&](size_t i, size_t j) -> size_t& { return table[i * width + j]; };
  // Turning a prefix into the empty string takes one deletion (or insertion) per byte.
  for (size_t i = 0; i <= a.size(); ++i) at(i, 0) = i;
  for (size_t j = 0; j <= b.size(); ++j) at(0, j) = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t change = folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1;
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + change});
      // With a = "ab" and b = "BA", this lowers at(2,2) from two substitutions to at(0,0)+1 = 1.
      if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) && folded(a[i - 2]) == folded(b[j - 1])) {
        at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
      }
    }
  }
  return at(a.size(), b.size());
}

}  // namespace

std::string nearestName(std::string_view name, std::span<const std::string> candidates) {
  constexpr size_t kLongest = 64;  // names longer than any key are no slip of the keyboard
  if (name.size() > kLongest) return {};
  std::string best;
  size_t bestDistance = SIZE_MAX;
  for (const std::string& candidate : candidates) {
    const size_t distance = editDistance(name, candidate);
    // A 12-byte candidate allows max(2, 3) = 3 edits; an 8-byte one allows max(2, 2) = 2, so short
    // names always get 2.
    const size_t allowed = std::max<size_t>(2, candidate.size() / 4);
    // Strict < keeps the earlier candidate on a tie; no candidates give an empty string.
    if (distance <= allowed && distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}
