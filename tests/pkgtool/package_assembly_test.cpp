// pkgtool packs with the compression spread over threads; the package must
// be byte for byte the one buildPackage makes, whatever the number of
// threads, and a source that cannot be loaded stops the packing.
#include <gtest/gtest.h>

#include <atomic>

#include "archive/package_assembly.h"
#include "package/token_stream.h"
#include "tool_fixture.h"

namespace {

std::vector<PackageInput> sampleEntries() {
  // kSegmentSize + 12345 compressible bytes plus kSegmentSize noise bytes inserted in the middle
  // make 2 × kSegmentSize + 12345 bytes, so the entry spans three segments and one of them holds
  // only noise.
  std::vector<uint8_t> large = compressibleBytes(kSegmentSize + 12345);  // three segments, one of noise
  const std::vector<uint8_t> noise = noiseBytes(kSegmentSize);
  large.insert(large.begin() + kSegmentSize / 2, noise.begin(), noise.end());
  std::vector<PackageInput> entries;
  // The fields are the name, the bytes, a file time of 1 to 7 and whether compression is allowed;
  // the last entry sets that to false.
  entries.push_back({"A.BIN", noiseBytes(3000), 1, true});  // stored: compression does not help
  entries.push_back({"BIG.DAT", large, 2, true});
  entries.push_back({"EMPTY.TXT", {}, 3, true});
  entries.push_back({"GAME.EXE", compressibleBytes(40000), 4, true});
  entries.push_back({"NOISE.BIN", noiseBytes(kSegmentSize + 7), 5, true});  // stored, two segments
  entries.push_back({"UPDATE.INI", compressibleBytes(17), 6, true});
  entries.push_back({"日本語.txt", compressibleBytes(5000), 7, false});  // stored on request
  return entries;
}

// Only the name, size, time and flag are carried over; the bytes are fetched later through
// LoadSource by index, so the order here must match entries.
std::vector<PackSource> sourcesOf(const std::vector<PackageInput>& entries) {
  std::vector<PackSource> sources;
  for (const PackageInput& entry : entries) sources.push_back({entry.name, entry.data.size(), entry.fileTime, entry.compress});
  return sources;
}

TEST(AssemblePackage, MatchesBuildPackageForEveryOptionAndThreadCount) {
  const std::vector<PackageInput> entries = sampleEntries();
  const std::vector<PackSource> sources = sourcesOf(entries);
  uint64_t total = 0;
  for (const PackageInput& entry : entries) total += entry.data.size();
  // Copies the bytes for the index and returns 1 for success, so this test only compares results
  // and never fails a load.
  const LoadSource load = [&](size_t index, std::vector<uint8_t>& bytes, std::string&) {
    bytes = entries[index].data;
    return 1;
  };
  struct Case {
    bool compressIndex;
    CompressionLevel level;
  };
  for (const Case each : {Case{true, CompressionLevel::Default}, Case{false, CompressionLevel::Default},
                          Case{true, CompressionLevel::Best}}) {
    PackOptions options;
    options.compressIndex = each.compressIndex;
    options.level = each.level;
    // buildPackage makes the whole package in one pass; it is the reference that assemblePackage
    // must match byte for byte.
    const std::vector<uint8_t> expected = buildPackage(entries, options);
    ASSERT_FALSE(expected.empty());
    // Both one thread and four threads must give the same bytes, so the result must not depend on
    // the order in which segments finish.
    for (const unsigned threads : {1u, 4u}) {
      SCOPED_TRACE(testing::Message() << "compressIndex " << each.compressIndex << " best "
                                      << (each.level == CompressionLevel::Best) << " threads " << threads);
      Progress progress;
      progress.total = total;
      std::vector<uint8_t> image;
      std::string error;
      ASSERT_EQ(assemblePackage(sources, load, options, threads, progress, image, error), 1) << error;
      EXPECT_TRUE(image == expected);
      // progress.total is the sum of the input sizes, so done equal to total means every byte was
      // counted once.
      EXPECT_EQ(progress.done, progress.total);
    }
  }
}

TEST(AssemblePackage, StopsAtASourceThatCannotBeLoadedOrChanged) {
  const std::vector<PackageInput> entries = sampleEntries();
  struct Case {
    const char* what;
    size_t failing;
    bool grows;
    const char* message;
  };
  // Index 3 is GAME.EXE and index 1 is BIG.DAT in sampleEntries; "grew" returns one byte more than
  // the size given in its PackSource.
  const Case cases[] = {
      {"a file that cannot be read", 3, false, "cannot read GAME.EXE"},
      {"a file that grew", 1, true, "BIG.DAT changed while it was packed"},
      {"the last file", entries.size() - 1, false, "cannot read"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    // Atomic because assemblePackage runs with four threads here, so load may be called from more
    // than one thread.
    std::atomic<size_t> loads{0};
    const LoadSource load = [&](size_t index, std::vector<uint8_t>& bytes, std::string& error) {
      ++loads;
      bytes = entries[index].data;
      if (index != each.failing) return 1;
      if (each.grows) {
        bytes.push_back(0);
        return 1;
      }
      error = "cannot read " + entries[index].name;
      return 0;
    };
    Progress progress;
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_EQ(assemblePackage(sourcesOf(entries), load, PackOptions{}, 4, progress, image, error), 0);
    EXPECT_TRUE(error.starts_with(each.message)) << error;
    EXPECT_TRUE(image.empty());
    // No source after the failing index may be loaded: with GAME.EXE failing at index 3, at most
    // four loads happen.
    EXPECT_LE(loads, each.failing + 1);
  }
}

TEST(AssemblePackage, RefusesWhatBuildPackageRefuses) {
  std::vector<PackageInput> entries = sampleEntries();
  // Entry 2 is EMPTY.TXT; a 260-character name is given to it, and the test expects
  // assemblePackage to refuse the input and leave the image empty.
  entries[2].name = std::string(260, 'x');
  const LoadSource load = [&](size_t index, std::vector<uint8_t>& bytes, std::string&) {
    bytes = entries[index].data;
    return 1;
  };
  Progress progress;
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_EQ(assemblePackage(sourcesOf(entries), load, PackOptions{}, 2, progress, image, error), 0);
  EXPECT_TRUE(image.empty());
}

}  // namespace
