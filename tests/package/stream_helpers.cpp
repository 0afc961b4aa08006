/*
 * Builds the inputs that the package tests feed to the decoder and the packer: streams written as
 * hex text, a decode into heap blocks sized exactly as asked, random token streams written through
 * TokenWriter together with the bytes they must decode to, damaged copies of streams, and four
 * kinds of corpus. Each generator seeds its own std::mt19937, so a given size and seed always give
 * the same bytes, and no state is shared between calls. randomTokenStream keeps its expected
 * output in step with each token it writes, which lets tests compare a decode with it byte for
 * byte.
 */
#include "stream_helpers.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>

#include "package/decompressor.h"
#include "package/token_stream.h"

// Reads two hex digits per byte with std::stoul in base 16 and skips any space or comma between
// pairs, so "00 00 00 7C FF" gives five bytes. A character that starts no hex number makes stoul
// throw.
std::vector<uint8_t> hexBytes(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t at = 0; at < hex.size();) {
    if (hex[at] == ' ' || hex[at] == ',') {
      ++at;
      continue;
    }
    bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(at, 2), nullptr, 16)));
    at += 2;
  }
  return bytes;
}

std::optional<std::vector<uint8_t>> decodeExact(const std::vector<uint8_t>& stream, size_t capacity) {
  // Both blocks are exactly as large as asked, so that ASan reports a read
  // past the stream or a store past the destination, even by one byte.
  std::unique_ptr<uint8_t[]> source(new uint8_t[stream.size()]);
  // The memcpy is skipped for an empty stream, whose data() may be null. new uint8_t[0] still
  // returns a distinct pointer, so both spans stay well formed.
  if (!stream.empty()) std::memcpy(source.get(), stream.data(), stream.size());
  std::unique_ptr<uint8_t[]> destination(new uint8_t[capacity]);
  size_t written = 0;
  // Only a result of 1 counts as success. Any other result gives nullopt, and so does a written
  // count larger than the block, which is refused below rather than read past the destination.
  if (decompressStream(std::span<uint8_t>(destination.get(), capacity),
                       std::span<const uint8_t>(source.get(), stream.size()), &written) != 1) {
    return std::nullopt;
  }
  if (written > capacity) return std::nullopt;
  return std::vector<uint8_t>(destination.get(), destination.get() + written);
}

// Writes one token at a time and appends what it decodes to, stopping once the output reaches
// size. The last token can therefore overshoot size by up to one literal run or one match length.
std::vector<uint8_t> randomTokenStream(size_t size, uint32_t seed, std::vector<uint8_t>* output) {
  std::mt19937 random(seed);
  auto pick = [&](uint32_t low, uint32_t high) { return low + static_cast<uint32_t>(random() % (high - low + 1)); };
  // Distance classes: the copy's special cases (1, 2, 3, under 8, under 16)
  // and each offset code's range.
  static const uint32_t kDistanceRanges[][2] = {{1, 1},      {2, 2},       {3, 3},       {4, 7},      {8, 15},
                                               {16, 511},   {512, 1024},  {1025, 2048}, {2049, 4096}, {4097, 8192}};
  TokenWriter writer;
  std::vector<uint8_t>& bytes = *output;
  bytes.clear();
  while (bytes.size() < size) {
    const uint32_t kind = random() % 10;
    // The first token is always a literal run, because a match needs earlier output; after that, 3
    // kinds in 10 are runs. Run bytes are mostly 'a' to 'd', with one in eight random, so later
    // matches find repeats.
    if (bytes.empty() || kind < 3) {
      for (uint32_t run = pick(1, 40); run > 0; --run) {
        const auto byte = static_cast<uint8_t>(random() % 8 == 0 ? random() : 'a' + random() % 4);
        writeLiteral(writer, byte);
        bytes.push_back(byte);
      }
      continue;
    }
    const auto& range = kDistanceRanges[random() % std::size(kDistanceRanges)];
    const auto written = static_cast<uint32_t>(bytes.size());
    // A distance class whose low end is past the output so far is dropped and a new token drawn.
    // This keeps every distance within the bytes already written.
    if (range[0] > written) continue;
    uint32_t length;
    uint32_t distance;
    // Kinds 3 and 4 write a short match when the class can reach kMaxShortDistance, with the
    // distance capped by the class, the output and that maximum. All other matches are long: a
    // quarter of them up to kMaxLongLength, the rest up to 12 bytes.
    if (kind < 5 && range[0] <= kMaxShortDistance) {
      length = kShortMatchLength;
      distance = pick(range[0], std::min({range[1], written, kMaxShortDistance}));
      writeShortMatch(writer, distance);
    } else {
      length = random() % 4 == 0 ? pick(kMinLongLength, kMaxLongLength) : pick(kMinLongLength, 12);
      distance = pick(range[0], std::min(range[1], written));
      writeLongMatch(writer, distance, length);
    }
    // Copies byte by byte from distance back, so a match longer than its distance repeats its own
    // new output: after "a", distance 1 and length 5 give "aaaaa".
    for (uint32_t i = 0; i < length; ++i) bytes.push_back(bytes[bytes.size() - distance]);
  }
  return finishStream(writer);
}

// Chooses one of four damages with equal chance: 1 to 3 single-bit flips at random positions, a
// cut at `at`, one random byte inserted at `at`, or the byte at `at` removed. An empty stream
// comes back unchanged, which also keeps the modulo by its size from dividing by zero.
std::vector<uint8_t> damagedStream(const std::vector<uint8_t>& stream, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> damaged = stream;
  if (damaged.empty()) return damaged;
  const size_t at = random() % damaged.size();
  switch (random() % 4) {
    case 0:
      for (int flips = 1 + static_cast<int>(random() % 3); flips > 0; --flips) {
        damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
      }
      break;
    case 1:
      damaged.resize(at);
      break;
    case 2:
      damaged.insert(damaged.begin() + static_cast<ptrdiff_t>(at), static_cast<uint8_t>(random()));
      break;
    default:
      damaged.erase(damaged.begin() + static_cast<ptrdiff_t>(at));
      break;
  }
  return damaged;
}

std::vector<uint8_t> randomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

// Joins random words, each followed by a newline or a comma one time in sixteen each, and a space
// otherwise. The result is then cut to exactly size, so the last word may be split.
std::vector<uint8_t> textLike(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"the",    "update", "game",  "file",   "folder", "install", "data",
                                       "player", "level",  "save",  "sound",  "image",  "window",  "version",
                                       "patch",  "disc",   "setup", "config", "title",  "of",      "and",
                                       "to",     "a",      "is",    "with",   "for",    "new",     "old"};
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes;
  bytes.reserve(size + 16);
  while (bytes.size() < size) {
    const char* word = kWords[random() % (sizeof kWords / sizeof kWords[0])];
    bytes.insert(bytes.end(), word, word + std::strlen(word));
    const uint32_t pick = random() % 16;
    bytes.push_back(pick == 0 ? '\n' : pick == 1 ? ',' : ' ');
  }
  bytes.resize(size);
  return bytes;
}

// Runs of 1 to 600 copies of one value from 0 to 3, with the last run cut so the total is exactly
// size.
std::vector<uint8_t> runsOf(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes;
  bytes.reserve(size);
  while (bytes.size() < size) {
    const size_t run = 1 + random() % 600;
    const uint8_t value = static_cast<uint8_t>(random() % 4);
    for (size_t i = 0; i < run && bytes.size() < size; ++i) bytes.push_back(value);
  }
  return bytes;
}

std::vector<uint8_t> structuredBinary(size_t size, uint32_t seed) {
  // Little-endian records with slowly changing fields, like tables in game
  // data or code: repeats at many distances, few long exact runs.
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes;
  bytes.reserve(size + 16);
  uint32_t counter = 0;
  // Each record is 16 bytes: four 32-bit fields, low byte first. The counter grows by 1 to 3 per
  // record, the address takes one of 64 values 16 apart, kind is one of 8, and the last field
  // never changes.
  while (bytes.size() < size) {
    counter += 1 + random() % 3;
    const auto address = static_cast<uint32_t>(0x00401000u + (random() % 64) * 16);
    const auto kind = static_cast<uint32_t>(random() % 8);
    const uint32_t fields[4] = {counter, address, kind, 0xFFFFFFFFu};
    for (const uint32_t field : fields) {
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(field >> shift));
    }
  }
  // Cuts the last record so the corpus is exactly size bytes long.
  bytes.resize(size);
  return bytes;
}
