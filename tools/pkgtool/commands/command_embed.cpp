// pkgtool embed --stub UPDATER.EXE --package PACKAGE -o OUT.EXE
//
// A copy of the updater with the package as its resource "UPDATE" 102
// (language 0x0411), replacing one that is there. The package must be sound
// (the checks of pkgtool verify) before it is embedded.
#include "commands/commands.h"
#include "system/file_io.h"
#include "system/os_services.h"
#include "archive/package_faults.h"
#include "archive/package_file.h"
#include "pe/resource_embed.h"

namespace {

constexpr const char* kPrefix = "pkgtool embed: ";

bool isSoundPackage(const std::filesystem::path& path, std::vector<uint8_t> bytes, const ToolStreams& streams) {
  if (bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'Z') {
    streams.err << kPrefix << pathText(path) << " is an executable, not a package\n";
    return false;
  }
  OpenedPackage opened;
  std::string error;
  if (!openPackageImage(std::move(bytes), opened, error)) {
    streams.err << kPrefix << pathText(path) << ": " << error << '\n';
    return false;
  }
  Progress silent;
  const std::vector<PackageFault> faults = findPackageFaults(opened, silent);
  for (const PackageFault& fault : faults) {
    streams.err << kPrefix << pathText(path) << ": " << fault.entry << ": " << fault.message << '\n';
  }
  return faults.empty();
}

}  // namespace

int embedPackageImage(const EmbedArguments& arguments, std::span<const uint8_t> package, const ToolStreams& streams,
                      std::string_view prefix, std::vector<uint8_t>& executable) {
  std::vector<uint8_t> stub;
  std::string error;
  if (!readWholeFile(arguments.stub, stub, error)) {
    streams.err << prefix << error << '\n';
    return 0;
  }
  std::vector<std::string> notes;
  if (!embedPackage(stub, package, executable, notes, error)) {
    streams.err << prefix << pathText(arguments.stub) << ": " << error << '\n';
    return 0;
  }
  for (const std::string& note : notes) streams.err << prefix << "note: " << note << '\n';
  return 1;
}

int runEmbed(const EmbedArguments& arguments, const ToolStreams& streams) {
  std::vector<uint8_t> package;
  std::string error;
  if (!checkOutputPath(arguments.output, arguments.force, error)) {
    streams.err << kPrefix << error << '\n';
    return kExitFailure;
  }
  if (!readWholeFile(arguments.package, package, error)) {
    streams.err << kPrefix << error << '\n';
    return kExitFailure;
  }
  if (!isSoundPackage(arguments.package, package, streams)) {
    streams.err << kPrefix << "the package was not embedded\n";
    return kExitFailure;
  }
  std::vector<uint8_t> output;
  if (!embedPackageImage(arguments, package, streams, kPrefix, output)) return kExitFailure;
  if (!writeFileAtomically(arguments.output, output, nullptr, error, arguments.force)) {
    streams.err << kPrefix << error << '\n';
    return kExitFailure;
  }
  return kExitOk;
}
