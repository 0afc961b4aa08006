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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <time.h>

#include "bench.h"

double cpuSeconds() {
  timespec time{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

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
  if (mode != "decode") {
    std::fprintf(stderr, "usage: package_bench [decode [MB] [ROUNDS] | encode [file...] | corpus FOLDER TEXT_MB CODE_MB MEDIA_MB]\n");
    return 2;
  }
  const size_t size = argc > 2 ? megabytesArgument(argv[2]) : 8 * kMegabyte;
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;
  runDecoderBench(corpusParts(size), rounds);
  return 0;
}
