// The encoder's figures: per file and in total, the size, the ratio and the
// speed of the package stream encoder at both levels, the ratios of gzip -9
// and xz -9 on the same bytes, and the decoder's speed.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench.h"
#include "package/compressor.h"
#include "package/decompressor.h"

namespace {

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

struct Figures {
  size_t size = 0, fast = 0, best = 0, gzip = 0, xz = 0;
  double fastSeconds = 0, bestSeconds = 0, decodeSeconds = 0;
  size_t decodedBytes = 0;
};

Figures measure(const std::vector<uint8_t>& bytes) {
  Figures figures;
  figures.size = bytes.size();
  double start = cpuSeconds();
  const std::vector<uint8_t> fast = compressStream(bytes, CompressionLevel::Default);
  figures.fastSeconds = cpuSeconds() - start;
  figures.fast = fast.size();
  start = cpuSeconds();
  figures.best = compressStream(bytes, CompressionLevel::Best).size();
  figures.bestSeconds = cpuSeconds() - start;

  // Decode the default stream for at least a quarter second.
  std::vector<uint8_t> output(bytes.size());
  start = cpuSeconds();
  do {
    size_t written = 0;
    if (decompressStream(output, fast, &written) != 1 || written != bytes.size() || output != bytes) {
      std::fprintf(stderr, "round trip failed\n");
      std::exit(1);
    }
    figures.decodedBytes += written;
  } while (cpuSeconds() - start < 0.25);
  figures.decodeSeconds = cpuSeconds() - start;

  figures.gzip = externalSize(bytes, "gzip -9 -c");
  figures.xz = externalSize(bytes, "xz -9 -c");
  return figures;
}

double percentOf(size_t part, size_t whole) { return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0; }

void printRow(const std::string& name, const Figures& f) {
  std::printf("%-34.34s %10zu  %6.2f%% %7.1f  %6.2f%% %7.2f  %6.2f%% %6.2f%%  %8.1f\n", name.c_str(), f.size,
              percentOf(f.fast, f.size), megabytesPerSecond(f.size, f.fastSeconds), percentOf(f.best, f.size),
              megabytesPerSecond(f.size, f.bestSeconds), percentOf(f.gzip, f.size), percentOf(f.xz, f.size),
              megabytesPerSecond(f.decodedBytes, f.decodeSeconds));
}

}  // namespace

void runEncoderBench(const std::vector<CorpusPart>& samples) {
  std::printf("%-34s %10s  %-15s  %-15s  %-7s %-7s  %8s\n", "", "", "default", "best", "gzip -9", "xz -9", "decode");
  std::printf("%-34s %10s  %7s %7s  %7s %7s  %7s %7s  %8s\n", "file", "bytes", "ratio", "MB/s", "ratio", "MB/s", "ratio",
              "ratio", "MB/s");
  Figures total;
  for (const CorpusPart& sample : samples) {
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
}
