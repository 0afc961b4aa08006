/*
 * Checks every entry of an opened package and collects each fault instead of stopping at the
 * first. For each entry, it checks the name's encoding and form, whether a case-folded lookup
 * finds that same entry, and whether the entry's data decodes. At the end it checks for
 * UPDATE.INI. One decode buffer is reused across all entries.
 */
#include "archive/package_faults.h"

#include "archive/entry_names.h"

std::vector<PackageFault> findPackageFaults(const OpenedPackage& package, Progress& progress) {
  std::vector<PackageFault> faults;
  std::vector<uint8_t> bytes;
  for (const FoundEntry& entry : package.entries) {
    const std::string name = entryNameOf(entry);
    const std::string shown = displayName(name);
    std::string utf8;
    std::string reason;
    if (!decodeEntryName(name, utf8)) {
      faults.push_back({shown, "the name is not valid code page 932 text"});
    } else if (!isPlainFileName(name, reason)) {
      faults.push_back({shown, reason});
    }
    // findEntryNoCase returns the earliest entry that folds equal. So for a pair, only the later
    // entry is reported.
    if (findEntryNoCase(package, name) != &entry) {
      faults.push_back({shown, "a second entry of this name: the updater only ever reads the first"});
    }
    std::string error;
    // The decoded bytes are thrown away. Only success or failure matters here.
    if (!decodePackageEntry(package, entry, bytes, error)) faults.push_back({shown, error});
    advanceProgress(progress, entry.unpackedSize);
  }
  if (findEntryNoCase(package, "UPDATE.INI") == nullptr) {
    faults.push_back({"UPDATE.INI", "missing: the updater cannot run without its manifest"});
  }
  return faults;
}
