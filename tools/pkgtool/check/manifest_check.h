// pkgtool check: reads a package's UPDATE.INI, and the agreement and intro
// texts it names, the way the updater will, and lists what would go wrong or
// looks like a mistake, each finding with its file and line.
//
// Errors are what the updater will certainly get wrong (it stops, a write
// fails, a line the publisher wrote is never read, a text is shown
// garbled); warnings are what is probably a mistake (a key the updater does
// not know, a file no line writes, too little disk space asked for).
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class FindingLevel { Warning, Error };

struct ManifestFinding {
  std::string file;  // UTF-8: "UPDATE.INI", or the name of a text entry
  uint32_t line = 1;
  FindingLevel level = FindingLevel::Error;
  std::string message;  // UTF-8; begins with "[SECTION] Key: " when about a key
};

// One entry of the package as the check sees it.
struct CheckedEntry {
  std::string name;              // code page 932, as in the package
  std::optional<uint64_t> size;  // unpacked size, when known
  // The entry's bytes, when at hand. The check reads those of UPDATE.INI and
  // of the agreement and intro texts (textEntriesNamed), and no others.
  std::optional<std::string_view> bytes;
};

// Checks the manifest text (the bytes of UPDATE.INI as stored) against the
// package's entries. A plain function over bytes: any input gives findings,
// never a crash. Findings come sorted by file (UPDATE.INI first) and line.
std::vector<ManifestFinding> checkManifest(std::string_view manifestText, std::span<const CheckedEntry> entries);
// The same with only the entries' names (code page 932) known: no sizes, no
// texts, so the disk-space and text checks are left out.
std::vector<ManifestFinding> checkManifest(std::string_view manifestText, std::span<const std::string> entryNames);

// The package entries whose bytes the check reads besides UPDATE.INI: the
// agreement and intro texts, named as the updater reads their keys.
std::vector<std::string> textEntriesNamed(std::string_view manifestText);

// "UPDATE.INI:12: error: [UPDATE] UpdateFile02: ...". `folder`, when not
// empty, goes in front of the file name with a separator ('\' after a
// Windows path, else '/'). With `strict` a warning is written as an error.
std::string formatFinding(const ManifestFinding& finding, std::string_view folder = {}, bool strict = false);

struct CheckOutcome {
  int errors = 0;    // with strict, the warnings among them
  int warnings = 0;  // 0 with strict
  bool passed = false;
};

// The check as a command runs it: finds UPDATE.INI among the entries (its
// bytes must be given, and those of the texts it names), writes every
// finding to `out` by formatFinding, and counts them. It passes when there
// is no error; with `strict`, when there is no finding at all. A package
// without UPDATE.INI fails with one error.
CheckOutcome runManifestCheck(std::span<const CheckedEntry> entries, bool strict, std::string_view folder,
                              std::ostream& out);

// "2 errors, 1 warning" or "no findings".
std::string describeOutcome(const CheckOutcome& outcome);
