// A progress bar on stderr for the long commands (pack, extract, verify):
// shown only when stderr is a terminal and the work is larger than a few
// megabytes, so scripts and logs never see it.
#pragma once

#include <cstdint>
#include <string>

#include "system/tool_io.h"

inline constexpr uint64_t kProgressThreshold = 4u << 20;

struct Progress {
  std::ostream* err = nullptr;  // null: nothing is shown
  std::string label;
  uint64_t total = 0;
  uint64_t done = 0;
  int shownPercent = -1;
};

Progress startProgress(const ToolStreams& streams, const std::string& label, uint64_t total);
void advanceProgress(Progress& progress, uint64_t amount);
// Ends the bar's line; the bar is full only when all the work was done.
void finishProgress(Progress& progress);
