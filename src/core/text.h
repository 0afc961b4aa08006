// Bounded text helpers over code page 932 multibyte strings.
//
// Every text of the system lives in a fixed buffer; these helpers never
// write past the buffer they are given and always leave it terminated.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/code_page.h"

// Length in bytes of the character starting at text[0] (1 or 2; 1 for a lead
// byte with no trail byte before the terminator). 0 at the terminator.
size_t charLength(const char* text);

// Copies text into dest of `capacity` bytes, cut to capacity - 1 bytes (never
// in the middle of a double-byte character) and terminated.
void copyText(char* dest, size_t capacity, std::string_view text);
template <size_t N>
void copyText(char (&dest)[N], std::string_view text) {
  copyText(dest, N, text);
}

// printf-style formatting into dest, cut at the buffer's limit like copyText.
void formatText(char* dest, size_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));
// formatText with the arguments of a caller's own variadic list.
void formatTextList(char* dest, size_t capacity, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

// Appends a backslash to a non-empty path unless its last character is '\'
// or '/' (a double-byte character ending in byte 0x5C is none), then appends
// component, and writes a second zero after the terminator, so that the
// buffer is also a list of one path ended by two zero bytes. Returns 1; returns 0 and leaves path unchanged when the result and
// its two zeros do not fit into capacity bytes.
int joinPath(char* path, size_t capacity, std::string_view component);
template <size_t N>
int joinPath(char (&path)[N], std::string_view component) {
  return joinPath(path, N, component);
}

// Index just after the last '\' separator of name, skipping double-byte
// characters whole; 0 when there is none.
int32_t lastComponentOffset(const char* name);

// Offset just after the last folder separator of path ('\', '/', or the
// colon of a drive letter), skipping double-byte characters whole; 0 when
// there is none.
size_t folderLength(const char* path);

// The last non-empty component of a path (after its drive or folders, before
// any closing separators); empty when there is none ("D:", "D:\").
std::string_view lastNameOf(const char* path);

// Whether the last character of text is a one-byte '\' or '/'; the trail
// byte of a double-byte character (表 is 95 5C) is never a separator.
bool endsInSeparator(const char* text);
