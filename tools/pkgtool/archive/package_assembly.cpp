#include "archive/package_assembly.h"

std::vector<uint8_t> assemblePackage(std::span<const PackageInput> entries, const PackOptions& options,
                                     Progress& progress) {
  PackageBuilder builder = startPackage();
  for (const PackageInput& entry : entries) {
    if (!addPackageEntry(builder, entry, options)) return {};
    advanceProgress(progress, entry.data.size());
  }
  return finishPackage(builder, options);
}
