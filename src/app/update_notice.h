// The update notice: the manifest's UpdateMessage shown before anything is
// changed, with its "\n" pairs turned into line breaks.
#pragma once

#include <cstddef>

// Copies `message` into `text` (`capacity` bytes, always terminated) one
// code page 932 character at a time. A one-byte backslash directly followed
// by a lower-case n becomes one carriage return; every other character is
// copied whole, so the backslash-valued trail byte of a double-byte
// character never starts a line break. The result is never longer than the
// message.
void convertNoticeLineBreaks(const char* message, char* text, size_t capacity);
