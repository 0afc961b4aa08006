// The stream encoder: builds the token grammar the decoder reads. Linked only
// into pkgtool and the tests; the updater never compresses.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "package/token_stream.h"

enum class CompressionLevel {
  Default,  // hash-chain match finder over the 8192-byte window, lazy matching
  Best,     // optimal parse: the shortest stream over all token choices
};

inline constexpr uint64_t kNoStreamLimit = std::numeric_limits<uint64_t>::max();

// The stream of `input`; empty when it would be `limit` bytes or longer (an
// entry whose stream is not shorter than its bytes is stored as it is).
// Best keeps the default parse's stream where that one is shorter.
std::vector<uint8_t> compressStream(std::span<const uint8_t> input, CompressionLevel level,
                                    uint64_t limit = kNoStreamLimit);

// compressStream in steps, for callers that parse the segments of an input
// on several threads and follow the progress within it:
//
//   StreamAssembly assembly = startStreamAssembly(input, level, limit);
//   for each segment, in order: addSegment(assembly, parseSegment(input, segment, level));
//   std::vector<uint8_t> stream = finishStreamAssembly(assembly);
//
// parseSegment reads only its arguments, so segments can be parsed side by
// side; the assembly takes them one after the other. The result is
// compressStream's, byte for byte.
struct SegmentParse {
  std::vector<Token> tokens;  // the level's parse of the segment
  StreamSize size;            // what the tokens add to the stream
  StreamSize defaultSize;     // Best: what the default parse would add
};
SegmentParse parseSegment(std::span<const uint8_t> input, size_t segment, CompressionLevel level);

struct StreamAssembly {
  std::span<const uint8_t> input;
  CompressionLevel level = CompressionLevel::Default;
  uint64_t limit = kNoStreamLimit;
  TokenWriter writer;
  size_t written = 0;  // input bytes whose tokens are in the writer
  StreamSize size;
  StreamSize defaultSize;
  bool overLimit = false;  // writing stopped once the stream reached the limit
};
StreamAssembly startStreamAssembly(std::span<const uint8_t> input, CompressionLevel level, uint64_t limit);
void addSegment(StreamAssembly& assembly, const SegmentParse& parse);
std::vector<uint8_t> finishStreamAssembly(StreamAssembly& assembly);
