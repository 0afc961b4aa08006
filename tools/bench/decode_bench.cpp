// The decoders' figures, per corpus part: the package stream decoder whole
// and in 64 KiB pieces, the plain bit-serial decoder that it replaced (the
// baseline), zlib's inflate and lz4's decoder on the same bytes, and memcpy.
// Every round times each of them once on the whole part, one after the
// other, so that a change in the machine's load touches all of them alike;
// the figures are the medians over the rounds, and the ratios to the
// baseline are the medians of each round's own ratio.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <lz4.h>
#include <lz4hc.h>
#include <zlib.h>

#include "bench.h"
#include "package/bit_serial_decoder.h"
#include "package/compressor.h"
#include "package/decompressor.h"
#include "package/stream_decoder.h"

namespace {

// Piece length for decodeInPieces; the last piece takes whatever is left, so a 100 KiB part
// decodes as 64 KiB and then 36 KiB.
constexpr size_t kPieceSize = 64 * 1024;

// One decoder under test. seconds gets one entry per round, in round order, so entry i of any two
// contenders comes from the same round, which ratioTo relies on.
struct Contender {
  const char* name;
  std::function<bool(std::vector<uint8_t>& output)> decode;  // fills output; false on failure
  std::vector<double> seconds;
};

// Packs at zlib level 9; on failure it returns an empty vector, the zlib contender then fails, and
// measurePart exits.
std::vector<uint8_t> zlibPacked(const std::vector<uint8_t>& bytes) {
  uLongf size = compressBound(bytes.size());
  std::vector<uint8_t> packed(size);
  if (compress2(packed.data(), &size, bytes.data(), bytes.size(), 9) != Z_OK) return {};
  packed.resize(size);
  return packed;
}

// Packs with LZ4 HC at its highest level; a result of zero or less leaves the vector empty.
std::vector<uint8_t> lz4Packed(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> packed(static_cast<size_t>(LZ4_compressBound(static_cast<int>(bytes.size()))));
  const int size = LZ4_compress_HC(reinterpret_cast<const char*>(bytes.data()), reinterpret_cast<char*>(packed.data()),
                                   static_cast<int>(bytes.size()), static_cast<int>(packed.size()), LZ4HC_CLEVEL_MAX);
  packed.resize(static_cast<size_t>(std::max(size, 0)));
  return packed;
}

// Decodes into consecutive slices of output, each at most kPieceSize long, and succeeds only when
// the decoder reports Done and the bytes it produced add up to exactly output.size().
bool decodeInPieces(const std::vector<uint8_t>& stream, std::vector<uint8_t>& output) {
  StreamDecoder decoder;
  if (!beginStreamDecode(decoder, stream, output.size())) return false;
  size_t at = 0;
  for (;;) {
    const size_t size = std::min(kPieceSize, output.size() - at);
    size_t produced = 0;
    const ChunkResult result = decodeStreamChunk(decoder, std::span<uint8_t>(output.data() + at, size), &produced);
    at += produced;
    if (result != ChunkResult::More) return result == ChunkResult::Done && at == output.size();
  }
}

void measurePart(const CorpusPart& part, int rounds) {
  const std::vector<uint8_t>& bytes = part.bytes;
  // All three packed forms are made once, before any timing, so packing never counts in a round.
  const std::vector<uint8_t> stream = compressStream(bytes, CompressionLevel::Default);
  const std::vector<uint8_t> zlib = zlibPacked(bytes);
  const std::vector<uint8_t> lz4 = lz4Packed(bytes);

  // The order is used below: index 2 ("today") is the baseline, and indices 0 and 1 are the two
  // ratios printed.
  std::vector<Contender> contenders = {
      {"new", [&](std::vector<uint8_t>& out) {
         size_t written = 0;
         return decompressStream(out, stream, &written) == 1 && written == out.size();
       }, {}},
      {"pieces", [&](std::vector<uint8_t>& out) { return decodeInPieces(stream, out); }, {}},
      {"today", [&](std::vector<uint8_t>& out) {
         size_t written = 0;
         return decompressStreamBitSerial(out, stream, &written) == 1 && written == out.size();
       }, {}},
      {"zlib", [&](std::vector<uint8_t>& out) {
         uLongf size = out.size();
         return uncompress(out.data(), &size, zlib.data(), zlib.size()) == Z_OK && size == out.size();
       }, {}},
      {"lz4", [&](std::vector<uint8_t>& out) {
         return LZ4_decompress_safe(reinterpret_cast<const char*>(lz4.data()), reinterpret_cast<char*>(out.data()),
                                    static_cast<int>(lz4.size()), static_cast<int>(out.size())) ==
                static_cast<int>(out.size());
       }, {}},
      {"memcpy", [&](std::vector<uint8_t>& out) {
         std::memcpy(out.data(), bytes.data(), bytes.size());
         return true;
       }, {}},
  };

  std::vector<uint8_t> output(bytes.size());
  for (int round = 0; round < rounds; ++round) {
    for (Contender& contender : contenders) {
      // Zeroing first means a contender that writes nothing cannot pass by leaving the previous
      // contender's correct bytes in place.
      std::fill(output.begin(), output.end(), 0);
      const double start = cpuSeconds();
      const bool decoded = contender.decode(output);
      contender.seconds.push_back(cpuSeconds() - start);
      // Any contender that fails or gives different bytes ends the whole program with status 1, so
      // a printed row only has figures from round trips that matched.
      if (!decoded || output != bytes) {
        std::fprintf(stderr, "%s: %s did not give the part's bytes back\n", part.name.c_str(), contender.name);
        std::exit(1);
      }
    }
  }

  auto ratioTo = [&](const Contender& baseline, const Contender& other) {
    std::vector<double> ratios;
    // Each round's ratio is the baseline's time over the other's, so a round where today takes
    // 0.04 s and new takes 0.01 s gives 4.0; the median of these is not the ratio of the medians.
    for (size_t i = 0; i < baseline.seconds.size(); ++i) ratios.push_back(baseline.seconds[i] / other.seconds[i]);
    return median(ratios);
  };
  // Packed size as a share of the part, so 2 MiB packed from an 8 MiB part prints 25.0%.
  auto percentOf = [&](size_t size) { return 100.0 * static_cast<double>(size) / static_cast<double>(bytes.size()); };
  std::printf("%-8s %9zu  %5.1f%% %5.1f%% %5.1f%% ", part.name.c_str(), bytes.size(), percentOf(stream.size()),
              percentOf(zlib.size()), percentOf(lz4.size()));
  for (const Contender& contender : contenders) std::printf(" %7.0f", megabytesPerSecond(bytes.size(), median(contender.seconds)));
  std::printf("   %5.2fx %5.2fx\n", ratioTo(contenders[2], contenders[0]), ratioTo(contenders[2], contenders[1]));
}

}  // namespace

void runDecoderBench(const std::vector<CorpusPart>& parts, int rounds) {
  std::printf("Decoding speed, MB of output per CPU second, median of %d rounds; ratios: median of each round's own.\n",
              rounds);
  std::printf("%-8s %9s  %-20s  %-47s   %s\n", "", "", "size after packing", "MB/s", "x today");
  std::printf("%-8s %9s  %6s %6s %6s  %7s %7s %7s %7s %7s %7s   %6s %6s\n", "part", "bytes", "ours", "zlib", "lz4",
              "new", "pieces", "today", "zlib", "lz4", "memcpy", "new", "pieces");
  for (const CorpusPart& part : parts) {
    // An empty part is reported and skipped, which also keeps percentOf from dividing by zero.
    if (part.bytes.empty()) {
      std::printf("%-8s (no files found)\n", part.name.c_str());
      continue;
    }
    measurePart(part, rounds);
  }
}
