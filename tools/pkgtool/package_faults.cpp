#include "package_faults.h"

#include "entry_names.h"

std::vector<PackageFault> findPackageFaults(const OpenedPackage& package, Progress& progress) {
  std::vector<PackageFault> faults;
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < package.entries.size(); ++i) {
    const FoundEntry& entry = package.entries[i];
    const std::string name = entryNameOf(entry);
    const std::string shown = displayName(name);
    std::string utf8;
    std::string reason;
    if (!decodeEntryName(name, utf8)) {
      faults.push_back({shown, "the name is not valid code page 932 text"});
    } else if (!isPlainFileName(name, reason)) {
      faults.push_back({shown, reason});
    }
    for (size_t j = 0; j < i; ++j) {
      if (compareNamesNoCase(entryNameOf(package.entries[j]), name) == 0) {
        faults.push_back({shown, "a second entry of this name: the updater only ever reads the first"});
        break;
      }
    }
    std::string error;
    if (!decodePackageEntry(package, entry, bytes, error)) faults.push_back({shown, error});
    advanceProgress(progress, entry.unpackedSize);
  }
  if (findEntryNoCase(package, "UPDATE.INI") == nullptr) {
    faults.push_back({"UPDATE.INI", "missing: the updater cannot run without its manifest"});
  }
  return faults;
}
