#include "core/notices.h"

#include <cstdarg>
#include <cstdio>

#include "core/text.h"

void showSettingsNotice(const UpdaterState& state, const char* text) {
  plat::showMessageBox(state.ownerWindow, text, "INSTCMMN", plat::kMbOk | plat::kMbIconError);
}

void showUpdaterNotice(const UpdaterState& state, const char* text) {
  plat::showMessageBox(state.ownerWindow, text, state.caption, plat::kMbOk | plat::kMbIconError);
}

void setStatusLine(plat::Window window, const char* format, ...) {
  char text[kLongTextSize];
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (written < 0) text[0] = '\0';
  // vsnprintf may cut inside a double-byte character; re-cut on a boundary.
  char shown[kLongTextSize];
  copyText(shown, text);
  plat::setControlText(window, kIdStatusLine, shown);
}
