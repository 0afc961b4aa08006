// pkgtool list PACKAGE: one line per entry, fields separated by one tab:
// name, "stored" or "compressed", unpacked size, stored size, file time
// (ISO 8601, UTC, seven decimals).
#include "commands/commands.h"
#include "archive/entry_names.h"
#include "system/file_times.h"
#include "archive/package_file.h"

int runList(const std::filesystem::path& package, const ToolStreams& streams) {
  OpenedPackage opened;
  std::string error;
  if (!openPackageFile(package, opened, error)) {
    streams.err << "pkgtool list: " << error << '\n';
    return kExitFailure;
  }
  for (const FoundEntry& entry : opened.entries) {
    streams.out << displayName(entryNameOf(entry)) << '\t' << (entry.compressed ? "compressed" : "stored") << '\t'
                << entry.unpackedSize << '\t' << entry.storedSize << '\t' << formatIsoTime(entry.fileTime) << '\n';
  }
  return kExitOk;
}
