// pkgtool build DIR --stub UPDATER.EXE -o OUT.EXE [pack options] [embed options]
//
// pack, check and embed in one step: the folder is packed in memory, the
// package is verified (every entry decoded) and its manifest checked
// strictly (a warning fails the build as an error does), then embedded into
// a copy of the stub. Only the executable is written, and nothing at all
// when a step fails.
#include "archive/package_faults.h"
#include "commands/commands.h"
#include "pe/pe_image.h"
#include "system/file_io.h"
#include "system/os_services.h"

namespace {

constexpr std::string_view kPrefix = "pkgtool build: ";

// The stub is read now, so that a wrong one fails before the long packing.
int checkStub(const std::filesystem::path& stub, const ToolStreams& streams) {
  std::vector<uint8_t> bytes;
  std::string error;
  PeLayout layout{};
  if (!readWholeFile(stub, bytes, error)) {
    streams.err << kPrefix << error << '\n';
    return 0;
  }
  if (!readPeLayout(bytes, layout, error)) {
    streams.err << kPrefix << pathText(stub) << ": " << error << '\n';
    return 0;
  }
  return 1;
}

int verifyPacked(const OpenedPackage& opened, const ToolStreams& streams) {
  Progress silent;
  const std::vector<PackageFault> faults = findPackageFaults(opened, silent);
  for (const PackageFault& fault : faults) streams.err << kPrefix << fault.entry << ": " << fault.message << '\n';
  return faults.empty() ? 1 : 0;
}

int refuse(const ToolStreams& streams, const char* why) {
  streams.err << kPrefix << why << "; nothing was written\n";
  return kExitFailure;
}

}  // namespace

int runBuild(const BuildArguments& arguments, const ToolStreams& streams) {
  if (!checkPackFolderAndOutput(arguments.pack, streams, kPrefix) || !checkStub(arguments.stub, streams)) {
    return kExitFailure;
  }
  PackedFolder packed;
  if (!packFolder(arguments.pack, streams, kPrefix, false, packed)) return refuse(streams, "packing failed");

  OpenedPackage opened;
  std::string error;
  if (!openPackageImage(std::move(packed.image), opened, error)) {
    streams.err << kPrefix << error << '\n';
    return refuse(streams, "the package does not open");
  }
  if (!verifyPacked(opened, streams)) return refuse(streams, "the package does not decode");
  if (checkPackage(opened, pathText(arguments.pack.folder), true, streams) != kExitOk) {
    return refuse(streams, "the check found problems (see above)");
  }

  std::vector<uint8_t> executable;
  if (!makeUpdaterExecutable(arguments.stub, opened, arguments.options, streams, kPrefix, executable)) {
    return refuse(streams, "embedding failed");
  }
  const size_t packageBytes = opened.image.size();
  opened = OpenedPackage{};
  if (!writeFileAtomically(arguments.pack.output, executable, nullptr, error, arguments.pack.force)) {
    streams.err << kPrefix << error << '\n';
    return kExitFailure;
  }
  streams.out << "built " << pathText(arguments.pack.output) << " (" << executable.size() << " bytes): "
              << packed.files << " files (" << packed.inputBytes << " bytes) in a package of " << packageBytes
              << " bytes\n";
  return kExitOk;
}
