// The stream decoder. The token grammar, the bit order and the worked
// example streams are in docs/package-format.md; in short: 32-bit
// little-endian flag words give control bits from bit 31 down, fetched only
// when a bit is wanted and none is left; literal, offset and length bytes
// stand between them in the order the tokens take them.
//
// What keeps the loop fast on this bit-serial format:
// - a run of literals is the run of one bits that leads the current word's
//   unread bits: counted at once, its bytes copied at once;
// - a match's bits up to its next byte are read together, and its offset
//   and length codes looked up in small tables, from a 64-bit view of the
//   current word followed by the four bytes where the next word would
//   stand; that word is taken only when the bits used reach into it, so
//   every word is fetched exactly where the lazy rule puts it;
// - matches are copied 8 or 16 bytes at a time where the output has room
//   past the match (the bytes past it are overwritten by the tokens after);
// - the input needs no check inside a token: near its end the rest of the
//   stream is decoded from a zero-padded copy, and a token that went past
//   the real end is refused after it.
#include "package/decompressor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "package/package_format.h"
#include "package/token_decoder.h"

namespace {

// One step of the loop (a flag word, a run of literals copied 32 bytes at
// once, and the match after it: a byte, a flag word, a byte, and the four
// bytes a look at the next bits reads) reads less than this much from where
// it starts. While at least this much of the stream is left it is read in
// place, after that from the tail copy.
constexpr size_t kInputMargin = 64;

// Room past a match that its 8- and 16-byte moves may overwrite.
constexpr size_t kCopySlack = 15;

// Offset code of a long match: its prefix, read from the four bits after
// "0 0", gives the prefix length, the number of extra bits x after the byte
// b, and the base that b is added to: v = ((base + b) << extraBits) | x.
struct OffsetCode {
  uint8_t prefixBits;
  uint8_t extraBits;
  uint16_t base;
};
constexpr OffsetCode offsetCodeOf(uint32_t fourBits) {
  if (fourBits & 8) return {1, 1, 0};    // 1
  if (fourBits & 4) return {2, 1, 256};  // 0 1
  if (fourBits & 2) return {3, 2, 256};  // 0 0 1
  if (fourBits & 1) return {4, 3, 256};  // 0 0 0 1
  return {4, 4, 256};                    // 0 0 0 0
}

// Length code of a long match, read from the next nine bits: the code's
// length in bits and the match length; length 0 marks the code "0 0 0 0 0",
// whose length is 27 + the byte after it.
struct LengthCode {
  uint8_t bits;
  uint16_t length;
};
constexpr LengthCode lengthCodeOf(uint32_t nineBits) {
  if (nineBits & 0x100) return {1, 3};                                                   // 1
  if (nineBits & 0x080) return {2, 4};                                                   // 0 1
  if (nineBits & 0x040) return {4, static_cast<uint16_t>(5 + ((nineBits >> 5) & 1))};   // 0 0 1 x
  if (nineBits & 0x020) return {6, static_cast<uint16_t>(7 + ((nineBits >> 3) & 3))};   // 0 0 0 1 xx
  if (nineBits & 0x010) return {9, static_cast<uint16_t>(11 + (nineBits & 15))};        // 0 0 0 0 1 xxxx
  return {5, 0};                                                                         // 0 0 0 0 0, byte
}

template <typename Code, size_t kSize>
constexpr std::array<Code, kSize> tableOf(Code (*codeOf)(uint32_t)) {
  std::array<Code, kSize> table{};
  for (uint32_t bits = 0; bits < kSize; ++bits) table[bits] = codeOf(bits);
  return table;
}
constexpr auto kOffsetCodes = tableOf<OffsetCode, 16>(offsetCodeOf);
constexpr auto kLengthCodes = tableOf<LengthCode, 512>(lengthCodeOf);

// The flag bits: `in` is the next unread stream byte; the low `bitsLeft`
// bits of `flags` are the current word's unread bits.
struct BitReader {
  const uint8_t* in;
  uint32_t flags;
  uint32_t bitsLeft;
};

// The bits ahead, from bit 63 down: the current word's unread bits, then the
// four bytes at `in` as the word that a fetch would take next, which is
// where it stands as long as no byte is taken first.
inline uint64_t peekBits(const BitReader& reader) {
  return ((uint64_t{reader.flags} << 32) | loadLe32(reader.in)) << (32 - reader.bitsLeft);
}

// Takes `count` of the bits that peekBits showed; reaching past the current
// word fetches the next one.
inline void skipBits(BitReader& reader, uint32_t count) {
  if (count <= reader.bitsLeft) {
    reader.bitsLeft -= count;
    return;
  }
  reader.flags = loadLe32(reader.in);
  reader.in += 4;
  reader.bitsLeft += 32 - count;
}

// Block moves forward from `from` to `out` until `end` is covered; the last
// one may run up to kWidth - 1 bytes past it.
template <size_t kWidth>
inline void copyInBlocks(uint8_t* out, const uint8_t* from, const uint8_t* end) {
  do {
    std::memcpy(out, from, kWidth);
    out += kWidth;
    from += kWidth;
  } while (out < end);
}

// Appends `length` bytes copied from `distance` behind `out`, with the result
// of the forward byte-by-byte copy: an overlapping match repeats what it has
// just written. The caller has checked that the source lies in the output
// and that the match fits before outEnd. With kCopySlack bytes of room past
// the match, whole 16- or 8-byte moves may run past its end; each reads only
// bytes already written (distance >= 16, >= 8), and a distance under 8
// repeats an 8-byte pattern of the match's first bytes, advanced by a whole
// number of periods. Without that room: one byte after the other.
inline void copyMatch(uint8_t* out, const uint8_t* outEnd, size_t distance, size_t length) {
  uint8_t* const end = out + length;
  const uint8_t* from = out - distance;
  if (static_cast<size_t>(outEnd - end) >= kCopySlack) {
    if (distance >= 16) {
      copyInBlocks<16>(out, from, end);
      return;
    }
    if (distance >= 8) {
      copyInBlocks<8>(out, from, end);
      return;
    }
    // The first 8 bytes of the match; a store of them followed by an advance
    // of `step` (the whole periods in 8 bytes) keeps the pattern in phase.
    constexpr uint8_t kStep[8] = {0, 8, 8, 6, 8, 5, 6, 7};
    uint8_t pattern[8];
    for (size_t i = 0; i < 8; ++i) pattern[i] = i < distance ? from[i] : pattern[i - distance];
    const size_t step = kStep[distance];
    do {
      std::memcpy(out, pattern, 8);
      out += step;
    } while (out < end);
    return;
  }
  while (out < end) {
    *out = *(out - distance);
    ++out;
  }
}

}  // namespace

TokenStop decodeTokens(TokenCursor& cursor, std::span<const uint8_t> stream, TokenOutput& output) {
  BitReader bits{stream.data() + cursor.position, cursor.flags, cursor.bitsLeft};
  const uint8_t* inEnd = stream.data() + stream.size();
  uint8_t* out = output.next;
  uint8_t* const outEnd = output.end;

  // The last bytes of the stream, zero-padded: reads past the real end find
  // zeros there, and the token that took them is refused.
  uint8_t tail[2 * kInputMargin];
  size_t tailAt = 0;  // the stream position of tail[0]
  bool inTail = false;

  TokenStop stop;
  for (;;) {
    if (!inTail && static_cast<size_t>(inEnd - bits.in) < kInputMargin) {
      const size_t rest = static_cast<size_t>(inEnd - bits.in);
      std::memset(tail, 0, sizeof tail);
      if (rest > 0) std::memcpy(tail, bits.in, rest);
      tailAt = static_cast<size_t>(bits.in - stream.data());
      bits.in = tail;
      inEnd = tail + rest;
      inTail = true;
    }
    if (reinterpret_cast<uintptr_t>(out) >= output.pauseAt) {
      stop = TokenStop::Paused;
      break;
    }
    if (bits.bitsLeft == 0) {
      bits.flags = loadLe32(bits.in);
      bits.in += 4;
      bits.bitsLeft = 32;
    }

    // Literals: the one bits leading the current word's unread bits. Each
    // takes one byte; the word's last bit being a literal, the next word
    // follows that literal's byte, so a run never reaches past the word.
    // A run that leaves bits in the word ends at a 0 bit: the match that
    // follows is decoded in the same step.
    const uint32_t run = static_cast<uint32_t>(std::countl_one(bits.flags << (32 - bits.bitsLeft)));
    if (run != 0) {
      bits.bitsLeft -= run;
      const size_t inputRoom = bits.in <= inEnd ? static_cast<size_t>(inEnd - bits.in) : 0;
      const size_t outputRoom = static_cast<size_t>(outEnd - out);
      if (run <= inputRoom && run <= outputRoom) {
        if (outputRoom >= 32) {
          std::memcpy(out, bits.in, 32);
        } else {
          std::memcpy(out, bits.in, run);
        }
        out += run;
        bits.in += run;
        if (bits.bitsLeft == 0) continue;
      } else {
        // The literals that lie inside both buffers are written, then the
        // first one that does not is refused.
        const size_t usable = std::min<size_t>({run, inputRoom, outputRoom});
        if (usable > 0) std::memcpy(out, bits.in, usable);
        out += usable;
        stop = TokenStop::Malformed;
        break;
      }
    }

    // A match, its next bit being 0. Its bits up to the first byte: "0 1 f"
    // for a short match, "0 0" and the offset prefix for a long one.
    uint64_t view = peekBits(bits);
    if (view & (uint64_t{1} << 62)) {
      const bool wide = (view >> 61) & 1;
      skipBits(bits, 3);
      uint32_t value = *bits.in++;
      if (wide) {
        value = 256 + value * 8 + static_cast<uint32_t>(peekBits(bits) >> 61);
        skipBits(bits, 3);
      }
      if (bits.in > inEnd) {
        stop = TokenStop::Malformed;
        break;
      }
      if (value == kEndMarkerValue) {
        stop = TokenStop::EndMarker;
        break;
      }
      const size_t distance = value + 1;
      if (distance > static_cast<size_t>(out - output.historyStart) || outEnd - out < 2) {
        stop = TokenStop::Malformed;
        break;
      }
      out[0] = *(out - distance);
      out[1] = *(out + 1 - distance);
      out += 2;
      continue;
    }

    // Long match: the offset prefix, byte b, the offset's extra bits x and
    // the length code, then for the longest lengths one more byte.
    const OffsetCode offset = kOffsetCodes[(view >> 58) & 15];
    skipBits(bits, 2 + offset.prefixBits);
    const uint32_t high = *bits.in++;
    view = peekBits(bits);
    const uint32_t low = static_cast<uint32_t>(view >> (64 - offset.extraBits));
    const LengthCode lengthCode = kLengthCodes[(view << offset.extraBits) >> (64 - 9)];
    skipBits(bits, offset.extraBits + lengthCode.bits);
    const size_t length = lengthCode.length != 0 ? lengthCode.length : 27 + size_t{*bits.in++};
    const size_t distance = (((offset.base + high) << offset.extraBits) | low) + 1;
    if (bits.in > inEnd || distance > static_cast<size_t>(out - output.historyStart) ||
        length > static_cast<size_t>(outEnd - out)) {
      stop = TokenStop::Malformed;
      break;
    }
    copyMatch(out, outEnd, distance, length);
    out += length;
  }

  cursor.position = inTail ? tailAt + static_cast<size_t>(bits.in - tail) : static_cast<size_t>(bits.in - stream.data());
  cursor.flags = bits.flags;
  cursor.bitsLeft = bits.bitsLeft;
  output.next = out;
  return stop;
}

int decompressStream(std::span<uint8_t> destination, std::span<const uint8_t> source, size_t* written) {
  TokenCursor cursor;
  TokenOutput output{destination.data(), destination.data(), destination.data() + destination.size(), kNeverPause};
  const TokenStop stop = decodeTokens(cursor, source, output);
  if (written != nullptr) *written = static_cast<size_t>(output.next - destination.data());
  return stop == TokenStop::EndMarker ? 1 : 0;
}
