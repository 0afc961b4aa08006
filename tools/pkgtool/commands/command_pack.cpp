// pkgtool pack DIR -o PACKAGE [--store] [--store-index] [--best]
//
// Every regular file directly in DIR becomes one entry, named by its file
// name in code page 932, with its last-write time. Entries are in name order
// without regard to the case of ASCII letters (ties by the plain bytes), so
// the same folder always gives the same package.
#include <algorithm>

#include "commands/commands.h"
#include "archive/entry_names.h"
#include "system/file_io.h"
#include "check/manifest_check.h"
#include "system/os_services.h"
#include "package/package_format.h"
#include "archive/package_assembly.h"
#include "system/progress.h"

namespace {

constexpr const char* kPrefix = "pkgtool pack: ";

struct SourceFile {
  std::filesystem::path path;
  std::string utf8Name;
  std::string cp932Name;
  uint64_t size = 0;
};

// Whether `inner` is `outer` or lies somewhere below it.
bool liesInside(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  std::error_code code;
  const std::filesystem::path innerFull = std::filesystem::weakly_canonical(inner, code);
  if (code) return false;
  const std::filesystem::path outerFull = std::filesystem::weakly_canonical(outer, code);
  if (code) return false;
  const std::filesystem::path relative = innerFull.lexically_relative(outerFull);
  return !relative.empty() && *relative.begin() != "..";
}

// The regular files directly in the folder, with their names checked. Prints
// every refused name; false when there was one.
bool collectFiles(const PackArguments& arguments, const ToolStreams& streams, std::vector<SourceFile>& files) {
  std::error_code listingError;
  std::filesystem::directory_iterator listing(arguments.folder, listingError);
  bool ok = true;
  // Stepped with an error code: a folder that cannot be listed (or changes
  // while it is listed) ends the listing with a message, not an exception.
  for (; !listingError && listing != std::filesystem::directory_iterator(); listing.increment(listingError)) {
    const std::filesystem::directory_entry& item = *listing;
    std::error_code code;
    SourceFile file;
    file.path = item.path();
    file.utf8Name = pathText(item.path().filename());
    if (!item.is_regular_file(code)) {
      streams.err << kPrefix << "note: skipping \"" << file.utf8Name
                  << "\": a package holds only the files directly in the folder\n";
      continue;
    }
    std::string error;
    std::string reason;
    if (!encodeEntryName(file.utf8Name, file.cp932Name, error)) {
      streams.err << kPrefix << error << '\n';
      ok = false;
      continue;
    }
    if (!isPlainFileName(file.cp932Name, reason)) {
      streams.err << kPrefix << "the name \"" << file.utf8Name << "\" cannot be an entry: " << reason << '\n';
      ok = false;
      continue;
    }
    file.size = item.file_size(code);
    if (code) {
      streams.err << kPrefix << "cannot read the size of \"" << file.utf8Name << "\": " << code.message() << '\n';
      ok = false;
      continue;
    }
    if (file.size > 0xFFFFFFFFu) {
      streams.err << kPrefix << "\"" << file.utf8Name << "\" is 4 GiB or larger; an entry holds less\n";
      ok = false;
      continue;
    }
    files.push_back(std::move(file));
  }
  if (listingError) {
    streams.err << kPrefix << "cannot list " << pathText(arguments.folder) << ": " << listingError.message() << '\n';
    return false;
  }
  return ok;
}

// Names the updater could not tell apart: it finds entries without regard to
// case, so only the first of two such names would ever be read.
bool refuseNamesEqualInCase(const std::vector<SourceFile>& files, const ToolStreams& streams) {
  bool ok = true;
  for (size_t i = 1; i < files.size(); ++i) {
    if (compareNamesNoCase(files[i - 1].cp932Name, files[i].cp932Name) == 0) {
      streams.err << kPrefix << "\"" << files[i - 1].utf8Name << "\" and \"" << files[i].utf8Name
                  << "\" differ only in case; the updater could only ever read the first\n";
      ok = false;
    }
  }
  return ok;
}

bool readInputs(const std::vector<SourceFile>& files, const PackArguments& arguments, const ToolStreams& streams,
                std::vector<PackageInput>& inputs) {
  for (const SourceFile& file : files) {
    PackageInput input;
    input.name = file.cp932Name;
    input.compress = !arguments.storeEntries;
    std::string error;
    if (!readLastWriteTime(file.path, &input.fileTime, error) || !readWholeFile(file.path, input.data, error)) {
      streams.err << kPrefix << error << '\n';
      return false;
    }
    inputs.push_back(std::move(input));
  }
  return true;
}

// The manifest's findings, as warnings: the package is still written.
void warnAboutManifest(const std::vector<PackageInput>& inputs, const ToolStreams& streams) {
  std::vector<std::string> names;
  const PackageInput* manifest = nullptr;
  for (const PackageInput& input : inputs) {
    names.push_back(input.name);
    if (compareNamesNoCase(input.name, "UPDATE.INI") == 0 && manifest == nullptr) manifest = &input;
  }
  if (manifest == nullptr) return;
  const std::string_view text(reinterpret_cast<const char*>(manifest->data.data()), manifest->data.size());
  for (const ManifestFinding& finding : checkManifest(text, names)) {
    streams.err << kPrefix << "warning: " << formatFinding(finding) << '\n';
  }
}

}  // namespace

int runPack(const PackArguments& arguments, const ToolStreams& streams) {
  std::error_code code;
  if (!std::filesystem::is_directory(arguments.folder, code)) {
    const bool exists = std::filesystem::exists(arguments.folder, code);
    streams.err << kPrefix << (exists ? "not a folder: " : "no such folder: ") << pathText(arguments.folder) << '\n';
    return kExitFailure;
  }
  if (liesInside(arguments.output, arguments.folder)) {
    streams.err << kPrefix << "the output " << pathText(arguments.output) << " lies inside the folder being packed; "
                << "write it elsewhere\n";
    return kExitFailure;
  }
  std::string error;
  if (!checkOutputPath(arguments.output, arguments.force, error)) {
    streams.err << kPrefix << error << '\n';
    return kExitFailure;
  }
  std::vector<SourceFile> files;
  if (!collectFiles(arguments, streams, files)) return kExitFailure;
  if (files.empty()) {
    streams.err << kPrefix << pathText(arguments.folder) << " has no files to pack\n";
    return kExitFailure;
  }
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return precedesInPackage(a.cp932Name, b.cp932Name); });
  if (!refuseNamesEqualInCase(files, streams)) return kExitFailure;
  if (std::none_of(files.begin(), files.end(),
                   [](const SourceFile& file) { return compareNamesNoCase(file.cp932Name, "UPDATE.INI") == 0; })) {
    streams.err << kPrefix << pathText(arguments.folder)
                << " has no UPDATE.INI: the updater cannot run without its manifest\n";
    return kExitFailure;
  }
  uint64_t total = 0;
  for (const SourceFile& file : files) total += alignDataSize(file.size);
  if (total > 0xFFFFFFFFu) {
    streams.err << kPrefix << "the files add up to more than a package can hold (4 GiB)\n";
    return kExitFailure;
  }

  std::vector<PackageInput> inputs;
  if (!readInputs(files, arguments, streams, inputs)) return kExitFailure;
  warnAboutManifest(inputs, streams);

  PackOptions options;
  options.compressIndex = !arguments.storeIndex;
  options.level = arguments.best ? CompressionLevel::Best : CompressionLevel::Default;
  uint64_t inputBytes = 0;
  for (const PackageInput& input : inputs) inputBytes += input.data.size();
  Progress progress = startProgress(streams, "pack", inputBytes);
  const std::vector<uint8_t> image = assemblePackage(inputs, options, progress);
  finishProgress(progress);
  if (image.empty()) {
    streams.err << kPrefix << "the package would be larger than 4 GiB\n";
    return kExitFailure;
  }
  if (!writeFileAtomically(arguments.output, image, nullptr, error, arguments.force)) {
    streams.err << kPrefix << error << '\n';
    return kExitFailure;
  }
  streams.out << "packed " << inputs.size() << " files (" << inputBytes << " bytes) into " << pathText(arguments.output)
              << " (" << image.size() << " bytes)\n";
  return kExitOk;
}
