#include "system/progress.h"

#include <cstdio>

#include "system/os_services.h"

namespace {

constexpr int kBarWidth = 30;
constexpr size_t kItemWidth = 24;  // bytes of an item's name shown, so the line stays short
constexpr double kRedrawEvery = 0.2;  // seconds

// The name cut to kItemWidth bytes on a UTF-8 character boundary.
std::string shortItem(const std::string& item) {
  if (item.size() <= kItemWidth) return item;
  size_t cut = kItemWidth - 3;
  while (cut > 0 && (static_cast<unsigned char>(item[cut]) & 0xC0) == 0x80) --cut;
  return item.substr(0, cut) + "...";
}

std::string megabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1e6);
  return text;
}

// "0:07", "12:40", "1:02:03".
std::string duration(uint64_t seconds) {
  char text[32];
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
  std::string text = megabytes(progress.done) + "/" + megabytes(progress.total) + " MB";
  const double seconds = now - progress.started;
  if (seconds >= 1.0 && progress.done > 0) {
    const double rate = static_cast<double>(progress.done) / seconds;
    char speed[32];
    std::snprintf(speed, sizeof speed, " %.1f MB/s", rate / 1e6);
    text += speed;
    if (progress.done < progress.total) {
      text += " " + duration(static_cast<uint64_t>(static_cast<double>(progress.total - progress.done) / rate + 0.5)) +
              " left";
    }
  }
  return text;
}

void drawProgress(Progress& progress, bool force) {
  const int percent = progress.total == 0 ? 100 : static_cast<int>(progress.done * 100 / progress.total);
  const double now = monotonicSeconds();
  if (!force && percent == progress.shownPercent && now - progress.drawnAt < kRedrawEvery) return;
  progress.shownPercent = percent;
  progress.drawnAt = now;
  const int filled = percent * kBarWidth / 100;
  std::string line = progress.label + " [" + std::string(static_cast<size_t>(filled), '#') +
                     std::string(static_cast<size_t>(kBarWidth - filled), '.') + "] " + std::to_string(percent) + "%";
  if (!progress.item.empty()) line += " " + shortItem(progress.item);
  line += " " + figures(progress, now);
  const size_t width = line.size();
  if (width < progress.drawnWidth) line += std::string(progress.drawnWidth - width, ' ');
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
  if (progress.item == item) return;
  progress.item = item;
  if (progress.err != nullptr) drawProgress(progress, false);
}

void advanceProgress(Progress& progress, uint64_t amount) {
  progress.done = amount > progress.total - progress.done ? progress.total : progress.done + amount;
  if (progress.err != nullptr) drawProgress(progress, false);
}

void finishProgress(Progress& progress) {
  if (progress.err == nullptr) return;
  progress.item.clear();
  drawProgress(progress, true);
  *progress.err << '\n' << std::flush;
  progress.err = nullptr;
}
