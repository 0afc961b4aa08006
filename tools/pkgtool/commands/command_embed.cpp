// pkgtool embed --stub UPDATER.EXE --package PACKAGE -o OUT.EXE [--icon FILE.ico] [--force]
//
// A copy of the updater with the package as its resource "UPDATE" 102
// (language 0x0411), replacing one that is there, the package's SHA-256
// digest beside it (id 103), version information from the package's
// UPDATE.INI and, when asked, an icon. The package must be sound (the checks
// of pkgtool verify, PACKAGE.sha256 among them when it is there) before it is
// embedded: a digest made of a damaged package would vouch for it.
#include "commands/commands.h"
#include "commands/updater_resources.h"
#include "system/file_io.h"
#include "system/os_services.h"
#include "archive/package_faults.h"
#include "archive/package_file.h"
#include "pe/resource_embed.h"

namespace {

constexpr std::string_view kPrefix = "pkgtool embed: ";

bool openSoundPackage(const std::filesystem::path& path, std::vector<uint8_t> bytes, OpenedPackage& opened,
                      const ToolStreams& streams) {
  if (bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'Z') {
    streams.err << kPrefix << pathText(path) << " is an executable, not a package\n";
    return false;
  }
  std::string error;
  if (!openBarePackage(path, std::move(bytes), opened, error)) {
    streams.err << kPrefix << error << '\n';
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

int makeUpdaterExecutable(const std::filesystem::path& stub, const OpenedPackage& package, const EmbedOptions& options,
                          const ToolStreams& streams, std::string_view prefix, std::vector<uint8_t>& executable) {
  std::vector<uint8_t> stubBytes;
  std::string error;
  if (!readWholeFile(stub, stubBytes, error)) {
    streams.err << prefix << error << '\n';
    return 0;
  }
  std::vector<std::string> notes;
  ResourcePlan plan;
  if (!planUpdaterResources(package, options, plan, notes, error)) {
    streams.err << prefix << error << '\n';
    return 0;
  }
  if (!embedResources(stubBytes, plan, executable, notes, error)) {
    streams.err << prefix << pathText(stub) << ": " << error << '\n';
    return 0;
  }
  for (const std::string& note : notes) streams.err << prefix << "note: " << note << '\n';
  return 1;
}

int runEmbed(const EmbedArguments& arguments, const ToolStreams& streams) {
  std::string error;
  if (!checkOutputPath(arguments.output, arguments.force, error)) {
    streams.err << kPrefix << error << '\n';
    return kExitFailure;
  }
  std::vector<uint8_t> bytes;
  if (!readWholeFile(arguments.package, bytes, error)) {
    streams.err << kPrefix << error << '\n';
    return kExitFailure;
  }
  OpenedPackage package;
  if (!openSoundPackage(arguments.package, std::move(bytes), package, streams)) {
    streams.err << kPrefix << "the package was not embedded\n";
    return kExitFailure;
  }
  std::vector<uint8_t> executable;
  if (!makeUpdaterExecutable(arguments.stub, package, arguments.options, streams, kPrefix, executable)) {
    return kExitFailure;
  }
  if (!writeFileAtomically(arguments.output, executable, nullptr, error, arguments.force)) {
    streams.err << kPrefix << error << '\n';
    return kExitFailure;
  }
  return kExitOk;
}
