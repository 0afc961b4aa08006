// pkgtool check [--strict] PACKAGE|EXE: the findings of the package's
// UPDATE.INI and of the texts it names, one line each (FILE:LINE: level:
// text), then a closing line. Exit 1 when there is an error (with --strict,
// any finding).
#include <list>

#include "archive/entry_names.h"
#include "archive/package_file.h"
#include "check/manifest_check.h"
#include "commands/commands.h"
#include "system/file_io.h"

namespace {

constexpr const char* kPrefix = "pkgtool check: ";

// Decodes the entry of that name, when the package has it, into `decoded`
// and lets the checked entry of that name point at the bytes. False, with
// a message, when the entry is damaged.
bool attachBytes(const OpenedPackage& opened, std::string_view name, std::vector<CheckedEntry>& entries,
                 std::list<std::vector<uint8_t>>& decoded, const ToolStreams& streams) {
  const FoundEntry* found = findEntryNoCase(opened, name);
  if (found == nullptr) return true;
  std::string error;
  std::vector<uint8_t>& bytes = decoded.emplace_back();
  if (!decodePackageEntry(opened, *found, bytes, error)) {
    streams.err << kPrefix << displayName(name) << ": " << error << '\n';
    return false;
  }
  const std::string foundName = entryNameOf(*found);
  for (CheckedEntry& entry : entries) {
    if (entry.name == foundName) entry.bytes = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  return true;
}

// The entries with their names and sizes, and the bytes of UPDATE.INI and of
// the texts it names.
bool collectEntries(const OpenedPackage& opened, std::vector<CheckedEntry>& entries,
                    std::list<std::vector<uint8_t>>& decoded, const ToolStreams& streams) {
  for (const FoundEntry& found : opened.entries) entries.push_back({entryNameOf(found), found.unpackedSize, std::nullopt});
  if (!attachBytes(opened, "UPDATE.INI", entries, decoded, streams)) return false;
  if (decoded.empty()) return true;
  const std::vector<uint8_t>& manifest = decoded.front();
  for (const std::string& text : textEntriesNamed(std::string_view(reinterpret_cast<const char*>(manifest.data()), manifest.size()))) {
    if (!attachBytes(opened, text, entries, decoded, streams)) return false;
  }
  return true;
}

}  // namespace

int checkPackage(const OpenedPackage& opened, const std::string& shownName, bool strict, const ToolStreams& streams) {
  std::vector<CheckedEntry> entries;
  std::list<std::vector<uint8_t>> decoded;
  if (!collectEntries(opened, entries, decoded, streams)) return kExitFailure;
  const CheckOutcome outcome = runManifestCheck(entries, strict, {}, streams.out);
  streams.out << shownName << ": " << describeOutcome(outcome) << '\n';
  return outcome.passed ? kExitOk : kExitFailure;
}

int runCheck(const CheckArguments& arguments, const ToolStreams& streams) {
  OpenedPackage opened;
  std::string error;
  if (!openPackageFile(arguments.package, opened, error)) {
    streams.err << kPrefix << error << '\n';
    return kExitFailure;
  }
  return checkPackage(opened, pathText(arguments.package), arguments.strict, streams);
}
