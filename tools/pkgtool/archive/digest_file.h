// The digest file beside a bare package: PACKAGE.sha256, in the form that
// sha256sum writes and checks ("sha256sum -c PACKAGE.sha256" in the
// package's folder):
//
//   <64 lower-case hex digits><blank><blank or '*'><file name>\n
//
// A name holding a backslash, a line feed or a carriage return is written
// escaped (\\, \n, \r) on a line that starts with a backslash. pkgtool pack
// --sha256 writes it; verify (and every command that reads the package)
// checks the package against it when it is there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

// PACKAGE.sha256 for PACKAGE.
std::filesystem::path digestFilePath(const std::filesystem::path& package);

// The line for the package's bytes under its file name. Empty when the
// digest cannot be computed.
std::string formatDigestLine(std::span<const uint8_t> image, const std::filesystem::path& package);

// Writes PACKAGE.sha256 for the package's bytes. 1 on success; 0 with a
// reason.
int writeDigestFile(const std::filesystem::path& package, std::span<const uint8_t> image, std::string& error);

enum class DigestFileCheck {
  Absent,   // no PACKAGE.sha256
  Matches,  // its line for the package's name holds the package's digest
  Fails,    // another digest, no line for the package, not a digest file, unreadable: `error` says which
};
// Checks the package's bytes against PACKAGE.sha256, when there is one.
DigestFileCheck checkDigestFile(const std::filesystem::path& package, std::span<const uint8_t> image,
                                std::string& error);
