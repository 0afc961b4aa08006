#include "app/update_notice.h"

#include <cstring>

#include "core/text.h"

void convertNoticeLineBreaks(const char* message, char* text, size_t capacity) {
  if (capacity == 0) return;
  size_t out = 0;
  const char* at = message;
  while (*at != '\0') {
    const size_t length = charLength(at);
    if (length == 1 && at[0] == '\\' && at[1] == 'n') {
      if (out + 1 >= capacity) break;
      text[out++] = '\r';
      at += 2;
      continue;
    }
    if (out + length >= capacity) break;
    std::memcpy(text + out, at, length);
    out += length;
    at += length;
  }
  text[out] = '\0';
}
