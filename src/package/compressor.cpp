#include "package/compressor.h"

#include "package/token_stream.h"

std::vector<uint8_t> compressStream(std::span<const uint8_t> input, CompressionLevel level) {
  std::vector<uint8_t> lazy = writeTokenStream(input, parseGreedyLazy(input));
  if (level == CompressionLevel::Default) return lazy;
  // The optimal parse is the shortest in bits; the padding of the last flag
  // word (up to 31 bits) can still make it up to 3 bytes longer than another
  // parse, so the shorter of the two streams is kept.
  std::vector<uint8_t> best = writeTokenStream(input, parseOptimal(input));
  return best.size() <= lazy.size() ? best : lazy;
}
