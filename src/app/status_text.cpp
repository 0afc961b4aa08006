#include "app/status_text.h"

#include <cstring>

#include "core/notices.h"
#include "core/text.h"
#include "core/updater_state.h"

void resolvePercentSigns(const char* source, char* text, size_t capacity) {
  if (capacity == 0) return;
  size_t out = 0;
  const char* at = source;
  while (*at != '\0') {
    // Whole characters: a cut never splits a double-byte character, and a
    // trail byte is never taken for a percent sign.
    const bool doubledPercent = at[0] == '%' && at[1] == '%';
    const size_t length = doubledPercent ? 2 : charLength(at);
    const size_t shown = doubledPercent ? 1 : length;
    if (out + shown >= capacity) break;
    std::memcpy(text + out, at, shown);
    out += shown;
    at += length;
  }
  text[out] = '\0';
}

void setStatusLineText(plat::Window window, const char* source) {
  char text[kLongTextSize];
  resolvePercentSigns(source, text, sizeof text);
  setStatusLine(window, "%s", text);
}
