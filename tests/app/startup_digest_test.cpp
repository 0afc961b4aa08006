// Start-up with the package's digest resource: a package that does not
// match it, in any bit, is refused with "RESOURCE READ ERROR" before the
// manifest is extracted or any file is written; a program without the
// digest runs as before.
#include <map>

#include "package/package_format.h"
#include "package/package_reader.h"
#include "run_fixture.h"
#include "support/package_fixture.h"

namespace {

using StartupDigest = RunTest;
using Boxes = std::vector<Box>;
using Names = std::vector<std::string>;

Names namesIn(const std::string& windowsFolder) { return hostfix::hostFolderContents(hostsim::hostPath(windowsFolder)); }

// Bytes the encoder shrinks, and bytes it stores as they are.
std::vector<uint8_t> repetitiveBytes(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>("scenario line "[i % 14]);
  return bytes;
}
std::vector<uint8_t> noisyBytes(size_t size) {
  std::vector<uint8_t> bytes(size);
  uint32_t x = 12345;
  for (uint8_t& byte : bytes) {
    x = x * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(x >> 23);
  }
  return bytes;
}

// What each byte of a package is: header, entry data (compressed or
// stored), the zero padding after an entry, or the index.
std::vector<std::string> regionsOf(const std::vector<uint8_t>& package) {
  std::vector<std::string> regions(package.size(), "index");
  for (size_t i = 0; i < kHeaderSize; ++i) regions[i] = "header";
  UpdaterState state;
  PackageAttachment attached(state, package);
  EXPECT_EQ(attached.opened, 1);
  for (uint32_t i = 0; attached.opened && i < entryCount(*state.directory); ++i) {
    FoundEntry entry{};
    readEntryRecord(*state.directory, i, &entry);
    const size_t end = entry.dataOffset + alignDataSize(entry.storedSize);
    for (size_t at = entry.dataOffset; at < end; ++at) {
      regions[at] = at >= entry.dataOffset + entry.storedSize ? "padding"
                    : entry.compressed                        ? "compressed entry"
                                                              : "stored entry";
    }
  }
  return regions;
}

TEST_F(StartupDigest, AMatchingPackageRunsAsUsual) {
  withDigest = true;
  hostsim::pressButton(1);
  hostsim::pressButton(1);
  hostsim::pressButton(1);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(boxes(), Boxes{});
  EXPECT_EQ(hostfix::readFile("C:\\Game\\GAME.DAT"), "new game data");
}

// One bit flipped in every byte of a package with a compressed index, and
// in every third byte of one with a stored index: every flip is refused
// before anything is written, whatever the flip hits.
TEST_F(StartupDigest, EverySingleBitFlipIsRefusedBeforeAnythingIsWritten) {
  const std::vector<PackageInput> all = {{"UPDATE.INI", bytesOf(manifestText()), fileTimeOf(2005, 6, 1), true},
                                         {"GAME.DAT", bytesOf("new game data"), fileTimeOf(2005, 6, 1), false},
                                         {"MAP.DAT", repetitiveBytes(700), fileTimeOf(2005, 6, 1), true},
                                         {"NOISE.BIN", noisyBytes(37), fileTimeOf(2005, 6, 1), true}};
  std::map<std::string, int> flipsByRegion;
  int flips = 0;
  for (const bool compressIndex : {true, false}) {
    const std::vector<uint8_t> good = makePackage(all, PackOptions{compressIndex, CompressionLevel::Default});
    const std::vector<uint8_t> record = digestOf(good);
    const std::vector<std::string> regions = regionsOf(good);
    const size_t step = compressIndex ? 1 : 3;
    for (size_t at = 0; at < good.size(); at += step) {
      SCOPED_TRACE(testing::Message() << (compressIndex ? "compressed" : "stored") << " index, byte " << at << " ("
                                      << regions[at] << ")");
      SetUp();
      useCustomImage = true;
      customImage = good;
      customImage[at] ^= static_cast<uint8_t>(1u << (at % 8));
      customDigest = record;
      hostsim::answerMessageBox(plat::kIdOk, [] {
        EXPECT_EQ(tempFolderContents(), Names{});
        EXPECT_EQ(namesIn(kInstallFolder), Names{"SETUP.INI"});
      });
      EXPECT_EQ(run(), 0);
      EXPECT_EQ(boxes(), Boxes{notice("RESOURCE READ ERROR", "UPDATE")});
      EXPECT_EQ(hostsim::lastDialog(), nullptr);
      EXPECT_EQ(namesIn(kInstallFolder), Names{"SETUP.INI"});
      if (HasFailure()) return;
      ++flipsByRegion[regions[at]];
      ++flips;
    }
  }
  EXPECT_GE(flips, 300);
  for (const char* region : {"header", "index", "compressed entry", "stored entry", "padding"}) {
    EXPECT_GE(flipsByRegion[region], 3) << region;
  }
}

// Without the digest a damaged stored entry is installed as it stands: the
// updater has nothing to tell it by. With the digest it never is.
TEST_F(StartupDigest, ADamagedStoredEntryIsInstalledOnlyWithoutADigest) {
  const std::vector<uint8_t> good = buildImage();
  std::vector<uint8_t> damaged = good;
  const std::string text(damaged.begin(), damaged.end());
  const size_t at = text.find("new game data");
  ASSERT_NE(at, std::string::npos);
  damaged[at] ^= 0x20;  // "New game data"

  useCustomImage = true;
  customImage = damaged;
  hostsim::pressButton(1);
  hostsim::pressButton(1);
  hostsim::pressButton(1);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(hostfix::readFile("C:\\Game\\GAME.DAT"), "New game data");

  SetUp();
  useCustomImage = true;
  customImage = damaged;
  customDigest = digestOf(good);
  acknowledge();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(boxes(), Boxes{notice("RESOURCE READ ERROR", "UPDATE")});
  EXPECT_FALSE(hostfix::fileExists("C:\\Game\\GAME.DAT"));
}

TEST_F(StartupDigest, AMalformedDigestIsRefusedLikeADamagedPackage) {
  const std::vector<uint8_t> record = digestOf(buildImage());
  auto changed = [&](size_t at, uint8_t mask) {
    std::vector<uint8_t> bytes = record;
    bytes[at] ^= mask;
    return bytes;
  };
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"an empty resource", {}},
      {"cut short", std::vector<uint8_t>(record.begin(), record.end() - 1)},
      {"another magic", changed(0, 0x01)},
      {"an unknown algorithm", changed(4, 0x02)},
      {"another package size", changed(9, 0x01)},
      {"another digest", changed(30, 0x04)},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    SetUp();
    customDigest = bytes;
    acknowledge();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(boxes(), Boxes{notice("RESOURCE READ ERROR", "UPDATE")});
    EXPECT_EQ(hostsim::lastDialog(), nullptr);
  }
}

}  // namespace
