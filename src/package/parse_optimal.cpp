// The best parser: the shortest token sequence in bits, by dynamic
// programming over every token that can start at each position.
//
// Offset costs depend only on which distance class a match falls in, and
// grow with the distance, so for each length the nearest match of at least
// that length is the cheapest. The binary-tree match finder below yields
// exactly those: for every position, the nearest match of each length.
//
// The tree (one per leading byte pair) holds the window's positions ordered
// by the text that follows them, and is heap-ordered by recency: each new
// position becomes the root of its tree, and the old tree is split along the
// search path. A position p lies on the search path of a new position q
// exactly when p is the most recent of all positions whose text sorts
// between p's and q's. The nearest position sharing at least L bytes with q
// is the most recent of such an interval (every text sorting between two
// texts that share L bytes shares them too), so it lies on the path. The
// path runs from the most recent position down, so its distances grow, and
// the first position seen with each new longer length is the nearest one
// for that length. Positions that left the window cut the tree below them
// (their subtrees are older still).
//
// One call parses one segment: the trees first take in the window before
// it (so they hold what they would hold after every earlier position), the
// dynamic programme runs over the segment, and no token runs past its end.
#include <algorithm>
#include <limits>

#include "package/token_stream.h"

namespace {

constexpr size_t kSlotCount = 16384;  // positions kept: more than the window, so live slots are never reused
constexpr int32_t kNone = -1;

struct Found {
  uint32_t length;
  uint32_t distance;
};

struct TreeFinder {
  std::span<const uint8_t> data;
  std::vector<int32_t> roots = std::vector<int32_t>(65536, kNone);
  std::vector<int32_t> children = std::vector<int32_t>(2 * kSlotCount, kNone);  // smaller, larger

  // Inserts position `at` and appends to `found` the nearest match of each
  // new longer length (lengths strictly growing, distances growing).
  void insertAndFind(size_t at, std::vector<Found>& found) {
    found.clear();
    if (at + 2 > data.size()) return;
    const size_t limit = std::min<size_t>(kMaxLongLength, data.size() - at);
    const uint8_t* current = data.data() + at;
    const uint32_t pair = uint32_t{current[0]} | uint32_t{current[1]} << 8;
    int32_t candidate = roots[pair];
    roots[pair] = static_cast<int32_t>(at);

    int32_t* smallerSlot = &children[2 * (at % kSlotCount)];     // where the next smaller text hangs
    int32_t* largerSlot = &children[2 * (at % kSlotCount) + 1];  // where the next larger text hangs
    size_t smallerLength = 0;  // bytes shared with every text on the smaller side
    size_t largerLength = 0;
    size_t longest = 1;
    for (;;) {
      if (candidate == kNone || at - static_cast<size_t>(candidate) > kMaxLongDistance) {
        *smallerSlot = kNone;
        *largerSlot = kNone;
        return;
      }
      const size_t distance = at - static_cast<size_t>(candidate);
      int32_t* node = &children[2 * (static_cast<size_t>(candidate) % kSlotCount)];
      const uint8_t* earlier = data.data() + candidate;
      size_t length = std::min(smallerLength, largerLength);
      while (length < limit && earlier[length] == current[length]) ++length;
      if (length > longest) {
        longest = length;
        found.push_back(Found{static_cast<uint32_t>(length), static_cast<uint32_t>(distance)});
      }
      if (length == limit) {
        // The new position replaces the candidate: equal over every length a
        // later search can use, and nearer.
        *smallerSlot = node[0];
        *largerSlot = node[1];
        return;
      }
      if (earlier[length] < current[length]) {
        *smallerSlot = candidate;
        smallerSlot = &node[1];
        candidate = node[1];
        smallerLength = length;
      } else {
        *largerSlot = candidate;
        largerSlot = &node[0];
        candidate = node[0];
        largerLength = length;
      }
    }
  }
};

// The cheapest token for each length, relaxed into the path costs.
void relaxMatches(const std::vector<Found>& found, size_t at, size_t room, std::vector<uint32_t>& cost,
                  std::vector<Token>& arrival) {
  const uint32_t base = cost[at];
  uint32_t length = kShortMatchLength;
  for (const Found& match : found) {
    const uint32_t last = static_cast<uint32_t>(std::min<size_t>(match.length, room));
    for (; length <= last; ++length) {
      uint32_t bits;
      if (length == kShortMatchLength) {
        if (match.distance > kMaxShortDistance) continue;
        bits = shortMatchCost(match.distance);
      } else {
        bits = longMatchCost(match.distance, length);
      }
      if (base + bits < cost[at + length]) {
        cost[at + length] = base + bits;
        arrival[at + length] = Token{static_cast<uint16_t>(length), static_cast<uint16_t>(match.distance)};
      }
    }
  }
}

}  // namespace

std::vector<Token> parseOptimal(std::span<const uint8_t> input, size_t begin, size_t end) {
  TreeFinder finder{input};
  std::vector<Found> found;
  found.reserve(kMaxLongLength);
  for (size_t at = begin - std::min<size_t>(begin, kMaxLongDistance); at < begin; ++at) finder.insertAndFind(at, found);
  const size_t count = end - begin;
  std::vector<uint32_t> cost(count + 1, std::numeric_limits<uint32_t>::max());
  std::vector<Token> arrival(count + 1, Token{0, 0});
  cost[0] = 0;
  for (size_t offset = 0; offset < count; ++offset) {
    if (cost[offset] + kLiteralCost < cost[offset + 1]) {
      cost[offset + 1] = cost[offset] + kLiteralCost;
      arrival[offset + 1] = Token{1, 0};
    }
    finder.insertAndFind(begin + offset, found);
    relaxMatches(found, offset, count - offset, cost, arrival);
  }
  std::vector<Token> tokens;
  for (size_t at = count; at > 0; at -= arrival[at].length) tokens.push_back(arrival[at]);
  std::reverse(tokens.begin(), tokens.end());
  return tokens;
}
