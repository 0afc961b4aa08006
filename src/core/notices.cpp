#include "core/notices.h"

#include <cstdarg>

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
  formatTextList(text, sizeof text, format, args);
  va_end(args);
  plat::setControlText(window, kIdStatusLine, text);
}
