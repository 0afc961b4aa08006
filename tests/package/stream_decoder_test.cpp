// The resumable decoder against the whole-buffer decode: the same bytes and
// the same verdict for every piece size, valid, damaged and random streams
// alike; the window kept across every refill of its buffer; and when Done
// and Failed are reported. Pieces and streams are heap blocks of exactly
// their size, so ASan sees any access past them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

#include "package/compressor.h"
#include "package/decompressor.h"
#include "package/stream_decoder.h"
#include "package/token_stream.h"
#include "stream_helpers.h"

namespace {

struct Decoded {
  bool complete;               // decoded to exactly the unpacked size
  std::vector<uint8_t> bytes;  // everything produced, up to the end or the refusal
  bool operator==(const Decoded&) const = default;
};

std::unique_ptr<uint8_t[]> heapCopy(const std::vector<uint8_t>& bytes) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), copy.get());
  return copy;
}

Decoded decodeWhole(const std::vector<uint8_t>& stream, size_t unpackedSize) {
  const auto source = heapCopy(stream);
  std::unique_ptr<uint8_t[]> destination(new uint8_t[unpackedSize]);
  size_t written = 0;
  const int result = decompressStream(std::span<uint8_t>(destination.get(), unpackedSize),
                                      std::span<const uint8_t>(source.get(), stream.size()), &written);
  return {result == 1 && written == unpackedSize, std::vector<uint8_t>(destination.get(), destination.get() + written)};
}

// Decodes in pieces whose sizes `nextPieceSize` gives, checking the calling
// contract on the way: More only with a full piece, and once the decoding
// has ended every further call repeats its result with no bytes.
Decoded decodeInPieces(const std::vector<uint8_t>& stream, size_t unpackedSize,
                       const std::function<size_t()>& nextPieceSize) {
  const auto source = heapCopy(stream);
  StreamDecoder decoder;
  EXPECT_EQ(beginStreamDecode(decoder, std::span<const uint8_t>(source.get(), stream.size()), unpackedSize), 1);
  Decoded decoded{false, {}};
  for (size_t calls = 0; calls <= 4 * unpackedSize + 100; ++calls) {
    const size_t size = nextPieceSize();
    std::unique_ptr<uint8_t[]> piece(new uint8_t[size]);
    size_t produced = size + 1;
    const ChunkResult result = decodeStreamChunk(decoder, std::span<uint8_t>(piece.get(), size), &produced);
    EXPECT_LE(produced, size);
    decoded.bytes.insert(decoded.bytes.end(), piece.get(), piece.get() + std::min(produced, size));
    if (result == ChunkResult::More) {
      EXPECT_EQ(produced, size);
      continue;
    }
    uint8_t spare[8];
    size_t again = 1;
    EXPECT_EQ(decodeStreamChunk(decoder, spare, &again), result);
    EXPECT_EQ(again, 0u);
    decoded.complete = result == ChunkResult::Done;
    return decoded;
  }
  ADD_FAILURE() << "the decoding never ended";
  return decoded;
}

Decoded decodeInPiecesOf(const std::vector<uint8_t>& stream, size_t unpackedSize, size_t pieceSize) {
  return decodeInPieces(stream, unpackedSize, [pieceSize] { return pieceSize; });
}

TEST(StreamDecoder, GivesTheWholeDecodesBytesAndVerdictAtEveryPieceSize) {
  // Valid streams of every token kind, each also with an unpacked size one
  // byte short and one byte over; damaged copies of them; random bytes. For
  // each, every piece size from 1 byte to past the whole output.
  struct Case {
    std::vector<uint8_t> stream;
    size_t unpackedSize;
  };
  std::vector<Case> cases;
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    std::vector<uint8_t> output;
    const std::vector<uint8_t> stream = randomTokenStream(600 * seed, seed, &output);
    for (const size_t size : {output.size(), output.size() - 1, output.size() + 1}) cases.push_back({stream, size});
    for (uint32_t damage = 0; damage < 12; ++damage) {
      cases.push_back({damagedStream(stream, seed * 100 + damage), output.size()});
    }
  }
  for (uint32_t seed = 0; seed < 12; ++seed) cases.push_back({randomBytes(seed * 7, seed), seed * 50});
  cases.push_back({hexBytes("00 00 00 7C FF"), 0});

  size_t complete = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& testCase = cases[i];
    const Decoded whole = decodeWhole(testCase.stream, testCase.unpackedSize);
    complete += whole.complete ? 1 : 0;
    for (size_t pieceSize = 1; pieceSize <= testCase.unpackedSize + 1; ++pieceSize) {
      ASSERT_EQ(decodeInPiecesOf(testCase.stream, testCase.unpackedSize, pieceSize), whole)
          << "case " << i << " piece size " << pieceSize;
    }
  }
  EXPECT_GE(complete, 4u);  // the intact streams at their own size
}

// A stream of `size` bytes after 8192 random literals, made of matches that
// reach back as far as the window allows (8192 long, 2303 short), a few
// near ones, and runs of literals each followed by the longest match (the
// most output that a run and a match give together), so every refill of
// the decoder's buffer is crossed by matches into the bytes before it.
std::vector<uint8_t> farMatchStream(size_t size, std::vector<uint8_t>* output) {
  std::vector<uint8_t>& bytes = *output;
  bytes = randomBytes(kMaxLongDistance, 11);
  TokenWriter writer;
  for (const uint8_t byte : bytes) writeLiteral(writer, byte);
  std::mt19937 random(12);
  while (bytes.size() < size) {
    uint32_t distance;
    uint32_t length;
    switch (random() % 5) {
      case 4:
        for (uint32_t run = 1 + random() % 31; run > 0; --run) {
          const auto byte = static_cast<uint8_t>(random());
          writeLiteral(writer, byte);
          bytes.push_back(byte);
        }
        distance = kMaxLongDistance;
        length = kMaxLongLength;
        writeLongMatch(writer, distance, length);
        break;
      case 0:
        distance = kMaxShortDistance;
        length = kShortMatchLength;
        writeShortMatch(writer, distance);
        break;
      case 1:
        distance = 1 + random() % 20;
        length = kMinLongLength + random() % 30;
        writeLongMatch(writer, distance, length);
        break;
      default:
        distance = kMaxLongDistance - random() % 3;
        length = kMinLongLength + random() % (kMaxLongLength - kMinLongLength + 1);
        writeLongMatch(writer, distance, length);
        break;
    }
    for (uint32_t i = 0; i < length; ++i) bytes.push_back(bytes[bytes.size() - distance]);
  }
  return finishStream(writer);
}

TEST(StreamDecoder, KeepsTheWindowAcrossEveryRefillOfItsBuffer) {
  std::vector<uint8_t> farOutput;
  const std::vector<uint8_t> farStream = farMatchStream(400000, &farOutput);
  const std::vector<uint8_t> structured = structuredBinary(300000, 5);
  const std::vector<uint8_t> structuredStream = compressStream(structured, CompressionLevel::Default);
  struct Case {
    const char* what;
    const std::vector<uint8_t>& stream;
    const std::vector<uint8_t>& output;
  };
  for (const Case& testCase : {Case{"far matches", farStream, farOutput}, Case{"encoded", structuredStream, structured}}) {
    SCOPED_TRACE(testCase.what);
    for (const size_t pieceSize : {size_t{1}, size_t{3}, kMaxStepOutput, kMaxStepOutput + 1, kStreamWindowSize - 1,
                                   kStreamWindowSize, kStreamDecodeRoom - 1, kStreamDecodeRoom,
                                   kStreamDecodeRoom + kStreamWindowSize + 1, size_t{1} << 20}) {
      const Decoded pieces = decodeInPiecesOf(testCase.stream, testCase.output.size(), pieceSize);
      ASSERT_TRUE(pieces.complete) << "piece size " << pieceSize;
      ASSERT_EQ(pieces.bytes, testCase.output) << "piece size " << pieceSize;
    }
    // Piece sizes that change from call to call, empty pieces among them.
    std::mt19937 random(7);
    const Decoded varied = decodeInPieces(testCase.stream, testCase.output.size(), [&random]() -> size_t {
      switch (random() % 4) {
        case 0: return random() % 3;
        case 1: return random() % 300;
        case 2: return random() % 9000;
        default: return random() % 100000;
      }
    });
    ASSERT_TRUE(varied.complete);
    ASSERT_EQ(varied.bytes, testCase.output);
  }
}

TEST(StreamDecoder, TheMostOutputOneStepGivesFitsWhereverTheBufferEnds) {
  // Runs of 31 literals each followed by a longest match: the most output
  // the decoder produces between two looks at its room. Led by 0 to 312
  // literals, such a pair starts at every offset before the end of the
  // decoder's buffer, in large pieces and in pieces that end just there.
  for (size_t lead = 0; lead < 313; ++lead) {
    TokenWriter writer;
    std::vector<uint8_t> expected = randomBytes(lead + 1, static_cast<uint32_t>(lead));
    for (const uint8_t byte : expected) writeLiteral(writer, byte);
    while (expected.size() < kStreamWindowSize + 2 * kStreamDecodeRoom) {
      for (int i = 0; i < 31; ++i) {
        const auto byte = static_cast<uint8_t>(expected.size() * 7);
        writeLiteral(writer, byte);
        expected.push_back(byte);
      }
      writeLongMatch(writer, 1, kMaxLongLength);
      expected.insert(expected.end(), kMaxLongLength, expected.back());
    }
    const std::vector<uint8_t> stream = finishStream(writer);
    for (const size_t pieceSize : {kStreamWindowSize + kStreamDecodeRoom - kMaxStepOutput, size_t{1} << 20}) {
      const Decoded pieces = decodeInPiecesOf(stream, expected.size(), pieceSize);
      ASSERT_TRUE(pieces.complete) << "lead " << lead << " piece size " << pieceSize;
      ASSERT_EQ(pieces.bytes, expected) << "lead " << lead << " piece size " << pieceSize;
    }
  }
}

TEST(StreamDecoder, ReportsTheEndWithTheLastBytes) {
  // The call whose piece takes the last byte reads the end marker too, so
  // it says Done; a piece that the end leaves part-empty says so as well.
  std::vector<uint8_t> output;
  const std::vector<uint8_t> stream = randomTokenStream(1000, 3, &output);
  const size_t size = output.size();
  struct Case {
    size_t pieceSize;
    std::vector<ChunkResult> results;
    std::vector<size_t> produced;
  };
  const std::vector<Case> cases = {
      {size, {ChunkResult::Done}, {size}},
      {size + 10, {ChunkResult::Done}, {size}},
      {size - 1, {ChunkResult::More, ChunkResult::Done}, {size - 1, 1}},
      {(size + 1) / 2, {ChunkResult::More, ChunkResult::Done}, {(size + 1) / 2, size - (size + 1) / 2}},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.pieceSize);
    StreamDecoder decoder;
    ASSERT_EQ(beginStreamDecode(decoder, stream, size), 1);
    std::vector<uint8_t> piece(testCase.pieceSize);
    for (size_t call = 0; call < testCase.results.size(); ++call) {
      size_t produced = 0;
      EXPECT_EQ(decodeStreamChunk(decoder, piece, &produced), testCase.results[call]) << "call " << call;
      EXPECT_EQ(produced, testCase.produced[call]) << "call " << call;
    }
  }

  // The empty stream fills nothing, not even an empty piece, and ends.
  StreamDecoder decoder;
  const std::vector<uint8_t> empty = hexBytes("00 00 00 7C FF");
  ASSERT_EQ(beginStreamDecode(decoder, empty, 0), 1);
  size_t produced = 1;
  EXPECT_EQ(decodeStreamChunk(decoder, std::span<uint8_t>(), &produced), ChunkResult::Done);
  EXPECT_EQ(produced, 0u);
}

}  // namespace
