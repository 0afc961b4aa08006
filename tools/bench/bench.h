// What the benchmarks on Linux share: the clocks, the median, the units,
// and the two benches that package_bench.cpp runs.
#pragma once

#include <time.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "bench_corpus.h"

inline double secondsOf(clockid_t clock) {
  timespec time{};
  clock_gettime(clock, &time);
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}
// Seconds of this process's CPU time, so that other work on the machine
// skews the figures less. (<chrono> is left out: its unit suffixes do not
// exist in code page 932, the execution character set of every target.)
inline double cpuSeconds() { return secondsOf(CLOCK_PROCESS_CPUTIME_ID); }
// For what is compared with wall-clock times outside, or spans processes.
inline double wallSeconds() { return secondsOf(CLOCK_MONOTONIC); }

// The middle value; the mean of the two middle ones for an even count.
inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline double megabytesPerSecond(size_t bytes, double seconds) {
  return seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0;
}

void runEncoderBench(const std::vector<CorpusPart>& samples);
void runDecoderBench(const std::vector<CorpusPart>& parts, int rounds);
