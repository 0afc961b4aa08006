// The stream encoder: the packer lays out the worked example streams byte
// for byte, both parsers round-trip every kind of input, and the best parse
// is the cheapest token sequence there is (checked against an exhaustive
// search on small inputs).
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

#include "package/compressor.h"
#include "package/decompressor.h"
#include "package/token_stream.h"
#include "stream_helpers.h"

namespace {

TEST(TokenWriter, LaysOutTheWorkedExampleStreamsByteForByte) {
  {
    TokenWriter writer;
    EXPECT_EQ(finishStream(writer), hexBytes("00 00 00 7C FF"));
  }
  {
    TokenWriter writer;
    writeLiteral(writer, 0x41);
    EXPECT_EQ(finishStream(writer), hexBytes("00 00 00 BE 41 FF"));
  }
  {
    TokenWriter writer;
    writeLiteral(writer, 0x41);
    writeLiteral(writer, 0x42);
    writeLongMatch(writer, 2, 6);
    EXPECT_EQ(finishStream(writer), hexBytes("00 00 DF CC 41 42 00 FF"));
  }
  {
    // The second flag word is reserved only when the end marker's second bit
    // no longer fits, after the ten short matches' bytes.
    TokenWriter writer;
    writeLiteral(writer, 0x41);
    for (int i = 0; i < 10; ++i) writeShortMatch(writer, 1);
    EXPECT_EQ(finishStream(writer), hexBytes("24 49 92 A4 41 00 00 00 00 00 00 00 00 00 00 00 00 00 F8 FF"));
  }
  {
    TokenWriter writer;
    writeLiteral(writer, 0x78);
    writeLongMatch(writer, 1, 30);
    EXPECT_EQ(finishStream(writer), hexBytes("00 00 1F 90 78 00 03 FF"));
  }
}

TEST(CompressStream, ReproducesTheExampleStreamsItsParsersChoose) {
  struct Case {
    std::vector<uint8_t> input;
    const char* stream;
  };
  const std::vector<Case> cases = {
      {{}, "00 00 00 7C FF"},
      {{0x41}, "00 00 00 BE 41 FF"},
      {{0x41, 0x42, 0x41, 0x42, 0x41, 0x42, 0x41, 0x42}, "00 00 DF CC 41 42 00 FF"},
      {std::vector<uint8_t>(31, 0x78), "00 00 1F 90 78 00 03 FF"},
  };
  for (const Case& testCase : cases) {
    for (const CompressionLevel level : {CompressionLevel::Default, CompressionLevel::Best}) {
      EXPECT_EQ(compressStream(testCase.input, level), hexBytes(testCase.stream)) << testCase.stream;
    }
  }
}

TEST(TokenWriter, EveryOffsetAndLengthCodeBoundaryRoundTrips) {
  // Distances at the edges of each offset class and lengths at the edges of
  // each length class, all in one stream over a random history.
  const std::vector<uint32_t> distances = {1, 2, 511, 512, 513, 1023, 1024, 1025, 2047, 2048, 2049,
                                           4095, 4096, 4097, 8191, 8192};
  const std::vector<uint32_t> lengths = {3, 4, 5, 6, 7, 10, 11, 26, 27, 28, 281, 282};
  std::vector<uint8_t> expected = randomBytes(8192, 11);
  TokenWriter writer;
  for (const uint8_t byte : expected) writeLiteral(writer, byte);
  for (const uint32_t distance : distances) {
    for (const uint32_t length : lengths) {
      writeLongMatch(writer, distance, length);
      for (uint32_t i = 0; i < length; ++i) expected.push_back(expected[expected.size() - distance]);
    }
  }
  const auto output = decodeExact(finishStream(writer), expected.size());
  ASSERT_TRUE(output.has_value());
  EXPECT_EQ(*output, expected);
}

// Checks every token against the grammar's limits and the history so far.
void expectValidTokens(const std::vector<Token>& tokens, size_t inputSize) {
  size_t at = 0;
  for (const Token token : tokens) {
    if (token.length == 1) {
      EXPECT_EQ(token.distance, 0);
    } else if (token.length == kShortMatchLength) {
      EXPECT_GE(token.distance, 1);
      EXPECT_LE(token.distance, kMaxShortDistance);
    } else {
      EXPECT_GE(token.length, kMinLongLength);
      EXPECT_LE(token.length, kMaxLongLength);
      EXPECT_GE(token.distance, 1);
      EXPECT_LE(token.distance, kMaxLongDistance);
    }
    EXPECT_LE(token.distance, at);
    at += token.length;
  }
  EXPECT_EQ(at, inputSize);
}

struct Corpus {
  const char* name;
  std::vector<uint8_t> bytes;
};

std::vector<Corpus> makeCorpora() {
  std::vector<uint8_t> mixed = textLike(1 << 20, 1);
  for (const auto& part : {randomBytes(1 << 19, 2), runsOf(1 << 20, 3), structuredBinary(1 << 20, 4)}) {
    mixed.insert(mixed.end(), part.begin(), part.end());
  }
  return {
      {"empty", {}},
      {"one byte", {0x5A}},
      {"two equal bytes", {7, 7}},
      {"three equal bytes", {7, 7, 7}},
      {"text", textLike(200000, 5)},
      {"random", randomBytes(100000, 6)},
      {"runs", runsOf(200000, 7)},
      {"binary", structuredBinary(200000, 8)},
      {"all zero", std::vector<uint8_t>(300000, 0)},
      {"large mixed", mixed},
  };
}

const std::vector<Corpus>& corpora() {
  static const std::vector<Corpus> all = makeCorpora();
  return all;
}

// The stream's size is also known from the tokens before it is written: the
// package writer decides with it whether to keep a stream, and Best which
// parse to write.
TEST(CompressStream, BothParsersEmitLegalTokensThatRoundTripEveryCorpus) {
  for (const Corpus& corpus : corpora()) {
    SCOPED_TRACE(corpus.name);
    uint64_t bits[2] = {};
    int which = 0;
    using WholeParse = std::vector<Token> (*)(std::span<const uint8_t>);
    for (const WholeParse parse : {WholeParse{parseGreedyLazy}, WholeParse{parseOptimal}}) {
      const std::vector<Token> tokens = parse(corpus.bytes);
      expectValidTokens(tokens, corpus.bytes.size());
      const std::vector<uint8_t> stream = writeTokenStream(corpus.bytes, tokens);
      EXPECT_EQ(streamBytes(measureTokens(tokens)), stream.size());
      const auto output = decodeExact(stream, corpus.bytes.size());
      ASSERT_TRUE(output.has_value());
      ASSERT_TRUE(*output == corpus.bytes);
      bits[which++] = tokenStreamCost(tokens);
    }
    EXPECT_LE(bits[1], bits[0]);
  }
}

TEST(CompressStream, BothLevelsRoundTripAndBestIsNeverLonger) {
  for (const Corpus& corpus : corpora()) {
    if (corpus.bytes.size() > 300000) continue;  // the parsers' own test covers the large one
    SCOPED_TRACE(corpus.name);
    const std::vector<uint8_t> fast = compressStream(corpus.bytes, CompressionLevel::Default);
    const std::vector<uint8_t> best = compressStream(corpus.bytes, CompressionLevel::Best);
    EXPECT_LE(best.size(), fast.size());
    for (const auto* stream : {&fast, &best}) {
      const auto output = decodeExact(*stream, corpus.bytes.size());
      ASSERT_TRUE(output.has_value());
      EXPECT_TRUE(*output == corpus.bytes);
    }
  }
}

// Flag bits that fill the last flag word exactly, and one more.
TEST(CompressStream, MeasuredSizesCountTheLastFlagWord) {
  for (const size_t literals : {26, 27, 58, 59}) {
    const std::vector<Token> tokens(literals, Token{1, 0});
    EXPECT_EQ(streamBytes(measureTokens(tokens)), writeTokenStream(std::vector<uint8_t>(literals), tokens).size())
        << literals;
  }
}

// pkgtool parses the segments of an entry on several threads in whatever
// order they finish; the stream must be the one compressStream writes.
TEST(CompressStream, SegmentsParsedInAnyOrderGiveTheSameStream) {
  std::vector<uint8_t> input = textLike(kSegmentSize + 1000, 41);
  const std::vector<uint8_t> binary = structuredBinary(kSegmentSize, 42);
  input.insert(input.end(), binary.begin(), binary.end());
  input.insert(input.end(), input.begin(), input.begin() + 5000);  // repeats right across a segment's start
  ASSERT_EQ(countSegments(input.size()), 3u);
  for (const CompressionLevel level : {CompressionLevel::Default, CompressionLevel::Best}) {
    std::vector<SegmentParse> parses(countSegments(input.size()));
    for (size_t segment = parses.size(); segment-- > 0;) parses[segment] = parseSegment(input, segment, level);
    StreamAssembly assembly = startStreamAssembly(input, level, kNoStreamLimit);
    for (const SegmentParse& parse : parses) addSegment(assembly, parse);
    const std::vector<uint8_t> stream = finishStreamAssembly(assembly);
    EXPECT_EQ(stream, compressStream(input, level));
    const auto output = decodeExact(stream, input.size());
    ASSERT_TRUE(output.has_value());
    EXPECT_TRUE(*output == input);
  }
}

// With a limit, a stream that would reach it is not returned at all; one
// below it is the same stream as without a limit.
TEST(CompressStream, ALimitRefusesStreamsThatReachIt) {
  for (const auto& input : {textLike(100000, 43), randomBytes(kSegmentSize + 5000, 44)}) {
    for (const CompressionLevel level : {CompressionLevel::Default, CompressionLevel::Best}) {
      const std::vector<uint8_t> whole = compressStream(input, level);
      EXPECT_EQ(compressStream(input, level, whole.size() + 1), whole);
      EXPECT_TRUE(compressStream(input, level, whole.size()).empty());
      EXPECT_TRUE(compressStream(input, level, 100).empty());
    }
  }
}

TEST(CompressStream, PairsJustBeyondTheShortMatchReachAreNotCodedAsShortMatches) {
  // A byte pair repeated at distance 2304 only: a short match there would
  // carry the end marker's value and cut the stream short.
  for (const size_t distance : {size_t{2302}, size_t{2303}, size_t{2304}, size_t{2305}}) {
    std::vector<uint8_t> input(distance + 2, 0);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>(i % 251);  // no pair repeats within 251
    for (size_t i = 251; i < input.size(); i += 251) input[i] ^= 0x80;                  // nor at multiples of 251
    input[0] = 0xFE;
    input[1] = 0xFD;
    input[distance] = 0xFE;
    input[distance + 1] = 0xFD;
    for (const CompressionLevel level : {CompressionLevel::Default, CompressionLevel::Best}) {
      const auto output = decodeExact(compressStream(input, level), input.size());
      ASSERT_TRUE(output.has_value()) << distance;
      EXPECT_EQ(*output, input) << distance;
    }
  }
}

TEST(CompressStream, CompressesTypicalDataWell) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    double mostRatio;
  };
  const std::vector<Case> cases = {
      {"text", textLike(200000, 21), 0.45},
      {"runs", runsOf(200000, 22), 0.05},
      {"binary", structuredBinary(200000, 23), 0.5},
      // Incompressible data grows by one flag bit per literal at most.
      {"random", randomBytes(100000, 24), 9.0 / 8.0 + 0.001},
  };
  for (const Case& testCase : cases) {
    for (const CompressionLevel level : {CompressionLevel::Default, CompressionLevel::Best}) {
      const double ratio =
          static_cast<double>(compressStream(testCase.bytes, level).size()) / static_cast<double>(testCase.bytes.size());
      EXPECT_LT(ratio, testCase.mostRatio) << testCase.name;
    }
  }
}

// The cheapest token sequence in bits, by exhaustive search: every distance
// and every length at every position.
uint64_t cheapestCostExhaustively(const std::vector<uint8_t>& input) {
  const size_t size = input.size();
  // nearest[at]: (length, distance) pairs, lengths growing: the nearest
  // distance that reaches each new longest match, from a scan of every
  // distance in order.
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> nearest(size);
  std::vector<uint32_t> longest(size, 1);
  std::vector<uint32_t> run(size + 1);
  for (size_t distance = 1; distance <= std::min<size_t>(size, kMaxLongDistance); ++distance) {
    // run[at] = bytes equal between at and at - distance, from at onwards.
    run[size] = 0;
    for (size_t at = size; at-- > distance;) {
      run[at] = input[at] == input[at - distance] ? run[at + 1] + 1 : 0;
      const uint32_t length = std::min<uint32_t>(run[at], kMaxLongLength);
      if (length > longest[at]) {
        longest[at] = length;
        nearest[at].push_back({length, static_cast<uint32_t>(distance)});
      }
    }
  }
  std::vector<uint64_t> cost(size + 1, std::numeric_limits<uint64_t>::max());
  cost[0] = 0;
  for (size_t at = 0; at < size; ++at) {
    cost[at + 1] = std::min(cost[at + 1], cost[at] + kLiteralCost);
    uint32_t length = 2;
    for (const auto& [reach, distance] : nearest[at]) {
      for (; length <= reach; ++length) {
        const Token token{static_cast<uint16_t>(length), static_cast<uint16_t>(distance)};
        if (length == 2 && distance > kMaxShortDistance) continue;
        cost[at + length] = std::min(cost[at + length], cost[at] + tokenCost(token));
      }
    }
  }
  return cost[size];
}

// Text of a few hundred distinct phrases, so that repeats fall at every
// distance class up to the window's end.
std::vector<uint8_t> phrases(size_t size, size_t vocabulary, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::vector<uint8_t>> words;
  for (size_t i = 0; i < vocabulary; ++i) words.push_back(randomBytes(3 + random() % 14, seed * 1000 + static_cast<uint32_t>(i)));
  std::vector<uint8_t> bytes;
  while (bytes.size() < size) {
    const auto& word = words[random() % words.size()];
    bytes.insert(bytes.end(), word.begin(), word.end());
    if (random() % 5 == 0) bytes.push_back(static_cast<uint8_t>(random()));
  }
  bytes.resize(size);
  return bytes;
}

TEST(CompressStream, BestParseCostsExactlyTheCheapestTokenSequence) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"two letters", {}},
      {"phrases near", phrases(3000, 40, 31)},
      {"phrases across the window", phrases(12000, 900, 32)},
      {"runs", runsOf(6000, 33)},
      {"binary", structuredBinary(9000, 34)},
      {"text", textLike(9000, 35)},
  };
  std::mt19937 random(30);
  for (int i = 0; i < 600; ++i) cases[0].bytes.push_back(static_cast<uint8_t>('a' + random() % 2));
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const std::vector<Token> tokens = parseOptimal(testCase.bytes);
    expectValidTokens(tokens, testCase.bytes.size());
    const uint64_t cheapest = cheapestCostExhaustively(testCase.bytes);
    EXPECT_EQ(tokenStreamCost(tokens), cheapest);
    EXPECT_LE(cheapest, tokenStreamCost(parseGreedyLazy(testCase.bytes)));
  }
}

}  // namespace
