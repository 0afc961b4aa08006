// The packer: lays tokens out in the stream with lazily placed flag words.
#include <cassert>

#include "package/decompressor.h"
#include "package/package_format.h"
#include "package/token_stream.h"

static void storeFlagWord(TokenWriter& writer) {
  if (writer.hasFlagWord) storeLe32(writer.bytes.data() + writer.flagAt, writer.flagWord);
}

static void writeBit(TokenWriter& writer, uint32_t bit) {
  if (writer.flagBitsUsed == 32) {
    storeFlagWord(writer);
    writer.flagAt = writer.bytes.size();
    writer.bytes.resize(writer.bytes.size() + 4);
    writer.flagWord = 0;
    writer.flagBitsUsed = 0;
    writer.hasFlagWord = true;
  }
  writer.flagWord |= (bit & 1u) << (31 - writer.flagBitsUsed);
  ++writer.flagBitsUsed;
}

void writeBits(TokenWriter& writer, uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) writeBit(writer, value >> i);
}

void writeByte(TokenWriter& writer, uint8_t byte) { writer.bytes.push_back(byte); }

void writeLiteral(TokenWriter& writer, uint8_t byte) {
  writeBit(writer, 1);
  writeByte(writer, byte);
}

// Short-match value v: f = 0 and byte v (0..255), or f = 1, byte (v-256)/8
// and three bits (v-256)%8 (256..2303; 2303 is the end marker).
static void writeShortValue(TokenWriter& writer, uint32_t value) {
  writeBits(writer, 0b01, 2);
  if (value < 256) {
    writeBit(writer, 0);
    writeByte(writer, static_cast<uint8_t>(value));
  } else {
    writeBit(writer, 1);
    writeByte(writer, static_cast<uint8_t>((value - 256) >> 3));
    writeBits(writer, (value - 256) & 7u, 3);
  }
}

void writeShortMatch(TokenWriter& writer, uint32_t distance) {
  assert(distance >= 1 && distance <= kMaxShortDistance);
  writeShortValue(writer, distance - 1);
}

void writeLongMatch(TokenWriter& writer, uint32_t distance, uint32_t length) {
  assert(distance >= 1 && distance <= kMaxLongDistance);
  assert(length >= kMinLongLength && length <= kMaxLongLength);
  writeBits(writer, 0b00, 2);
  const uint32_t value = distance - 1;
  // Offset code: prefix, byte, extra bits.
  if (value < 512) {
    writeBit(writer, 1);
    writeByte(writer, static_cast<uint8_t>(value >> 1));
    writeBits(writer, value & 1u, 1);
  } else if (value < 1024) {
    writeBits(writer, 0b01, 2);
    writeByte(writer, static_cast<uint8_t>((value >> 1) - 256));
    writeBits(writer, value & 1u, 1);
  } else if (value < 2048) {
    writeBits(writer, 0b001, 3);
    writeByte(writer, static_cast<uint8_t>((value >> 2) - 256));
    writeBits(writer, value & 3u, 2);
  } else if (value < 4096) {
    writeBits(writer, 0b0001, 4);
    writeByte(writer, static_cast<uint8_t>((value >> 3) - 256));
    writeBits(writer, value & 7u, 3);
  } else {
    writeBits(writer, 0b0000, 4);
    writeByte(writer, static_cast<uint8_t>((value >> 4) - 256));
    writeBits(writer, value & 15u, 4);
  }
  // Length code.
  if (length == 3) {
    writeBits(writer, 0b1, 1);
  } else if (length == 4) {
    writeBits(writer, 0b01, 2);
  } else if (length <= 6) {
    writeBits(writer, 0b001, 3);
    writeBits(writer, length - 5, 1);
  } else if (length <= 10) {
    writeBits(writer, 0b0001, 4);
    writeBits(writer, length - 7, 2);
  } else if (length <= 26) {
    writeBits(writer, 0b00001, 5);
    writeBits(writer, length - 11, 4);
  } else {
    writeBits(writer, 0b00000, 5);
    writeByte(writer, static_cast<uint8_t>(length - 27));
  }
}

std::vector<uint8_t> finishStream(TokenWriter& writer) {
  writeShortValue(writer, kEndMarkerValue);
  storeFlagWord(writer);
  writer.hasFlagWord = false;
  return std::move(writer.bytes);
}

size_t writeTokens(TokenWriter& writer, std::span<const uint8_t> input, size_t at, std::span<const Token> tokens) {
  for (const Token token : tokens) {
    if (token.length == 1) {
      writeLiteral(writer, input[at]);
    } else if (token.length == kShortMatchLength) {
      writeShortMatch(writer, token.distance);
    } else {
      writeLongMatch(writer, token.distance, token.length);
    }
    at += token.length;
  }
  return at;
}

std::vector<uint8_t> writeTokenStream(std::span<const uint8_t> input, std::span<const Token> tokens) {
  TokenWriter writer;
  writer.bytes.reserve(input.size() / 2 + 16);
  [[maybe_unused]] const size_t end = writeTokens(writer, input, 0, tokens);
  assert(end == input.size());
  return finishStream(writer);
}

uint64_t tokenStreamCost(std::span<const Token> tokens) {
  uint64_t bits = 0;
  for (const Token token : tokens) bits += tokenCost(token);
  return bits;
}

// Every token has one data byte (a literal's byte, a short match's value
// byte, a long match's offset byte); a long match of 27 bytes or more has a
// second one for its length. The rest of its cost is flag bits.
StreamSize measureTokens(std::span<const Token> tokens) {
  StreamSize size;
  for (const Token token : tokens) {
    const uint64_t bytes = token.length >= 27 ? 2 : 1;
    size.dataBytes += bytes;
    size.flagBits += tokenCost(token) - 8 * bytes;
  }
  return size;
}

void addStreamSize(StreamSize& total, StreamSize part) {
  total.dataBytes += part.dataBytes;
  total.flagBits += part.flagBits;
}

// The end marker is a short-match value: one data byte and the rest flag
// bits; every started group of 32 flag bits is a 4-byte flag word.
uint64_t streamBytes(StreamSize size) {
  constexpr uint64_t kEndMarkerFlagBits = kEndMarkerCost - 8;
  return size.dataBytes + 1 + 4 * ((size.flagBits + kEndMarkerFlagBits + 31) / 32);
}
