// The stream encoder: builds the token grammar the decoder reads. Linked only
// into pkgtool and the tests; the updater never compresses.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

enum class CompressionLevel {
  Default,  // hash-chain match finder over the 8192-byte window, lazy matching
  Best,     // optimal parse: the shortest stream over all token choices
};

std::vector<uint8_t> compressStream(std::span<const uint8_t> input, CompressionLevel level);
