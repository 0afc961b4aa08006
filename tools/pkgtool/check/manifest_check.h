// pkgtool check: reads a package's UPDATE.INI the way the updater will and
// lists what would go wrong, one finding per key.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

struct ManifestFinding {
  std::string section;  // "SETUP", "UPDATE", or empty for the file as a whole
  std::string key;      // the key the finding is about (ASCII), or empty
  std::string message;  // UTF-8
};

// Checks the manifest text (code page 932 bytes, as stored in the package)
// against the names of the package's entries (code page 932).
std::vector<ManifestFinding> checkManifest(std::string_view manifestText, std::span<const std::string> entryNames);

// "[UPDATE] UpdateFile03: message", "UPDATE.INI: message".
std::string formatFinding(const ManifestFinding& finding);
