// pkgtool embed --stub UPDATER.EXE --package PACKAGE -o OUT.EXE
//
// A copy of the updater with the package as its resource "UPDATE" 102
// (language 0x0411), replacing one that is there, and the package's SHA-256
// digest beside it (id 103). The package must be sound (the checks of
// pkgtool verify, PACKAGE.sha256 among them when it is there) before it is
// embedded: a digest made of a damaged package would vouch for it.
#include "commands/commands.h"
#include "system/file_io.h"
#include "system/os_services.h"
#include "archive/digest_file.h"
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
  std::string error;
  if (checkDigestFile(path, bytes, error) == DigestFileCheck::Fails) {
    streams.err << kPrefix << error << '\n';
    return false;
  }
  OpenedPackage opened;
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

int runEmbed(const EmbedArguments& arguments, const ToolStreams& streams) {
  std::vector<uint8_t> stub;
  std::vector<uint8_t> package;
  std::string error;
  if (!readWholeFile(arguments.stub, stub, error) || !readWholeFile(arguments.package, package, error)) {
    streams.err << kPrefix << error << '\n';
    return kExitFailure;
  }
  if (!isSoundPackage(arguments.package, package, streams)) {
    streams.err << kPrefix << "the package was not embedded\n";
    return kExitFailure;
  }
  std::vector<uint8_t> output;
  std::vector<std::string> notes;
  if (!embedPackage(stub, package, output, notes, error)) {
    streams.err << kPrefix << pathText(arguments.stub) << ": " << error << '\n';
    return kExitFailure;
  }
  for (const std::string& note : notes) streams.err << kPrefix << "note: " << note << '\n';
  if (!writeFileAtomically(arguments.output, output, nullptr, error)) {
    streams.err << kPrefix << error << '\n';
    return kExitFailure;
  }
  return kExitOk;
}
