// pkgtool packs entry by entry (for its progress bar); the package must be
// byte for byte the one buildPackage makes.
#include <gtest/gtest.h>

#include "archive/package_assembly.h"
#include "tool_fixture.h"

namespace {

std::vector<PackageInput> sampleEntries() {
  std::vector<PackageInput> entries;
  entries.push_back({"A.BIN", noiseBytes(3000), 1, true});             // stored: compression does not help
  entries.push_back({"EMPTY.TXT", {}, 2, true});
  entries.push_back({"GAME.EXE", compressibleBytes(40000), 3, true});
  entries.push_back({"UPDATE.INI", compressibleBytes(17), 4, true});
  entries.push_back({"日本語.txt", compressibleBytes(5000), 5, false});  // stored on request
  return entries;
}

TEST(AssemblePackage, MatchesBuildPackageForEveryOption) {
  const std::vector<PackageInput> entries = sampleEntries();
  for (const bool compressIndex : {true, false}) {
    for (const CompressionLevel level : {CompressionLevel::Default, CompressionLevel::Best}) {
      PackOptions options;
      options.compressIndex = compressIndex;
      options.level = level;
      Progress progress;
      progress.total = 48017;
      EXPECT_EQ(assemblePackage(entries, options, progress), buildPackage(entries, options))
          << "compressIndex " << compressIndex << " best " << (level == CompressionLevel::Best);
      EXPECT_EQ(progress.done, progress.total);
    }
  }
}

TEST(AssemblePackage, RefusesWhatBuildPackageRefuses) {
  std::vector<PackageInput> entries = sampleEntries();
  entries[1].name = std::string(260, 'x');
  Progress progress;
  EXPECT_TRUE(assemblePackage(entries, PackOptions{}, progress).empty());
}

}  // namespace
