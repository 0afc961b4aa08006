// The encoder's side of the token grammar: the token list a parser chooses,
// the exact cost of each token in bits, and the packer that lays the tokens
// out with lazily placed flag words. Used by compressor.cpp and the tests.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

inline constexpr uint32_t kMaxShortDistance = 2303;  // value 2303 is the end marker, so v <= 2302
inline constexpr uint32_t kMaxLongDistance = 8192;
inline constexpr uint32_t kShortMatchLength = 2;
inline constexpr uint32_t kMinLongLength = 3;
inline constexpr uint32_t kMaxLongLength = 282;

// One token: a literal (length 1, distance 0: the next input byte), a short
// match (length 2, distance 1..2303) or a long match (length 3..282,
// distance 1..8192).
struct Token {
  uint16_t length;
  uint16_t distance;
};

// Costs in bits: a flag bit counts 1 (32 of them fill a 4-byte flag word), a
// data byte 8. A stream's size is its data bytes plus 4 bytes for every
// started group of 32 flag bits.
inline constexpr uint32_t kLiteralCost = 9;
inline constexpr uint32_t kEndMarkerCost = 14;
constexpr uint32_t shortMatchCost(uint32_t distance) { return distance <= 256 ? 11 : 14; }
constexpr uint32_t longOffsetCost(uint32_t distance) {
  return distance <= 512 ? 10 : distance <= 1024 ? 11 : distance <= 2048 ? 13 : distance <= 4096 ? 15 : 16;
}
constexpr uint32_t longLengthCost(uint32_t length) {
  return length == 3 ? 1 : length == 4 ? 2 : length <= 6 ? 4 : length <= 10 ? 6 : length <= 26 ? 9 : 13;
}
constexpr uint32_t longMatchCost(uint32_t distance, uint32_t length) {
  return 2 + longOffsetCost(distance) + longLengthCost(length);
}
constexpr uint32_t tokenCost(Token token) {
  return token.length == 1   ? kLiteralCost
         : token.length == 2 ? shortMatchCost(token.distance)
                             : longMatchCost(token.distance, token.length);
}

// The packer. A flag word's four bytes are reserved at the moment a bit is
// emitted that no longer fits into the current word, so each word stands
// right after the bytes emitted before its first bit.
struct TokenWriter {
  std::vector<uint8_t> bytes;
  size_t flagAt = 0;      // where the current flag word goes
  uint32_t flagWord = 0;  // its bits so far, from bit 31 down
  int flagBitsUsed = 32;  // 32: no room left (or no word yet)
  bool hasFlagWord = false;
};
void writeBits(TokenWriter& writer, uint32_t value, int count);  // most significant first
void writeByte(TokenWriter& writer, uint8_t byte);
void writeLiteral(TokenWriter& writer, uint8_t byte);
void writeShortMatch(TokenWriter& writer, uint32_t distance);
void writeLongMatch(TokenWriter& writer, uint32_t distance, uint32_t length);
// Writes the end marker and the last flag word; returns the stream.
std::vector<uint8_t> finishStream(TokenWriter& writer);

// Writes `tokens` whose input starts at input[at] (literals take their bytes
// from it); returns where the next token's input starts.
size_t writeTokens(TokenWriter& writer, std::span<const uint8_t> input, size_t at, std::span<const Token> tokens);
// The stream of `tokens` over `input`.
std::vector<uint8_t> writeTokenStream(std::span<const uint8_t> input, std::span<const Token> tokens);

// Bits of the tokens without the end marker.
uint64_t tokenStreamCost(std::span<const Token> tokens);

// What tokens add to a stream: data bytes and flag bits. Sums of parts add
// up, so the size of a whole stream is known before it is written.
struct StreamSize {
  uint64_t dataBytes = 0;
  uint64_t flagBits = 0;
};
StreamSize measureTokens(std::span<const Token> tokens);
void addStreamSize(StreamSize& total, StreamSize part);
// The bytes of the stream of such tokens, with its end marker and the last
// flag word: exactly writeTokenStream's size.
uint64_t streamBytes(StreamSize size);

// Inputs are parsed in segments of kSegmentSize bytes. No token crosses a
// segment's end, and a segment's match finder starts from the window of
// bytes before it, so a segment's tokens depend only on the input and the
// segment: segments can be parsed in any order, or side by side, and always
// give the same stream.
inline constexpr size_t kSegmentSize = size_t{1} << 18;
// At least 1 (an empty input is one empty segment).
size_t countSegments(size_t inputSize);

// The two parsers behind compressStream's levels, for the segment
// [begin, end) of the input, and for a whole input segment by segment.
std::vector<Token> parseGreedyLazy(std::span<const uint8_t> input, size_t begin, size_t end);
std::vector<Token> parseOptimal(std::span<const uint8_t> input, size_t begin, size_t end);
std::vector<Token> parseGreedyLazy(std::span<const uint8_t> input);
std::vector<Token> parseOptimal(std::span<const uint8_t> input);
