// pkgtool check PACKAGE|EXE: the findings of the package's UPDATE.INI, one
// line each; exit 1 when there is any.
#include "commands/commands.h"
#include "archive/entry_names.h"
#include "system/file_io.h"
#include "check/manifest_check.h"
#include "archive/package_file.h"

int checkPackage(const OpenedPackage& opened, const std::string& shownName, bool strict, const ToolStreams& streams) {
  // Every finding is an error for now, so `strict` (warnings as errors)
  // changes nothing yet.
  static_cast<void>(strict);
  const FoundEntry* manifest = findEntryNoCase(opened, "UPDATE.INI");
  if (manifest == nullptr) {
    streams.out << "UPDATE.INI: missing from the package: the updater cannot run without it\n";
    return kExitFailure;
  }
  std::vector<uint8_t> text;
  std::string error;
  if (!decodePackageEntry(opened, *manifest, text, error)) {
    streams.out << "UPDATE.INI: " << error << '\n';
    return kExitFailure;
  }
  std::vector<std::string> names;
  for (const FoundEntry& entry : opened.entries) names.push_back(entryNameOf(entry));
  const std::vector<ManifestFinding> findings =
      checkManifest(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), names);
  for (const ManifestFinding& finding : findings) streams.out << formatFinding(finding) << '\n';
  if (!findings.empty()) return kExitFailure;
  streams.out << shownName << ": no findings\n";
  return kExitOk;
}

int runCheck(const std::filesystem::path& packageOrExecutable, const ToolStreams& streams) {
  OpenedPackage opened;
  std::string error;
  if (!openPackageFile(packageOrExecutable, opened, error)) {
    streams.err << "pkgtool check: " << error << '\n';
    return kExitFailure;
  }
  return checkPackage(opened, pathText(packageOrExecutable), false, streams);
}
