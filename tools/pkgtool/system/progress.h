// A progress bar on stderr for the long commands (pack, extract, verify):
// shown only when stderr is a terminal and the work is larger than a few
// megabytes, so scripts and logs never see it. One line, drawn again as the
// work goes on:
//
//   pack [#########.....................] 31% GAME.EXE 22.4/72.0 MB 35.1 MB/s 0:01 left
#pragma once

#include <cstdint>
#include <string>

#include "system/tool_io.h"

inline constexpr uint64_t kProgressThreshold = 4u << 20;

struct Progress {
  std::ostream* err = nullptr;  // null: nothing is shown
  std::string label;
  std::string item;  // what is being worked on (an entry's name, UTF-8), or empty
  uint64_t total = 0;
  uint64_t done = 0;
  double started = 0;  // monotonicSeconds()
  double drawnAt = 0;
  int shownPercent = -1;
  size_t drawnWidth = 0;  // of the last line, to blank what a shorter one leaves
};

Progress startProgress(const ToolStreams& streams, const std::string& label, uint64_t total);
// Names the item being worked on from now on.
void setProgressItem(Progress& progress, const std::string& item);
void advanceProgress(Progress& progress, uint64_t amount);
// Ends the bar's line; the bar is full only when all the work was done.
void finishProgress(Progress& progress);
