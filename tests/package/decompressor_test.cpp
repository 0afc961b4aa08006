// The stream decoder: the worked example streams, the overlapping-copy fast
// paths against a byte-wise copy, malformed streams that must fail without
// touching memory outside the two buffers (ASan watches), and every kind of
// stream against the plain bit-serial decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "package/bit_serial_decoder.h"
#include "package/compressor.h"
#include "package/decompressor.h"
#include "package/token_stream.h"
#include "stream_helpers.h"

namespace {

struct ExampleStream {
  const char* stream;
  std::vector<uint8_t> output;
};

std::vector<ExampleStream> exampleStreams() {
  std::vector<uint8_t> ten(21, 0x41);
  std::vector<uint8_t> thirtyOne(31, 0x78);
  return {
      {"00 00 00 7C FF", {}},
      {"00 00 00 BE 41 FF", {0x41}},
      {"00 00 DF CC 41 42 00 FF", {0x41, 0x42, 0x41, 0x42, 0x41, 0x42, 0x41, 0x42}},
      {"24 49 92 A4 41 00 00 00 00 00 00 00 00 00 00 00 00 00 F8 FF", ten},
      {"00 00 1F 90 78 00 03 FF", thirtyOne},
  };
}

TEST(DecompressStream, WorkedExampleStreamsDecodeIntoExactlySizedBuffers) {
  for (const ExampleStream& example : exampleStreams()) {
    SCOPED_TRACE(example.stream);
    const auto output = decodeExact(hexBytes(example.stream), example.output.size());
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(*output, example.output);
  }
}

TEST(DecompressStream, WorkedExampleStreamsFailOneByteShortOfRoom) {
  for (const ExampleStream& example : exampleStreams()) {
    if (example.output.empty()) continue;
    SCOPED_TRACE(example.stream);
    EXPECT_FALSE(decodeExact(hexBytes(example.stream), example.output.size() - 1).has_value());
  }
}

TEST(DecompressStream, BytesAfterTheEndMarkerNeverChangeTheResult) {
  for (const ExampleStream& example : exampleStreams()) {
    SCOPED_TRACE(example.stream);
    for (const char* trailer : {"FF FF FF FF", "00 00 00 00 00 00 00", "7C"}) {
      std::vector<uint8_t> stream = hexBytes(example.stream);
      const std::vector<uint8_t> extra = hexBytes(trailer);
      stream.insert(stream.end(), extra.begin(), extra.end());
      const auto output = decodeExact(stream, example.output.size() + 64);
      ASSERT_TRUE(output.has_value());
      EXPECT_EQ(*output, example.output);
    }
  }
}

TEST(DecompressStream, EndMarkerClosingItsFlagWordNeedsNoFurtherWord) {
  // 26 literals and the six bits of the end marker fill one flag word
  // exactly; the stream ends with the marker's byte and holds no next word.
  TokenWriter writer;
  for (int i = 0; i < 26; ++i) writeLiteral(writer, static_cast<uint8_t>('a' + i));
  const std::vector<uint8_t> stream = finishStream(writer);
  ASSERT_EQ(stream.size(), 4u + 26u + 1u);
  EXPECT_EQ(stream.back(), 0xFF);
  const auto output = decodeExact(stream, 26);
  ASSERT_TRUE(output.has_value());
  EXPECT_EQ(output->size(), 26u);
  EXPECT_EQ((*output)[25], 'z');
}

TEST(DecompressStream, ShortMatchJustBelowTheEndMarkerCopiesFromDistance2303) {
  // f = 1, b = FF, x = 6: value 2302, distance 2303.
  std::vector<uint8_t> expected = randomBytes(2303, 7);
  TokenWriter writer;
  for (const uint8_t byte : expected) writeLiteral(writer, byte);
  writeBits(writer, 0b011, 3);
  writeByte(writer, 0xFF);
  writeBits(writer, 0b110, 3);
  const std::vector<uint8_t> stream = finishStream(writer);
  expected.push_back(expected[0]);
  expected.push_back(expected[1]);
  const auto output = decodeExact(stream, expected.size());
  ASSERT_TRUE(output.has_value());
  EXPECT_EQ(*output, expected);
}

// The reference: one byte after the other, forward.
std::vector<uint8_t> copyBytewise(std::vector<uint8_t> history, size_t distance, size_t length) {
  for (size_t i = 0; i < length; ++i) history.push_back(history[history.size() - distance]);
  return history;
}

TEST(DecompressStream, MatchCopiesEqualTheForwardBytewiseCopyWithAndWithoutRoomPastTheMatch) {
  // Every distance class of the copy (1, 2, 3, under 8, under 16, 16 and
  // more) over every long-match length. With no room past the match a store
  // past it would leave the heap block; with 15 bytes or more the wide moves
  // run past the match's end, and the bytes past it must not count.
  const std::vector<size_t> distances = {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 100, 511, 512, 2048, 8192};
  for (const size_t roomPast : {0, 14, 15, 64}) {
    for (const size_t distance : distances) {
      const std::vector<uint8_t> history = randomBytes(distance + 5, static_cast<uint32_t>(distance));
      for (size_t length = kMinLongLength; length <= kMaxLongLength; ++length) {
        TokenWriter writer;
        for (const uint8_t byte : history) writeLiteral(writer, byte);
        writeLongMatch(writer, static_cast<uint32_t>(distance), static_cast<uint32_t>(length));
        const std::vector<uint8_t> expected = copyBytewise(history, distance, length);
        const auto output = decodeExact(finishStream(writer), expected.size() + roomPast);
        ASSERT_TRUE(output.has_value()) << "distance " << distance << " length " << length << " room " << roomPast;
        ASSERT_EQ(*output, expected) << "distance " << distance << " length " << length << " room " << roomPast;
      }
    }
  }
}

TEST(DecompressStream, ShortMatchesCopyTheirTwoBytesForwardAtEveryDistanceClass) {
  for (const uint32_t distance : {1u, 2u, 3u, 255u, 256u, 257u, 1000u, 2303u}) {
    const std::vector<uint8_t> history = randomBytes(distance, distance);
    TokenWriter writer;
    for (const uint8_t byte : history) writeLiteral(writer, byte);
    writeShortMatch(writer, distance);
    writeShortMatch(writer, distance);
    const std::vector<uint8_t> expected = copyBytewise(copyBytewise(history, distance, 2), distance, 2);
    const auto output = decodeExact(finishStream(writer), expected.size());
    ASSERT_TRUE(output.has_value()) << distance;
    EXPECT_EQ(*output, expected) << distance;
  }
}

TEST(DecompressStream, MatchReachingBeforeTheOutputStartFails) {
  struct Case {
    const char* what;
    std::vector<uint8_t> literals;
    uint32_t distance;
    uint32_t length;
  };
  const std::vector<Case> cases = {
      {"short match with nothing written", {}, 1, 2},
      {"short match one beyond", {1, 2}, 3, 2},
      {"long match one beyond", {1, 2, 3}, 4, 3},
      {"long match at the window's edge", std::vector<uint8_t>(8191, 9), 8192, 20},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.what);
    TokenWriter writer;
    for (const uint8_t byte : testCase.literals) writeLiteral(writer, byte);
    if (testCase.length == 2) {
      writeShortMatch(writer, testCase.distance);
    } else {
      writeLongMatch(writer, testCase.distance, testCase.length);
    }
    EXPECT_FALSE(decodeExact(finishStream(writer), 10000).has_value());
  }
}

TEST(DecompressStream, MatchOverflowingTheDestinationFailsWithoutWritingPastIt) {
  TokenWriter writer;
  writeLiteral(writer, 'x');
  writeLongMatch(writer, 1, 282);
  const std::vector<uint8_t> stream = finishStream(writer);
  for (const size_t capacity : {size_t{0}, size_t{1}, size_t{2}, size_t{100}, size_t{282}}) {
    EXPECT_FALSE(decodeExact(stream, capacity).has_value()) << capacity;
  }
  EXPECT_TRUE(decodeExact(stream, 283).has_value());
}

TEST(DecompressStream, StreamCutAtAnyByteFails) {
  const std::vector<uint8_t> input = textLike(3000, 3);
  for (const CompressionLevel level : {CompressionLevel::Default, CompressionLevel::Best}) {
    const std::vector<uint8_t> stream = compressStream(input, level);
    for (size_t cut = 0; cut < stream.size(); ++cut) {
      const std::vector<uint8_t> prefix(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(cut));
      ASSERT_FALSE(decodeExact(prefix, input.size()).has_value()) << "cut at " << cut;
    }
    const auto whole = decodeExact(stream, input.size());
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(*whole, input);
  }
}

TEST(DecompressStream, StreamWithoutEndMarkerFails) {
  // 32 literals, then the input ends where the next flag word should be.
  std::vector<uint8_t> stream = hexBytes("FF FF FF FF");
  for (int i = 0; i < 32; ++i) stream.push_back(static_cast<uint8_t>(i));
  EXPECT_FALSE(decodeExact(stream, 1000).has_value());
  // Zero flag bits read as long matches that run out of input or history.
  EXPECT_FALSE(decodeExact(std::vector<uint8_t>(64, 0), 100000).has_value());
  EXPECT_FALSE(decodeExact({}, 100).has_value());
}

TEST(DecompressStream, RandomAndMutatedStreamsStayInsideTheirBuffers) {
  std::mt19937 random(99);
  const std::vector<uint8_t> input = structuredBinary(2000, 5);
  const std::vector<uint8_t> valid = compressStream(input, CompressionLevel::Default);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> stream;
    if (round % 2 == 0) {
      stream = randomBytes(random() % 200, static_cast<uint32_t>(round));
    } else {
      stream = valid;
      for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips) {
        stream[random() % stream.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
      }
    }
    decodeExact(stream, random() % 3000);  // any result; no access outside
  }
}

TEST(DecompressStream, DenseStreamStaysWithinTheDocumentedExpansionBound) {
  TokenWriter writer;
  writeLiteral(writer, 0);
  for (int i = 0; i < 4000; ++i) writeLongMatch(writer, 1, kMaxLongLength);
  const std::vector<uint8_t> stream = finishStream(writer);
  const size_t decodedSize = 1 + 4000 * size_t{kMaxLongLength};
  const auto output = decodeExact(stream, decodedSize);
  ASSERT_TRUE(output.has_value());
  EXPECT_LT(output->size(), stream.size() * kMaxDecodedPerStreamByte);
  EXPECT_GT(output->size(), stream.size() * (kMaxDecodedPerStreamByte - 2));
}

struct Outcome {
  int result;
  size_t written;
  std::vector<uint8_t> bytes;  // the first `written` bytes of the destination
  bool operator==(const Outcome&) const = default;
};

Outcome decodeWith(decltype(&decompressStream) decoder, const std::vector<uint8_t>& stream, size_t capacity) {
  std::unique_ptr<uint8_t[]> source(new uint8_t[stream.size()]);
  std::copy(stream.begin(), stream.end(), source.get());
  std::unique_ptr<uint8_t[]> destination(new uint8_t[capacity]);
  size_t written = 0;
  const int result = decoder(std::span<uint8_t>(destination.get(), capacity),
                             std::span<const uint8_t>(source.get(), stream.size()), &written);
  return {result, written, std::vector<uint8_t>(destination.get(), destination.get() + std::min(written, capacity))};
}

TEST(DecompressStream, DecodesEveryStreamExactlyAsTheBitSerialDecoder) {
  // Same result, same count written and same bytes, also for a stream that
  // is refused: the refusal falls on the same token and the bytes before it
  // are the same. Streams of every token kind, the encoder's own at both
  // levels, damaged copies of both, and random bytes; destinations exactly
  // the decoded size, too small, and larger.
  std::vector<std::vector<uint8_t>> streams;
  std::vector<size_t> sizes;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    std::vector<uint8_t> output;
    streams.push_back(randomTokenStream(500 + seed * 1500, seed, &output));
    sizes.push_back(output.size());
  }
  for (const auto& input : {textLike(20000, 1), structuredBinary(20000, 2), runsOf(20000, 3), randomBytes(3000, 4)}) {
    for (const CompressionLevel level : {CompressionLevel::Default, CompressionLevel::Best}) {
      streams.push_back(compressStream(input, level));
      sizes.push_back(input.size());
    }
  }
  const size_t intact = streams.size();
  for (size_t i = 0; i < intact * 20; ++i) {
    streams.push_back(damagedStream(streams[i % intact], static_cast<uint32_t>(i)));
    sizes.push_back(sizes[i % intact]);
  }
  for (uint32_t seed = 0; seed < 200; ++seed) {
    streams.push_back(randomBytes(seed % 100, seed));
    sizes.push_back(seed * 37 % 5000);
  }

  size_t accepted = 0;
  size_t refused = 0;
  for (size_t i = 0; i < streams.size(); ++i) {
    for (const size_t capacity : {sizes[i], sizes[i] / 2, sizes[i] + 300}) {
      const Outcome fast = decodeWith(decompressStream, streams[i], capacity);
      const Outcome reference = decodeWith(decompressStreamBitSerial, streams[i], capacity);
      ASSERT_EQ(fast, reference) << "stream " << i << " capacity " << capacity;
      (fast.result == 1 ? accepted : refused) += 1;
    }
  }
  // Both verdicts are well represented, so the comparison covers both.
  EXPECT_GT(accepted, streams.size() / 4);
  EXPECT_GT(refused, streams.size() / 2);
}

}  // namespace
