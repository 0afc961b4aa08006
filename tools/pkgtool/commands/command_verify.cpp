// pkgtool verify PACKAGE: exit 0 when the package is sound; otherwise exit 1
// with one line per fault, naming the entry and the fault. The package is
// checked against its digest first (the executable's digest resource, or
// PACKAGE.sha256 beside a bare package); the last line says which digest it
// matched, or that an executable carries none.
#include "commands/commands.h"
#include "system/file_io.h"
#include "archive/package_faults.h"
#include "archive/digest_file.h"
#include "archive/package_file.h"

namespace {

std::string describeDigest(const std::filesystem::path& package, DigestSource digest) {
  switch (digest) {
    case DigestSource::Executable:
      return "; matches the SHA-256 digest embedded beside it";
    case DigestSource::NoneInExecutable:
      return "; the executable carries no SHA-256 digest of its package (embed it again to add one)";
    case DigestSource::DigestFile:
      return "; matches the SHA-256 digest in " + pathText(digestFilePath(package).filename());
    case DigestSource::None:
      break;
  }
  return {};
}

}  // namespace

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
              << " bytes unpacked" << describeDigest(package, opened.digest) << '\n';
  return kExitOk;
}
