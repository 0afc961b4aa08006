// pkgtool pack DIR -o PACKAGE [--store] [--store-index] [--best] [-j N] [--sha256] [--force]
//
// Every regular file directly in DIR becomes one entry, named by its file
// name in code page 932, with its last-write time. Entries are in name order
// without regard to the case of ASCII letters (ties by the plain bytes), so
// the same folder always gives the same package, whatever the number of
// threads that compress it. With --sha256 the package's digest goes beside
// it into PACKAGE.sha256.
#include <algorithm>

#include "commands/commands.h"
#include "archive/digest_file.h"
#include "archive/entry_names.h"
#include "system/file_io.h"
#include "check/manifest_check.h"
#include "system/os_services.h"
#include "package/package_format.h"
#include "archive/package_assembly.h"
#include "system/progress.h"
#include "system/tool_io.h"

namespace {

struct SourceFile {
  std::filesystem::path path;
  std::string utf8Name;
  std::string cp932Name;
  uint64_t size = 0;
  FileTicks fileTime = 0;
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
bool collectFiles(const PackArguments& arguments, const ToolStreams& streams, std::string_view prefix,
                  std::vector<SourceFile>& files) {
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
      streams.err << prefix << "note: skipping \"" << file.utf8Name
                  << "\": a package holds only the files directly in the folder\n";
      continue;
    }
    std::string error;
    std::string reason;
    if (!encodeEntryName(file.utf8Name, file.cp932Name, error)) {
      streams.err << prefix << error << '\n';
      ok = false;
      continue;
    }
    if (!isPlainFileName(file.cp932Name, reason)) {
      streams.err << prefix << "the name \"" << file.utf8Name << "\" cannot be an entry: " << reason << '\n';
      ok = false;
      continue;
    }
    file.size = item.file_size(code);
    if (code) {
      streams.err << prefix << "cannot read the size of \"" << file.utf8Name << "\": " << code.message() << '\n';
      ok = false;
      continue;
    }
    if (!readLastWriteTime(file.path, &file.fileTime, error)) {
      streams.err << prefix << error << '\n';
      ok = false;
      continue;
    }
    if (file.size > 0xFFFFFFFFu) {
      streams.err << prefix << "\"" << file.utf8Name << "\" is 4 GiB or larger; an entry holds less\n";
      ok = false;
      continue;
    }
    files.push_back(std::move(file));
  }
  if (listingError) {
    streams.err << prefix << "cannot list " << pathText(arguments.folder) << ": " << listingError.message() << '\n';
    return false;
  }
  return ok;
}

// Names the updater could not tell apart: it finds entries without regard to
// case, so only the first of two such names would ever be read.
bool refuseNamesEqualInCase(const std::vector<SourceFile>& files, const ToolStreams& streams, std::string_view prefix) {
  bool ok = true;
  for (size_t i = 1; i < files.size(); ++i) {
    if (compareNamesNoCase(files[i - 1].cp932Name, files[i].cp932Name) == 0) {
      streams.err << prefix << "\"" << files[i - 1].utf8Name << "\" and \"" << files[i].utf8Name
                  << "\" differ only in case; the updater could only ever read the first\n";
      ok = false;
    }
  }
  return ok;
}

// The manifest's findings, shown as the check shows them (the folder in
// front of each file name); the package is still written. The check reads
// the bytes of UPDATE.INI and of the agreement and intro texts it names.
void showManifestFindings(const std::vector<SourceFile>& files, size_t manifestIndex,
                          const std::vector<uint8_t>& manifest, const PackArguments& arguments,
                          const ToolStreams& streams, std::string_view prefix) {
  const std::string_view manifestText(reinterpret_cast<const char*>(manifest.data()), manifest.size());
  const std::vector<std::string> textNames = textEntriesNamed(manifestText);
  std::vector<std::vector<uint8_t>> texts(files.size());
  std::vector<CheckedEntry> entries;
  for (size_t index = 0; index < files.size(); ++index) {
    const SourceFile& file = files[index];
    CheckedEntry entry{file.cp932Name, file.size, std::nullopt};
    if (index == manifestIndex) {
      entry.bytes = manifestText;
    } else if (std::any_of(textNames.begin(), textNames.end(),
                           [&](const std::string& name) { return compareNamesNoCase(name, file.cp932Name) == 0; })) {
      std::string error;
      // A text that cannot be read here fails the packing later, with its reason.
      if (readWholeFile(file.path, texts[index], error)) {
        entry.bytes = std::string_view(reinterpret_cast<const char*>(texts[index].data()), texts[index].size());
      }
    }
    entries.push_back(std::move(entry));
  }
  const CheckOutcome outcome = runManifestCheck(entries, false, pathText(arguments.folder), streams.err);
  if (outcome.errors != 0 || outcome.warnings != 0) {
    streams.err << prefix << "the check of UPDATE.INI found " << describeOutcome(outcome)
                << "; the package is written all the same\n";
  }
}

}  // namespace

int checkPackFolderAndOutput(const PackArguments& arguments, const ToolStreams& streams, std::string_view prefix) {
  std::error_code code;
  if (!std::filesystem::is_directory(arguments.folder, code)) {
    const bool exists = std::filesystem::exists(arguments.folder, code);
    streams.err << prefix << (exists ? "not a folder: " : "no such folder: ") << pathText(arguments.folder) << '\n';
    return 0;
  }
  if (liesInside(arguments.output, arguments.folder)) {
    streams.err << prefix << "the output " << pathText(arguments.output) << " lies inside the folder being packed; "
                << "write it elsewhere\n";
    return 0;
  }
  std::string error;
  if (!checkOutputPath(arguments.output, arguments.force, error)) {
    streams.err << prefix << error << '\n';
    return 0;
  }
  return 1;
}

int packFolder(const PackArguments& arguments, const ToolStreams& streams, std::string_view prefix, bool showFindings,
               PackedFolder& packed) {
  std::vector<SourceFile> files;
  if (!collectFiles(arguments, streams, prefix, files)) return 0;
  if (files.empty()) {
    streams.err << prefix << pathText(arguments.folder) << " has no files to pack\n";
    return 0;
  }
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return precedesInPackage(a.cp932Name, b.cp932Name); });
  if (!refuseNamesEqualInCase(files, streams, prefix)) return 0;
  const auto manifest = std::find_if(files.begin(), files.end(), [](const SourceFile& file) {
    return compareNamesNoCase(file.cp932Name, "UPDATE.INI") == 0;
  });
  if (manifest == files.end()) {
    streams.err << prefix << pathText(arguments.folder)
                << " has no UPDATE.INI: the updater cannot run without its manifest\n";
    return 0;
  }
  uint64_t total = 0;
  for (const SourceFile& file : files) total += alignDataSize(file.size);
  if (total > 0xFFFFFFFFu) {
    streams.err << prefix << "the files add up to more than a package can hold (4 GiB)\n";
    return 0;
  }
  std::string error;
  std::vector<uint8_t> manifestBytes;
  if (!readWholeFile(manifest->path, manifestBytes, error)) {
    streams.err << prefix << error << '\n';
    return 0;
  }
  const size_t manifestIndex = static_cast<size_t>(manifest - files.begin());
  if (showFindings) showManifestFindings(files, manifestIndex, manifestBytes, arguments, streams, prefix);

  std::vector<PackSource> sources;
  for (const SourceFile& file : files) sources.push_back({file.cp932Name, file.size, file.fileTime, !arguments.storeEntries});
  // Files are read when the compression comes to them, so that only a few
  // are in memory at a time; the manifest is read once.
  const LoadSource load = [&](size_t index, std::vector<uint8_t>& bytes, std::string& reason) {
    if (index == manifestIndex) {
      bytes = manifestBytes;
      return 1;
    }
    return readWholeFile(files[index].path, bytes, reason);
  };
  PackOptions options;
  options.compressIndex = !arguments.storeIndex;
  options.level = arguments.best ? CompressionLevel::Best : CompressionLevel::Default;
  packed.files = files.size();
  packed.inputBytes = 0;
  for (const SourceFile& file : files) packed.inputBytes += file.size;
  Progress progress = startProgress(streams, "pack", packed.inputBytes);
  const unsigned threads = arguments.threads != 0 ? arguments.threads : processorCount();
  const int assembled = assemblePackage(sources, load, options, threads, progress, packed.image, error);
  finishProgress(progress);
  if (!assembled) {
    streams.err << prefix << error << '\n';
    return 0;
  }
  return 1;
}

int runPack(const PackArguments& arguments, const ToolStreams& streams) {
  constexpr std::string_view kPrefix = "pkgtool pack: ";
  PackedFolder packed;
  if (!checkPackFolderAndOutput(arguments, streams, kPrefix) || !packFolder(arguments, streams, kPrefix, true, packed)) {
    return kExitFailure;
  }
  std::string error;
  if (!writeFileAtomically(arguments.output, packed.image, nullptr, error, arguments.force)) {
    streams.err << kPrefix << error << '\n';
    return kExitFailure;
  }
  if (arguments.writeDigest && !writeDigestFile(arguments.output, packed.image, error)) {
    streams.err << kPrefix << "the package was written, but not its digest: " << error << '\n';
    return kExitFailure;
  }
  if (!arguments.writeDigest && checkDigestFile(arguments.output, packed.image, error) == DigestFileCheck::Fails) {
    streams.err << kPrefix << "note: " << pathText(digestFilePath(arguments.output))
                << " is not this package's digest; pack with --sha256 to write it again, or remove it\n";
  }
  streams.out << "packed " << packed.files << " files (" << packed.inputBytes << " bytes) into "
              << pathText(arguments.output) << " (" << packed.image.size() << " bytes)\n";
  return kExitOk;
}
