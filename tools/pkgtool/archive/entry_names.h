// Package entry names: code page 932 bytes in the package, UTF-8 on the
// command line, in the file system (outside Windows) and in pkgtool's
// output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr size_t kMaxEntryNameBytes = 259;

// UTF-8 to code page 932 for a name that goes into a package. A name is
// accepted only when it converts back to exactly the same text, so a
// look-alike character that the conversion would replace (U+301C WAVE DASH
// becoming U+FF5E FULLWIDTH TILDE) is refused rather than changed. Also
// refuses an empty name and one longer than 259 bytes in code page 932.
// 1 on success; 0 with a reason in `error`.
int encodeEntryName(std::string_view utf8, std::string& cp932, std::string& error);

// Code page 932 to UTF-8; false when the bytes are not valid code page 932.
bool decodeEntryName(std::string_view cp932, std::string& utf8);
// Code page 932 to UTF-8 for showing: bytes that do not decode are written
// as \xNN.
std::string displayName(std::string_view cp932);
// A character's code point as messages name it: "U+301C".
std::string codePointText(uint32_t codePoint);

// Whether a name can be a file directly inside a folder, on Windows and
// elsewhere: not empty, no folder part ('\' outside a double-byte character,
// '/'), no drive or stream (':'), not "." or "..", none of the characters
// Windows forbids in names (control characters, < > " | ? *), no trailing
// dot or blank, not a device name (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9,
// with or without extension). Otherwise false with a reason.
bool isPlainFileName(std::string_view cp932, std::string& reason);

// Compares two code page 932 names without regard to the case of ASCII
// letters (bytes of double-byte characters are compared as they are), the
// way the updater's lookup treats them. <0, 0 or >0.
int compareNamesNoCase(std::string_view a, std::string_view b);
// The package order: compareNamesNoCase, ties broken by the plain bytes.
bool precedesInPackage(std::string_view a, std::string_view b);
