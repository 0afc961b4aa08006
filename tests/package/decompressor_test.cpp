// The stream decoder: the worked example streams, the overlapping-copy fast
// paths against a byte-wise copy, and malformed streams that must fail
// without touching memory outside the two buffers (ASan watches).
#include <gtest/gtest.h>

#include <random>

#include "package/decompressor.h"
#include "package/compressor.h"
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

TEST(DecompressStream, BytesAfterTheEndMarkerAreNeverRead) {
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

TEST(DecompressStream, MatchCopiesEqualTheForwardBytewiseCopyUpToTheEndOfTheDestination) {
  // Every distance class of the fast paths (1, 2, 3, 4 and more) over every
  // long-match length; the destination ends with the match, so a store past
  // the match would leave the heap block.
  const std::vector<size_t> distances = {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 100, 511, 512, 2048, 8192};
  for (const size_t distance : distances) {
    const std::vector<uint8_t> history = randomBytes(distance + 5, static_cast<uint32_t>(distance));
    for (size_t length = kMinLongLength; length <= kMaxLongLength; ++length) {
      TokenWriter writer;
      for (const uint8_t byte : history) writeLiteral(writer, byte);
      writeLongMatch(writer, static_cast<uint32_t>(distance), static_cast<uint32_t>(length));
      const std::vector<uint8_t> expected = copyBytewise(history, distance, length);
      const auto output = decodeExact(finishStream(writer), expected.size());
      ASSERT_TRUE(output.has_value()) << "distance " << distance << " length " << length;
      ASSERT_EQ(*output, expected) << "distance " << distance << " length " << length;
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

}  // namespace
