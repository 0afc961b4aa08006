// The few services of the operating system that pkgtool needs beyond the
// standard library: code page 932 conversion, file times with their full
// 100-nanosecond precision, whole files read and written (outputs only ever
// regular files, replaced in one step), the command line in UTF-8, whether
// stderr is a terminal, and the number of processors. One implementation is
// compiled per system: os_posix.cpp (iconv, stat, futimens, rename) or
// os_win32.cpp (MultiByteToWideChar, GetFileType, SetFileTime, MoveFileExW).
//
// Every error names the path the user gave (never a temporary file) and the
// system's reason in words: strerror on POSIX, FormatMessage on Windows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

// Converts between UTF-8 and code page 932. Returns false when the input is
// not valid in its encoding or a character has no form in the other one.
// These are the plain conversions; entry_names.h adds the round-trip rule.
bool convertUtf8ToCp932(std::string_view utf8, std::string& cp932);
bool convertCp932ToUtf8(std::string_view cp932, std::string& utf8);
// Code page 932 to UTF-16, the text of Windows resources.
bool convertCp932ToUtf16(std::string_view cp932, std::u16string& utf16);

// The arguments after the program name, in UTF-8 (Windows: from the wide
// command line; elsewhere argv as it is).
std::vector<std::string> commandLineArguments(int argc, char** argv);
// Lets the console show UTF-8 output (Windows); nothing elsewhere.
void prepareConsole();
// Makes large blocks (a file's bytes, a stream, the package) go back to the
// system as soon as they are freed, so that pack's memory stays within its
// bound whatever the number of threads. Windows does so by itself.
void returnLargeBlocksWhenFreed();
bool isStderrTerminal();

// A Windows file time: 100-nanosecond ticks since 1601-01-01 UTC, the time
// a package entry carries.
using FileTicks = plat::FileTime;

// The last-write time of a file. 1 on success; 0 with a reason in `error`.
int readLastWriteTime(const std::filesystem::path& path, FileTicks* ticks, std::string& error);

// Whether pkgtool may write `path`: a new file in a folder that exists, or
// an existing regular file, one that is read-only only when
// `replaceReadOnly` is set (pkgtool's --force). Folders, devices, FIFOs,
// sockets and anything else that is not a regular file are refused. A
// symbolic link stands for the file it names. Commands call this before
// long work so that a bad output fails at once. 1 when it may; 0 with a
// reason in `error`.
int checkOutputPath(const std::filesystem::path& path, bool replaceReadOnly, std::string& error);

// Writes `bytes` to a new temporary file beside `path` (checked as by
// checkOutputPath, before and again just before the move), gives it the file
// time (when one is given) and the permissions of the file it replaces, then
// moves it over `path` in one step. On any failure the temporary file is
// removed, `path` is as it was, and `error` says why. 1 on success.
int writeFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes, const FileTicks* fileTime,
                        std::string& error, bool replaceReadOnly = false);

// The processors this process may run on; at least 1.
unsigned processorCount();

// Seconds from a fixed moment, never going back (for speeds and times left).
double monotonicSeconds();
