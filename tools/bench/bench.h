// What the benchmark's parts share: the clock, the units, and the two
// benches that package_bench.cpp runs.
#pragma once

#include <cstddef>
#include <vector>

#include "bench_corpus.h"

// Seconds of this process's CPU time, so that other work on the machine
// skews the figures less. (<chrono> is left out: its unit suffixes do not
// exist in code page 932, the execution character set of every target.)
double cpuSeconds();
double wallSeconds();  // for what is compared with wall-clock times outside
inline double megabytesPerSecond(size_t bytes, double seconds) {
  return seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0;
}

void runEncoderBench(const std::vector<CorpusPart>& samples);
void runDecoderBench(const std::vector<CorpusPart>& parts, int rounds);
