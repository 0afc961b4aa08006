// Prints, per file and in total, the size, the ratio and the speed of the
// package stream encoder at both levels, the ratios of gzip -9 and xz -9 on
// the same bytes, and the decoder's speed (MB of input, or of output for the
// decoder, per CPU second). Figures only; nothing is judged.
//
//   package_bench [file...]   (no files: a built-in corpus of text, code and
//                              generated game-like data)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "package/compressor.h"
#include "package/decompressor.h"

namespace {

struct Sample {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 8-bit indexed sprite sheet: 32x32 tiles drawn from a small set, each tile
// a few flat colours with outlines, laid out in a 1024-pixel-wide sheet.
std::vector<uint8_t> makeSpriteSheet(size_t width, size_t height, uint32_t seed) {
  std::mt19937 random(seed);
  constexpr size_t kTile = 32;
  std::vector<std::vector<uint8_t>> tiles(24, std::vector<uint8_t>(kTile * kTile));
  for (auto& tile : tiles) {
    const auto base = static_cast<uint8_t>(random() % 200);
    for (size_t y = 0; y < kTile; ++y) {
      for (size_t x = 0; x < kTile; ++x) {
        const double dx = static_cast<double>(x) - 15.5;
        const double dy = static_cast<double>(y) - 15.5;
        const double radius = std::sqrt(dx * dx + dy * dy);
        uint8_t colour = radius < 10 ? base : radius < 12 ? 1 : 0;  // body, outline, transparent
        if (radius < 10 && (x + y) % 7 == 0) colour = static_cast<uint8_t>(base + 1);
        tile[y * kTile + x] = colour;
      }
    }
  }
  std::vector<uint8_t> sheet(width * height);
  for (size_t ty = 0; ty < height / kTile; ++ty) {
    for (size_t tx = 0; tx < width / kTile; ++tx) {
      const auto& tile = tiles[random() % tiles.size()];
      const bool noisy = random() % 4 == 0;  // some tiles carry dithering
      for (size_t y = 0; y < kTile; ++y) {
        for (size_t x = 0; x < kTile; ++x) {
          uint8_t pixel = tile[y * kTile + x];
          if (noisy && pixel > 1 && random() % 3 == 0) pixel = static_cast<uint8_t>(pixel + random() % 3);
          sheet[(ty * kTile + y) * width + tx * kTile + x] = pixel;
        }
      }
    }
  }
  return sheet;
}

// 16-bit stereo PCM: a few tones with an envelope and a little noise.
std::vector<uint8_t> makeAudio(size_t frames, uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, 60.0);
  std::vector<uint8_t> bytes;
  bytes.reserve(frames * 4);
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / 22050.0;
    const double envelope = 0.5 + 0.5 * std::sin(t * 1.3);
    const double wave = 6000 * std::sin(2 * M_PI * 440 * t) + 3000 * std::sin(2 * M_PI * 660 * t) +
                        1500 * std::sin(2 * M_PI * 110 * t);
    for (int channel = 0; channel < 2; ++channel) {
      const auto sample = static_cast<int16_t>(envelope * wave * (channel ? 0.8 : 1.0) + noise(random));
      bytes.push_back(static_cast<uint8_t>(sample));
      bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
    }
  }
  return bytes;
}

// Fixed-size records of a game's data tables: ids, flags, stats.
std::vector<uint8_t> makeTables(size_t records, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < records; ++i) {
    const uint32_t fields[8] = {static_cast<uint32_t>(i), static_cast<uint32_t>(random() % 16), 100u + static_cast<uint32_t>(random() % 50),
                                static_cast<uint32_t>(random() % 4) * 10, 0, 0xFFFFFFFFu, static_cast<uint32_t>(random() % 1000), 1};
    for (const uint32_t field : fields) {
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(field >> shift));
    }
  }
  return bytes;
}

std::vector<Sample> builtInCorpus(const char* self) {
  std::vector<Sample> samples;
  for (const char* path : {"/usr/share/common-licenses/GPL-3", "/usr/include/c++/12/bits/stl_algo.h", "/usr/bin/xz",
                           "/bin/bash"}) {
    std::vector<uint8_t> bytes = readWholeFile(path);
    if (!bytes.empty()) samples.push_back({path, std::move(bytes)});
  }
  samples.push_back({"package_bench (this program)", readWholeFile(self)});
  samples.push_back({"sprites 1024x2048 8-bit", makeSpriteSheet(1024, 2048, 1)});
  samples.push_back({"audio 16-bit stereo 20 s", makeAudio(22050 * 20, 2)});
  samples.push_back({"data tables 32-byte records", makeTables(40000, 3)});
  return samples;
}

// Bytes of `bytes` after `command` (reading a file, writing to stdout).
size_t externalSize(const std::vector<uint8_t>& bytes, const char* command) {
  char path[] = "/tmp/package_bench_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 0;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  const std::string line = std::string(command) + " < " + path + " | wc -c";
  size_t size = 0;
  if (FILE* pipe = popen(line.c_str(), "r")) {
    if (std::fscanf(pipe, "%zu", &size) != 1) size = 0;
    pclose(pipe);
  }
  std::remove(path);
  return size;
}

// Speeds are per second of this process's CPU time, so that other work on
// the machine does not skew them. (<chrono> is left out: its unit suffixes do
// not exist in code page 932, the execution character set of every target.)
double now() {
  timespec time{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}
double secondsSince(double start) { return now() - start; }

double megabytesPerSecond(size_t bytes, double seconds) { return seconds > 0 ? bytes / 1e6 / seconds : 0; }

struct Figures {
  size_t size = 0, fast = 0, best = 0, gzip = 0, xz = 0;
  double fastSeconds = 0, bestSeconds = 0, decodeSeconds = 0;
  size_t decodedBytes = 0;
};

Figures measure(const std::vector<uint8_t>& bytes) {
  Figures figures;
  figures.size = bytes.size();
  double start = now();
  const std::vector<uint8_t> fast = compressStream(bytes, CompressionLevel::Default);
  figures.fastSeconds = secondsSince(start);
  figures.fast = fast.size();
  start = now();
  figures.best = compressStream(bytes, CompressionLevel::Best).size();
  figures.bestSeconds = secondsSince(start);

  // Decode the default stream for at least a quarter second.
  std::vector<uint8_t> output(bytes.size());
  start = now();
  do {
    size_t written = 0;
    if (decompressStream(output, fast, &written) != 1 || written != bytes.size() || output != bytes) {
      std::fprintf(stderr, "round trip failed\n");
      std::exit(1);
    }
    figures.decodedBytes += written;
  } while (secondsSince(start) < 0.25);
  figures.decodeSeconds = secondsSince(start);

  figures.gzip = externalSize(bytes, "gzip -9 -c");
  figures.xz = externalSize(bytes, "xz -9 -c");
  return figures;
}

double ratio(size_t part, size_t whole) { return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0; }

void printRow(const std::string& name, const Figures& f) {
  std::printf("%-34.34s %10zu  %6.2f%% %7.1f  %6.2f%% %7.2f  %6.2f%% %6.2f%%  %8.1f\n", name.c_str(), f.size,
              ratio(f.fast, f.size), megabytesPerSecond(f.size, f.fastSeconds), ratio(f.best, f.size),
              megabytesPerSecond(f.size, f.bestSeconds), ratio(f.gzip, f.size), ratio(f.xz, f.size),
              megabytesPerSecond(f.decodedBytes, f.decodeSeconds));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Sample> samples;
  for (int i = 1; i < argc; ++i) samples.push_back({argv[i], readWholeFile(argv[i])});
  if (samples.empty()) samples = builtInCorpus(argv[0]);

  std::printf("%-34s %10s  %-15s  %-15s  %-7s %-7s  %8s\n", "", "", "default", "best", "gzip -9", "xz -9", "decode");
  std::printf("%-34s %10s  %7s %7s  %7s %7s  %7s %7s  %8s\n", "file", "bytes", "ratio", "MB/s", "ratio", "MB/s", "ratio",
              "ratio", "MB/s");
  Figures total;
  for (const Sample& sample : samples) {
    const Figures f = measure(sample.bytes);
    printRow(sample.name, f);
    total.size += f.size;
    total.fast += f.fast;
    total.best += f.best;
    total.gzip += f.gzip;
    total.xz += f.xz;
    total.fastSeconds += f.fastSeconds;
    total.bestSeconds += f.bestSeconds;
    // Decode speed in total: weighted by each file's own time per byte.
    total.decodedBytes += f.size;
    total.decodeSeconds += f.decodeSeconds * static_cast<double>(f.size) / static_cast<double>(f.decodedBytes);
  }
  printRow("total", total);
  return 0;
}
