#include "system/progress.h"

namespace {

constexpr int kBarWidth = 30;

void drawProgress(Progress& progress) {
  const int percent = progress.total == 0 ? 100 : static_cast<int>(progress.done * 100 / progress.total);
  if (percent == progress.shownPercent) return;
  progress.shownPercent = percent;
  const int filled = percent * kBarWidth / 100;
  *progress.err << '\r' << progress.label << " [" << std::string(static_cast<size_t>(filled), '#')
                << std::string(static_cast<size_t>(kBarWidth - filled), '.') << "] " << percent << '%' << std::flush;
}

}  // namespace

Progress startProgress(const ToolStreams& streams, const std::string& label, uint64_t total) {
  Progress progress;
  progress.label = label;
  progress.total = total;
  if (streams.errIsTerminal && total > kProgressThreshold) {
    progress.err = &streams.err;
    drawProgress(progress);
  }
  return progress;
}

void advanceProgress(Progress& progress, uint64_t amount) {
  progress.done = amount > progress.total - progress.done ? progress.total : progress.done + amount;
  if (progress.err != nullptr) drawProgress(progress);
}

void finishProgress(Progress& progress) {
  if (progress.err == nullptr) return;
  *progress.err << '\n' << std::flush;
  progress.err = nullptr;
}
