/*
 * Draws a one-line progress bar on stderr and redraws it in place after a carriage return.
 * startProgress decides once whether anything is drawn: only when stderr is a terminal and the
 * total exceeds kProgressThreshold does it set progress.err. setProgressItem and advanceProgress
 * update the state and redraw at a limited rate. finishProgress draws the final line, ends it with
 * a line break and clears err, so later calls draw nothing. Progress also keeps the percent, time
 * and width of the last line drawn, which the rate limit and the padding depend on.
 */
#include "system/progress.h"

#include <cstdio>

#include "system/os_services.h"

namespace {

constexpr size_t kBarWidth = 30;
constexpr size_t kItemWidth = 24;  // bytes of an item's name shown, so the line stays short
constexpr double kRedrawEvery = 0.2;  // seconds

// The name cut to kItemWidth bytes on a UTF-8 character boundary.
std::string shortItem(const std::string& item) {
  // A 30-byte name keeps 21 bytes plus "...", 24 in all. The cut steps back over UTF-8
  // continuation bytes (10xxxxxx), so no character is split.
  if (item.size() <= kItemWidth) return item;
  size_t cut = kItemWidth - 3;
  while (cut > 0 && (static_cast<unsigned char>(item[cut]) & 0xC0) == 0x80) --cut;
  return item.substr(0, cut) + "...";
}

// "0:07", "12:40", "1:02:03".
std::string duration(uint64_t seconds) {
  char text[32];
  // 3723 seconds give "1:02:03"; 760 give "12:40".
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%llu:%02u:%02u", static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%u:%02u", static_cast<unsigned>(seconds / 60), static_cast<unsigned>(seconds % 60));
  }
  return text;
}

// Bytes, speed and time left; the speed once there is a second's worth to
// go by.
std::string figures(const Progress& progress, double now) {
  char text[96];
  std::snprintf(text, sizeof text, "%.1f/%.1f MB", static_cast<double>(progress.done) / 1e6,
                static_cast<double>(progress.total) / 1e6);
  std::string shown = text;
  const double seconds = now - progress.started;
  // Below one second of elapsed time the rate would swing widely, so only the byte counts are
  // shown.
  if (seconds >= 1.0 && progress.done > 0) {
    const double rate = static_cast<double>(progress.done) / seconds;
    std::snprintf(text, sizeof text, " %.1f MB/s", rate / 1e6);
    shown.append(text);
    if (progress.done < progress.total) {
      // Adding 0.5 before the cast rounds to the nearest second: 4.6 seconds left show as 0:05.
      const double left = static_cast<double>(progress.total - progress.done) / rate + 0.5;
      shown.append(" ").append(duration(static_cast<uint64_t>(left))).append(" left");
    }
  }
  return shown;
}

void drawProgress(Progress& progress, bool force) {
  // An empty total counts as complete and avoids a division by zero; 250 of 1000 bytes gives 25.
  const int percent = progress.total == 0 ? 100 : static_cast<int>(progress.done * 100 / progress.total);
  const double now = monotonicSeconds();
  // Unless forced, a redraw needs a new percent or 0.2 seconds since the last one, so many small
  // advances produce little output.
  if (!force && percent == progress.shownPercent && now - progress.drawnAt < kRedrawEvery) return;
  progress.shownPercent = percent;
  progress.drawnAt = now;
  // At 50 percent, 15 of the 30 bar cells are filled.
  const auto filled = static_cast<size_t>(percent * kBarWidth / 100);
  std::string line = progress.label;
  line.append(" [").append(filled, '#').append(kBarWidth - filled, '.').append("] ");
  line.append(std::to_string(percent)).append("%");
  if (!progress.item.empty()) line.append(" ").append(shortItem(progress.item));
  line.append(" ").append(figures(progress, now));
  const size_t width = line.size();
  // A shorter line is padded with spaces so that no tail of the previous, longer line stays
  // visible after the carriage return.
  if (width < progress.drawnWidth) line.append(progress.drawnWidth - width, ' ');
  progress.drawnWidth = width;
  *progress.err << '\r' << line << std::flush;
}

}  // namespace

Progress startProgress(const ToolStreams& streams, const std::string& label, uint64_t total) {
  Progress progress;
  progress.label = label;
  progress.total = total;
  progress.started = monotonicSeconds();
  if (streams.errIsTerminal && total > kProgressThreshold) {
    progress.err = &streams.err;
    drawProgress(progress, true);
  }
  return progress;
}

void setProgressItem(Progress& progress, const std::string& item) {
  // An unchanged item causes no redraw.
  if (progress.item == item) return;
  progress.item = item;
  if (progress.err != nullptr) drawProgress(progress, false);
}

void advanceProgress(Progress& progress, uint64_t amount) {
  // Compares amount with what is left instead of adding it first, so done stops at total and never
  // overflows.
  progress.done = amount > progress.total - progress.done ? progress.total : progress.done + amount;
  if (progress.err != nullptr) drawProgress(progress, false);
}

void finishProgress(Progress& progress) {
  if (progress.err == nullptr) return;
  // The item is cleared so the final line shows only the bar and the figures.
  progress.item.clear();
  drawProgress(progress, true);
  *progress.err << '\n' << std::flush;
  progress.err = nullptr;
}
