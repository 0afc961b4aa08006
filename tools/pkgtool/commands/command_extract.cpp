// pkgtool extract PACKAGE -C DIR [NAME...]
//
// Writes every entry, or the named ones (matched without regard to case, as
// the updater looks them up), into DIR with their file times. Every name is
// checked before anything is written: a name that is not a plain file name
// (one that would land outside DIR, among others) refuses the whole
// extraction. Each file is written to a temporary file and then moved into
// place, so an interrupted extraction leaves no partial file.
#include <algorithm>

#include "commands/commands.h"
#include "archive/entry_names.h"
#include "system/file_io.h"
#include "system/os_services.h"
#include "archive/package_file.h"
#include "system/progress.h"

namespace {

constexpr const char* kPrefix = "pkgtool extract: ";

struct Selected {
  const FoundEntry* entry;
  std::string utf8Name;
};

// The entries to write, in package order; of two entries whose names differ
// only in case, only the first (the one the updater reads).
bool selectEntries(const OpenedPackage& package, const std::vector<std::string>& wanted, const ToolStreams& streams,
                   std::vector<const FoundEntry*>& selected) {
  if (wanted.empty()) {
    for (const FoundEntry& entry : package.entries) {
      if (findEntryNoCase(package, entryNameOf(entry)) == &entry) {
        selected.push_back(&entry);
      } else {
        streams.err << kPrefix << "note: skipping a second entry \"" << displayName(entryNameOf(entry))
                    << "\": the updater only ever reads the first of that name\n";
      }
    }
    return true;
  }
  bool ok = true;
  for (const std::string& name : wanted) {
    std::string cp932;
    std::string error;
    const FoundEntry* entry = encodeEntryName(name, cp932, error) ? findEntryNoCase(package, cp932) : nullptr;
    if (entry == nullptr) {
      streams.err << kPrefix << "the package has no entry \"" << name << "\"\n";
      ok = false;
    } else if (std::find(selected.begin(), selected.end(), entry) == selected.end()) {
      selected.push_back(entry);
    }
  }
  return ok;
}

bool checkNames(const std::vector<const FoundEntry*>& entries, const ToolStreams& streams,
                std::vector<Selected>& selected) {
  bool ok = true;
  for (const FoundEntry* entry : entries) {
    const std::string name = entryNameOf(*entry);
    std::string utf8;
    std::string reason;
    if (!decodeEntryName(name, utf8)) {
      reason = "the name is not valid code page 932 text";
    } else if (isPlainFileName(name, reason)) {
      selected.push_back({entry, utf8});
      continue;
    }
    streams.err << kPrefix << "refusing the entry \"" << displayName(name) << "\": " << reason << '\n';
    ok = false;
  }
  return ok;
}

}  // namespace

int runExtract(const ExtractArguments& arguments, const ToolStreams& streams) {
  OpenedPackage opened;
  std::string error;
  if (!openPackageFile(arguments.package, opened, error)) {
    streams.err << kPrefix << error << '\n';
    return kExitFailure;
  }
  std::vector<const FoundEntry*> entries;
  std::vector<Selected> selected;
  if (!selectEntries(opened, arguments.names, streams, entries) || !checkNames(entries, streams, selected)) {
    streams.err << kPrefix << "nothing was written\n";
    return kExitFailure;
  }
  std::error_code code;
  std::filesystem::create_directories(arguments.folder, code);
  std::error_code kind;
  if (!std::filesystem::is_directory(arguments.folder, kind)) {
    const std::string reason = code ? code.message() : "it is not a folder";
    streams.err << kPrefix << "cannot make the folder " << pathText(arguments.folder) << ": " << reason << '\n';
    return kExitFailure;
  }

  uint64_t total = 0;
  for (const Selected& item : selected) total += item.entry->unpackedSize;
  Progress progress = startProgress(streams, "extract", total);
  int result = kExitOk;
  std::vector<uint8_t> bytes;
  for (const Selected& item : selected) {
    const std::filesystem::path target = arguments.folder / pathFromUtf8(item.utf8Name);
    setProgressItem(progress, item.utf8Name);
    if (!decodePackageEntry(opened, *item.entry, bytes, error)) {
      streams.err << kPrefix << item.utf8Name << ": " << error << '\n';
      result = kExitFailure;
    } else if (!writeFileAtomically(target, bytes, &item.entry->fileTime, error, arguments.force)) {
      streams.err << kPrefix << error << '\n';
      result = kExitFailure;
    }
    advanceProgress(progress, item.entry->unpackedSize);
  }
  finishProgress(progress);
  return result;
}
