// The plain bit-serial stream decoder: one flag bit at a time, one token
// after the other, every token checked on its own. It was the updater's
// decoder before the table-driven one in decompressor.cpp; it stays as the
// reference that the tests compare the updater's decoder with, and as the
// benchmark's baseline. The token grammar, the bit order and the worked
// example streams are in docs/package-format.md.
#include "package/bit_serial_decoder.h"

#include <cstring>

#include "package/decompressor.h"
#include "package/package_format.h"

namespace {

// The most input one token can take: at most 19 bits (a long match: 2 + 8
// for the offset code + 9 for the length code), so at most one flag word
// fetch, and at most two data bytes.
constexpr ptrdiff_t kMaxTokenInput = 4 + 2;

// Appends `length` bytes copied from `distance` bytes behind `out`, with the
// result of a forward byte-by-byte copy (overlapping matches repeat what the
// copy itself has written). The caller has checked that distance <= the
// bytes written and that length fits the destination; length >= 3.
inline void copyMatch(uint8_t* out, size_t distance, size_t length) {
  uint8_t* const end = out + length;
  if (distance >= 4) {
    // Every 4-byte read lies wholly in bytes already written.
    while (end - out >= 4) {
      std::memcpy(out, out - distance, 4);
      out += 4;
    }
    while (out < end) {
      *out = *(out - distance);
      ++out;
    }
    return;
  }
  if (distance == 1) {
    const uint8_t byte = out[-1];
    const uint8_t pattern[4] = {byte, byte, byte, byte};
    while (end - out >= 4) {
      std::memcpy(out, pattern, 4);
      out += 4;
    }
    while (out < end) *out++ = byte;
    return;
  }
  if (distance == 2) {
    const uint8_t pattern[4] = {out[-2], out[-1], out[-2], out[-1]};
    while (end - out >= 4) {
      std::memcpy(out, pattern, 4);
      out += 4;
    }
    if (end - out >= 2) {
      std::memcpy(out, pattern, 2);
      out += 2;
    }
    if (out < end) *out = pattern[0];
    return;
  }
  // Distance 3: each 4-byte store advances by 3; its fourth byte lies inside
  // the match and is overwritten by the next store (or by the tail).
  const uint8_t pattern[4] = {out[-3], out[-2], out[-1], 0};
  while (end - out > 3) {
    std::memcpy(out, pattern, 4);
    out += 3;
  }
  std::memcpy(out, pattern, static_cast<size_t>(end - out));
}

}  // namespace

int decompressStreamBitSerial(std::span<uint8_t> destination, std::span<const uint8_t> source, size_t* written) {
  uint8_t* const outStart = destination.data();
  uint8_t* const outEnd = outStart + destination.size();
  uint8_t* out = outStart;
  const uint8_t* in = source.data();
  const uint8_t* inEnd = in + source.size();

  // Near the end of the input the rest is decoded from a zero-padded copy,
  // so that a token never reads past the stream; a token that went beyond
  // the real end is found after it and fails the stream.
  uint8_t tail[2 * kMaxTokenInput] = {};
  bool inTail = false;

  uint32_t flags = 0;
  uint32_t bitsLeft = 0;  // countdown of the current flag word's unread bits
  int result = 0;

  auto takeBit = [&]() -> uint32_t {
    if (bitsLeft == 0) {
      flags = loadLe32(in);
      in += 4;
      bitsLeft = 32;
    }
    --bitsLeft;
    return (flags >> bitsLeft) & 1u;
  };
  auto takeBits = [&](int count) -> uint32_t {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 1) | takeBit();
    return value;
  };
  auto takeByte = [&]() -> uint32_t { return *in++; };

  for (;;) {
    if (!inTail && inEnd - in < kMaxTokenInput) {
      const size_t rest = static_cast<size_t>(inEnd - in);
      if (rest > 0) std::memcpy(tail, in, rest);
      in = tail;
      inEnd = tail + rest;
      inTail = true;
    }

    if (takeBit()) {  // literal
      const uint8_t byte = static_cast<uint8_t>(takeByte());
      if (in > inEnd || out == outEnd) break;
      *out++ = byte;
      continue;
    }

    size_t distance;
    size_t length;
    if (takeBit()) {  // short match, or the end marker
      const uint32_t wide = takeBit();
      const uint32_t low = takeByte();
      const uint32_t value = wide ? 256 + low * 8 + takeBits(3) : low;
      if (in > inEnd) break;
      if (value == kEndMarkerValue) {
        result = 1;
        break;
      }
      distance = value + 1;
      if (distance > static_cast<size_t>(out - outStart) || outEnd - out < 2) break;
      out[0] = *(out - distance);
      out[1] = *(out + 1 - distance);
      out += 2;
      continue;
    }

    // Long match: the offset code, then the length code.
    uint32_t value;
    if (takeBit()) {
      const uint32_t high = takeByte();
      value = high * 2 + takeBit();
    } else if (takeBit()) {
      const uint32_t high = takeByte();
      value = (256 + high) * 2 + takeBit();
    } else if (takeBit()) {
      const uint32_t high = takeByte();
      value = (256 + high) * 4 + takeBits(2);
    } else if (takeBit()) {
      const uint32_t high = takeByte();
      value = (256 + high) * 8 + takeBits(3);
    } else {
      const uint32_t high = takeByte();
      value = (256 + high) * 16 + takeBits(4);
    }
    if (takeBit()) {
      length = 3;
    } else if (takeBit()) {
      length = 4;
    } else if (takeBit()) {
      length = 5 + takeBit();
    } else if (takeBit()) {
      length = 7 + takeBits(2);
    } else if (takeBit()) {
      length = 11 + takeBits(4);
    } else {
      length = 27 + takeByte();
    }
    distance = value + 1;
    if (in > inEnd || distance > static_cast<size_t>(out - outStart) || length > static_cast<size_t>(outEnd - out)) {
      break;
    }
    copyMatch(out, distance, length);
    out += length;
  }

  if (written != nullptr) *written = static_cast<size_t>(out - outStart);
  return result;
}
