// pkgtool verify PACKAGE: exit 0 when the package is sound; otherwise exit 1
// with one line per fault, naming the entry and the fault.
#include "commands/commands.h"
#include "system/file_io.h"
#include "archive/package_faults.h"
#include "archive/package_file.h"

int runVerify(const std::filesystem::path& package, const ToolStreams& streams) {
  OpenedPackage opened;
  std::string error;
  bool unreadable = false;
  if (!openPackageFile(package, opened, error, &unreadable)) {
    (unreadable ? streams.err : streams.out) << (unreadable ? "pkgtool verify: " : "") << error << '\n';
    return kExitFailure;
  }
  uint64_t total = 0;
  for (const FoundEntry& entry : opened.entries) total += entry.unpackedSize;
  Progress progress = startProgress(streams, "verify", total);
  const std::vector<PackageFault> faults = findPackageFaults(opened, progress);
  finishProgress(progress);
  for (const PackageFault& fault : faults) streams.out << fault.entry << ": " << fault.message << '\n';
  if (!faults.empty()) return kExitFailure;
  streams.out << pathText(package) << ": sound, " << opened.entries.size() << " entries, " << total
              << " bytes unpacked\n";
  return kExitOk;
}
