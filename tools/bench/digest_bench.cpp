// Prints what the updater's start-up digest check costs: the check of a
// package of the given size (default 200 MiB) against its digest record,
// beside a baseline kept in the same run, one plain pass that reads every
// byte. Medians of several runs, in wall-clock time and in processor time
// (std::clock: the process's on Linux, which a busy machine does not
// inflate; wall-clock again on Windows). Builds on Linux (Nettle) and for
// Windows (the CNG provider, run it under Wine or on Windows).
//
//   digest_bench [MiB] [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "package/package_digest.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Timing {
  std::vector<double> wall;
  std::vector<double> processor;
};

// Runs `work` once and adds its times.
template <typename Work>
void timeOnce(Timing& timing, Work work) {
  const std::clock_t processorStart = std::clock();
  const Clock::time_point start = Clock::now();
  work();
  timing.wall.push_back(secondsSince(start));
  timing.processor.push_back(static_cast<double>(std::clock() - processorStart) / CLOCKS_PER_SEC);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Sums the bytes eight at a time; the result is printed so no pass is
// optimised away.
uint64_t sumWords(const std::vector<uint8_t>& bytes) {
  uint64_t sum = 0;
  for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    sum += word;
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t mebibytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
  if (mebibytes == 0 || runs <= 0) {
    std::fprintf(stderr, "usage: digest_bench [MiB] [runs]\n");
    return 2;
  }
  std::vector<uint8_t> package(mebibytes << 20);
  uint32_t x = 2463534242u;
  for (uint8_t& byte : package) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    byte = static_cast<uint8_t>(x);
  }
  DigestRecord record{};
  if (!makePackageDigest(package, record)) {
    std::fprintf(stderr, "digest_bench: the digest cannot be computed\n");
    return 1;
  }

  Timing baseline;
  Timing check;
  uint64_t sums = 0;
  int mismatches = 0;
  for (int run = 0; run < runs; ++run) {
    timeOnce(baseline, [&] { sums += sumWords(package); });
    timeOnce(check, [&] { mismatches += checkPackageDigest(record, package) != DigestCheck::Matches; });
  }
  const double megabytes = static_cast<double>(package.size()) / 1e6;
  std::printf("digest_bench: package of %zu MiB, %d runs, medians (checksum %llx, %d mismatches)\n", mebibytes, runs,
              static_cast<unsigned long long>(sums), mismatches);
  std::printf("  %-34s %9s %9s %10s %10s\n", "", "wall s", "cpu s", "MB/s cpu", "x baseline");
  const auto print = [&](const char* what, const Timing& timing) {
    const double processor = median(timing.processor);
    std::printf("  %-34s %9.3f %9.3f %10.0f %10.1f\n", what, median(timing.wall), processor, megabytes / processor,
                processor / median(baseline.processor));
  };
  print("one pass over the bytes (baseline)", baseline);
  print("start-up digest check (SHA-256)", check);
  return mismatches == 0 ? 0 : 1;
}
