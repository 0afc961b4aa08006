// The default parser: a hash-chain match finder over the whole 8192-byte
// window with one step of lazy matching, choosing tokens by the bits they
// save over literals. It parses one segment: the finder first takes in the
// window before the segment, and no match runs past the segment's end.
#include <algorithm>

#include "package/token_stream.h"

namespace {

constexpr int kHashBits = 15;
constexpr uint32_t kSlotMask = 16384 - 1;  // chain slots: twice the window, so a live slot is never reused
constexpr int kMaxChainSteps = 64;
constexpr uint32_t kNiceLength = 96;  // a match this long is taken without looking further

struct Match {
  uint32_t length = 0;  // 0: none
  uint32_t distance = 0;
};

// Bits a match saves over coding its bytes as literals.
int32_t savedBits(Match match) {
  if (match.length == 0) return 0;
  const Token token{static_cast<uint16_t>(match.length), static_cast<uint16_t>(match.distance)};
  return static_cast<int32_t>(match.length * kLiteralCost) - static_cast<int32_t>(tokenCost(token));
}

struct ChainFinder {
  std::span<const uint8_t> data;  // the whole input
  size_t end;                     // where matches end at the latest
  std::vector<int32_t> head = std::vector<int32_t>(size_t{1} << kHashBits, -1);
  std::vector<int32_t> previous = std::vector<int32_t>(kSlotMask + 1, -1);
  std::vector<int32_t> lastPair = std::vector<int32_t>(65536, -1);  // latest position of each two bytes

  uint32_t hashAt(size_t at) const {
    const uint32_t key = uint32_t{data[at]} | uint32_t{data[at + 1]} << 8 | uint32_t{data[at + 2]} << 16;
    return (key * 2654435761u) >> (32 - kHashBits);
  }
  uint32_t pairAt(size_t at) const { return uint32_t{data[at]} | uint32_t{data[at + 1]} << 8; }

  void insert(size_t at) {
    if (at + 2 < data.size()) {
      const uint32_t hash = hashAt(at);
      previous[at & kSlotMask] = head[hash];
      head[hash] = static_cast<int32_t>(at);
    }
    if (at + 1 < data.size()) lastPair[pairAt(at)] = static_cast<int32_t>(at);
  }

  // The match at `at` that saves the most bits; call before insert(at).
  Match find(size_t at) const {
    Match best;
    int32_t bestSaved = 0;
    if (at + kMinLongLength <= end) {
      const size_t limit = std::min<size_t>(kMaxLongLength, end - at);
      const uint8_t* current = data.data() + at;
      int32_t candidate = head[hashAt(at)];
      // Candidates come nearest first: a later one only wins by being longer.
      for (int steps = 0; candidate >= 0 && steps < kMaxChainSteps; ++steps) {
        const size_t distance = at - static_cast<size_t>(candidate);
        if (distance > kMaxLongDistance) break;
        const uint8_t* earlier = data.data() + candidate;
        if (best.length == 0 || (best.length < limit && earlier[best.length] == current[best.length])) {
          size_t length = 0;
          while (length < limit && earlier[length] == current[length]) ++length;
          if (length >= kMinLongLength) {
            const Match match{static_cast<uint32_t>(length), static_cast<uint32_t>(distance)};
            const int32_t saved = savedBits(match);
            if (saved > bestSaved) {
              best = match;
              bestSaved = saved;
            }
            if (length == limit) break;
          }
        }
        candidate = previous[static_cast<size_t>(candidate) & kSlotMask];
      }
    }
    if (best.length < kMinLongLength && at + kShortMatchLength <= end) {
      const int32_t candidate = lastPair[pairAt(at)];
      if (candidate >= 0 && at - static_cast<size_t>(candidate) <= kMaxShortDistance) {
        const Match match{kShortMatchLength, static_cast<uint32_t>(at - static_cast<size_t>(candidate))};
        if (savedBits(match) > bestSaved) best = match;
      }
    }
    return best;
  }
};

}  // namespace

std::vector<Token> parseGreedyLazy(std::span<const uint8_t> input, size_t begin, size_t end) {
  std::vector<Token> tokens;
  tokens.reserve((end - begin) / 4 + 16);
  ChainFinder finder{input, end};
  for (size_t at = begin - std::min<size_t>(begin, kMaxLongDistance); at < begin; ++at) finder.insert(at);
  size_t at = begin;
  Match current = finder.find(begin);
  while (at < end) {
    finder.insert(at);
    Match next;
    if (current.length >= kShortMatchLength && current.length < kNiceLength && at + 1 < end) {
      // One step of lazy matching: a literal now and a better match after it.
      next = finder.find(at + 1);
      if (savedBits(next) > savedBits(current)) {
        tokens.push_back(Token{1, 0});
        ++at;
        current = next;
        continue;
      }
    }
    if (current.length < kShortMatchLength) {
      tokens.push_back(Token{1, 0});
      ++at;
    } else {
      tokens.push_back(Token{static_cast<uint16_t>(current.length), static_cast<uint16_t>(current.distance)});
      for (size_t covered = at + 1; covered < at + current.length; ++covered) finder.insert(covered);
      at += current.length;
    }
    if (at < end) current = finder.find(at);
  }
  return tokens;
}
