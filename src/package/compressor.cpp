#include "package/compressor.h"

#include <algorithm>
#include <cassert>

namespace {

template <typename Parse>
std::vector<Token> parseWhole(std::span<const uint8_t> input, Parse parse) {
  std::vector<Token> tokens;
  for (size_t segment = 0; segment < countSegments(input.size()); ++segment) {
    const size_t begin = segment * kSegmentSize;
    const std::vector<Token> part = parse(input, begin, std::min(input.size(), begin + kSegmentSize));
    tokens.insert(tokens.end(), part.begin(), part.end());
  }
  return tokens;
}

}  // namespace

size_t countSegments(size_t inputSize) { return inputSize == 0 ? 1 : (inputSize - 1) / kSegmentSize + 1; }

std::vector<Token> parseGreedyLazy(std::span<const uint8_t> input) {
  return parseWhole(input, [](auto whole, size_t begin, size_t end) { return parseGreedyLazy(whole, begin, end); });
}

std::vector<Token> parseOptimal(std::span<const uint8_t> input) {
  return parseWhole(input, [](auto whole, size_t begin, size_t end) { return parseOptimal(whole, begin, end); });
}

SegmentParse parseSegment(std::span<const uint8_t> input, size_t segment, CompressionLevel level) {
  const size_t begin = std::min(input.size(), segment * kSegmentSize);
  const size_t end = std::min(input.size(), begin + kSegmentSize);
  SegmentParse parse;
  if (level == CompressionLevel::Default) {
    parse.tokens = parseGreedyLazy(input, begin, end);
  } else {
    parse.tokens = parseOptimal(input, begin, end);
    parse.defaultSize = measureTokens(parseGreedyLazy(input, begin, end));
  }
  parse.size = measureTokens(parse.tokens);
  return parse;
}

StreamAssembly startStreamAssembly(std::span<const uint8_t> input, CompressionLevel level, uint64_t limit) {
  StreamAssembly assembly;
  assembly.input = input;
  assembly.level = level;
  assembly.limit = limit;
  // With a limit, room for the limit and the one segment that may cross it,
  // so the stream never moves while it grows (and never holds more than
  // that); a stream is at most 9/8 of its input and a few bytes.
  const uint64_t largest = input.size() + input.size() / 8 + 64;
  const uint64_t room = limit == kNoStreamLimit ? input.size() / 2 + 16
                                                : std::min(largest, limit + kSegmentSize + kSegmentSize / 8 + 64);
  assembly.writer.bytes.reserve(static_cast<size_t>(room));
  return assembly;
}

void addSegment(StreamAssembly& assembly, const SegmentParse& parse) {
  addStreamSize(assembly.size, parse.size);
  addStreamSize(assembly.defaultSize, parse.defaultSize);
  if (assembly.overLimit) return;
  assembly.written = writeTokens(assembly.writer, assembly.input, assembly.written, parse.tokens);
  if (assembly.writer.bytes.size() >= assembly.limit) {
    assembly.overLimit = true;
    assembly.writer = TokenWriter{};
  }
}

std::vector<uint8_t> finishStreamAssembly(StreamAssembly& assembly) {
  const uint64_t bytes = streamBytes(assembly.size);
  if (assembly.level == CompressionLevel::Best && streamBytes(assembly.defaultSize) < bytes) {
    // The optimal parse is the shortest in bits; the padding of the last
    // flag word (up to 31 bits) can still make it up to 3 bytes longer than
    // the default parse, whose stream is then written instead.
    return compressStream(assembly.input, CompressionLevel::Default, assembly.limit);
  }
  if (bytes >= assembly.limit) return {};
  assert(!assembly.overLimit && assembly.written == assembly.input.size());
  std::vector<uint8_t> stream = finishStream(assembly.writer);
  assert(stream.size() == bytes);
  return stream;
}

std::vector<uint8_t> compressStream(std::span<const uint8_t> input, CompressionLevel level, uint64_t limit) {
  StreamAssembly assembly = startStreamAssembly(input, level, limit);
  for (size_t segment = 0; segment < countSegments(input.size()); ++segment) {
    addSegment(assembly, parseSegment(input, segment, level));
  }
  return finishStreamAssembly(assembly);
}
