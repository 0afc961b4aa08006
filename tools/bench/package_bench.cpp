// The package stream format's figures. Figures only; nothing is judged.
//
//   package_bench [decode] [MB] [ROUNDS]  the decoders on a corpus of text, PE
//                                         code and game-like media, MB each
//                                         (default 8), ROUNDS rounds (15)
//   package_bench encode [file...]        the encoder's ratio and speed
//                                         against gzip -9 and xz -9 (no
//                                         files: a built-in mixed corpus)
//   package_bench corpus FOLDER TEXT_MB CODE_MB MEDIA_MB
//                                         writes the corpus parts as the
//                                         files text.txt, code.dll and
//                                         media.dat, for updates to measure
//   package_bench decode-time FILE...     the seconds (median of 5) that the
//                                         decoder takes for the files packed
//                                         as pkgtool packs them, in all
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench.h"
#include "package/compressor.h"
#include "package/decompressor.h"

namespace {

constexpr size_t kMegabyte = size_t{1} << 20;

int writeCorpus(const std::string& folder, size_t textSize, size_t codeSize, size_t mediaSize) {
  const CorpusPart files[] = {
      {folder + "/text.txt", textCorpus(textSize)},
      {folder + "/code.dll", codeCorpus(codeSize)},
      {folder + "/media.dat", mediaCorpus(mediaSize)},
  };
  for (const CorpusPart& file : files) {
    std::ofstream out(file.name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
    if (!out) {
      std::fprintf(stderr, "package_bench: cannot write %s\n", file.name.c_str());
      return 1;
    }
    std::printf("%s %zu\n", file.name.c_str(), file.bytes.size());
  }
  return 0;
}

// The wall-clock seconds of decoding each file's stream whole, as the
// updater decodes an entry, added up: what an update of these files spends
// decoding, with nothing else. A file whose stream would not be shorter than
// its bytes is stored by pkgtool, as it is, and takes no decoding.
int printDecodeTime(const std::vector<std::string>& paths) {
  double total = 0;
  for (const std::string& path : paths) {
    const std::vector<uint8_t> bytes = readWholeFile(path);
    const std::vector<uint8_t> stream = compressStream(bytes, CompressionLevel::Default, bytes.size());
    if (stream.empty()) continue;
    std::vector<uint8_t> output(bytes.size());
    std::vector<double> seconds;
    for (int round = 0; round < 5; ++round) {
      const double start = wallSeconds();
      size_t written = 0;
      const int decoded = decompressStream(output, stream, &written);
      seconds.push_back(wallSeconds() - start);
      if (decoded != 1 || output != bytes) {
        std::fprintf(stderr, "package_bench: %s does not round-trip\n", path.c_str());
        return 1;
      }
    }
    total += median(seconds);
  }
  std::printf("%.3f\n", total);
  return 0;
}

size_t megabytesArgument(const char* text) { return static_cast<size_t>(std::strtoul(text, nullptr, 10)) * kMegabyte; }

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "decode";
  if (mode == "encode") {
    std::vector<CorpusPart> samples;
    for (int i = 2; i < argc; ++i) samples.push_back({argv[i], readWholeFile(argv[i])});
    if (samples.empty()) samples = encoderSamples(argv[0]);
    runEncoderBench(samples);
    return 0;
  }
  if (mode == "corpus") {
    if (argc != 6) {
      std::fprintf(stderr, "usage: package_bench corpus FOLDER TEXT_MB CODE_MB MEDIA_MB\n");
      return 2;
    }
    return writeCorpus(argv[2], megabytesArgument(argv[3]), megabytesArgument(argv[4]), megabytesArgument(argv[5]));
  }
  if (mode == "decode-time") return printDecodeTime(std::vector<std::string>(argv + 2, argv + argc));
  if (mode != "decode") {
    std::fprintf(stderr,
                 "usage: package_bench [decode [MB] [ROUNDS] | encode [file...] | corpus FOLDER TEXT_MB CODE_MB "
                 "MEDIA_MB | decode-time FILE...]\n");
    return 2;
  }
  const size_t size = argc > 2 ? megabytesArgument(argv[2]) : 8 * kMegabyte;
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;
  runDecoderBench(corpusParts(size), rounds);
  return 0;
}
