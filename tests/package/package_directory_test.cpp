// The package writer's layout, the directory accessors, and every way a
// package is refused when it does not fit its image.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "package/package_format.h"
#include "package/package_reader.h"
#include "stream_helpers.h"
#include "support/package_fixture.h"

namespace {

std::vector<PackageInput> sampleEntries() {
  return {
      {"UPDATE.INI", bytesOf("[SETUP]\r\nGameTitle=テスト\r\nGameTitleA=テスト\r\nGameClass=テスト\r\n"),
       fileTimeOf(2004, 4, 1, 9, 30), true},
      {"DATA.BIN", randomBytes(1000, 1), fileTimeOf(2004, 4, 2), true},  // incompressible: stored
      {"TEXT.TXT", textLike(5000, 2), 0x0123456789ABCDEFull, true},
      {"RAW.TXT", textLike(17, 3), fileTimeOf(1999, 12, 31, 23, 59, 59), false},
      {"EMPTY.DAT", {}, fileTimeOf(2004, 4, 3), true},
  };
}

TEST(BuildPackage, LaysOutHeaderAlignedDataAndIndex) {
  const std::vector<PackageInput> entries = sampleEntries();
  for (const bool compressIndex : {true, false}) {
    SCOPED_TRACE(compressIndex ? "compressed index" : "stored index");
    const std::vector<uint8_t> image = makePackage(entries, PackOptions{compressIndex, CompressionLevel::Default});
    ASSERT_GE(image.size(), kHeaderSize);
    EXPECT_EQ(std::memcmp(image.data(), "FA2\0", 4), 0);
    EXPECT_EQ(loadLe32(image.data() + kHeaderFlagsAt), compressIndex ? 1u : 0u);
    EXPECT_EQ(loadLe32(image.data() + kHeaderEntryCountAt), entries.size());
    const uint32_t indexOffset = loadLe32(image.data() + kHeaderIndexOffsetAt);

    UpdaterState state;
    PackageAttachment attached(state, image);
    ASSERT_TRUE(attached.opened);
    ASSERT_EQ(entryCount(*state.directory), entries.size());
    uint32_t expectedOffset = kHeaderSize;
    for (uint32_t i = 0; i < entries.size(); ++i) {
      SCOPED_TRACE(entries[i].name);
      FoundEntry entry;
      ASSERT_EQ(readEntryRecord(*state.directory, i, &entry), 1);
      EXPECT_STREQ(entry.name, entries[i].name.c_str());
      EXPECT_EQ(entry.fileTime, entries[i].fileTime);
      EXPECT_EQ(entry.unpackedSize, entries[i].data.size());
      EXPECT_EQ(entry.dataOffset, expectedOffset);
      EXPECT_EQ(entry.dataOffset % 16, 0u);
      const bool shouldCompress = entries[i].compress && entries[i].name != "DATA.BIN" && !entries[i].data.empty();
      EXPECT_EQ(entry.compressed, shouldCompress);
      if (!entry.compressed && entry.storedSize > 0) {
        EXPECT_EQ(entry.storedSize, entry.unpackedSize);
        EXPECT_EQ(std::memcmp(image.data() + entry.dataOffset, entries[i].data.data(), entry.storedSize), 0);
      }
      // The record's flags are 1 (stored) or 2 (compressed), as written.
      const uint8_t* record = entryRecordAt(*state.directory, i);
      EXPECT_EQ(loadLe32(record + kEntryFlagsAt), entry.compressed ? 2u : 1u);
      // Zero padding up to the next boundary.
      const uint32_t end = entry.dataOffset + entry.storedSize;
      for (uint32_t at = end; at < alignDataSize(end); ++at) EXPECT_EQ(image[at], 0) << at;
      expectedOffset = static_cast<uint32_t>(alignDataSize(end));
    }
    EXPECT_EQ(indexOffset, expectedOffset);
    if (!compressIndex) {
      EXPECT_EQ(image.size(), indexOffset + entries.size() * kEntrySize);
    }
    FoundEntry none;
    EXPECT_EQ(readEntryRecord(*state.directory, static_cast<uint32_t>(entries.size()), &none), 0);
  }
}

TEST(BuildPackage, RefusesNamesTheRecordCannotHold) {
  const std::vector<std::string> badNames = {"", std::string(260, 'A'), std::string("A\0B", 3)};
  for (const std::string& name : badNames) {
    const std::vector<PackageInput> entries = {{name, bytesOf("x"), 0, true}};
    EXPECT_TRUE(buildPackage(entries, PackOptions{}).empty()) << name.size();
  }
  const std::vector<PackageInput> longest = {{std::string(259, 'A'), bytesOf("x"), 0, true}};
  EXPECT_FALSE(buildPackage(longest, PackOptions{}).empty());
}

TEST(BuildPackage, StepByStepBuildsTheSameImageAndStopsAtARefusedEntry) {
  const std::vector<PackageInput> entries = sampleEntries();
  for (const bool compressIndex : {true, false}) {
    const PackOptions options{compressIndex, CompressionLevel::Default};
    PackageBuilder builder = startPackage();
    for (const PackageInput& entry : entries) ASSERT_EQ(addPackageEntry(builder, entry, options), 1);
    EXPECT_EQ(finishPackage(builder, options), buildPackage(entries, options));
    EXPECT_TRUE(finishPackage(builder, options).empty()) << "a finished builder is used up";
  }
  PackageBuilder builder = startPackage();
  EXPECT_EQ(addPackageEntry(builder, entries[0], PackOptions{}), 1);
  EXPECT_EQ(addPackageEntry(builder, PackageInput{"", bytesOf("x"), 0, true}, PackOptions{}), 0);
  EXPECT_EQ(addPackageEntry(builder, entries[1], PackOptions{}), 0);
  EXPECT_TRUE(finishPackage(builder, PackOptions{}).empty());
}

TEST(OpenPackageDirectory, EmptyPackagesOpenWithEitherIndexKind) {
  for (const bool compressIndex : {true, false}) {
    const std::vector<uint8_t> image = makePackage({}, PackOptions{compressIndex, CompressionLevel::Default});
    UpdaterState state;
    PackageAttachment attached(state, image);
    ASSERT_TRUE(attached.opened) << compressIndex;
    EXPECT_EQ(entryCount(*state.directory), 0u);
  }
}

TEST(OpenPackageDirectory, IgnoresBytesAfterACompressedIndex) {
  std::vector<uint8_t> image = makePackage(sampleEntries());
  image.insert(image.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0});
  UpdaterState state;
  PackageAttachment attached(state, image);
  ASSERT_TRUE(attached.opened);
  EXPECT_EQ(entryCount(*state.directory), sampleEntries().size());
}

// A package with a stored index whose records a case can edit in place.
struct EditablePackage {
  std::vector<uint8_t> image;
  uint32_t indexOffset;
  uint8_t* record(uint32_t index) { return image.data() + indexOffset + index * kEntrySize; }
};

EditablePackage editablePackage() {
  EditablePackage package{makePackage(sampleEntries(), PackOptions{false, CompressionLevel::Default}), 0};
  package.indexOffset = loadLe32(package.image.data() + kHeaderIndexOffsetAt);
  return package;
}

TEST(OpenPackageDirectory, RefusesPackagesThatBreakTheFormat) {
  struct Case {
    const char* what;
    std::function<void(EditablePackage&)> edit;
  };
  const std::vector<Case> cases = {
      {"shorter than a header", [](EditablePackage& p) { p.image.resize(15); }},
      {"wrong magic", [](EditablePackage& p) { p.image[2] = '3'; }},
      {"unknown header flag", [](EditablePackage& p) { storeLe32(p.image.data() + kHeaderFlagsAt, 2); }},
      {"index inside the header", [](EditablePackage& p) { storeLe32(p.image.data() + kHeaderIndexOffsetAt, 8); }},
      {"index beyond the image",
       [](EditablePackage& p) {
         storeLe32(p.image.data() + kHeaderIndexOffsetAt, static_cast<uint32_t>(p.image.size() + 1));
       }},
      {"index running past the image", [](EditablePackage& p) { p.image.pop_back(); }},
      {"more entries than the index holds",
       [](EditablePackage& p) { storeLe32(p.image.data() + kHeaderEntryCountAt, 6); }},
      {"huge entry count", [](EditablePackage& p) { storeLe32(p.image.data() + kHeaderEntryCountAt, 0xFFFFFFFF); }},
      {"name without terminator",
       [](EditablePackage& p) { std::memset(p.record(2) + kEntryNameAt, 'N', kEntryNameSize); }},
      {"stored entry whose sizes differ",
       [](EditablePackage& p) { storeLe32(p.record(3) + kEntryUnpackedSizeAt, 18); }},
      {"entry data past the image",
       [](EditablePackage& p) {
         storeLe32(p.record(4) + kEntryStoredSizeAt, static_cast<uint32_t>(p.image.size()));
         storeLe32(p.record(4) + kEntryUnpackedSizeAt, static_cast<uint32_t>(p.image.size()));
       }},
      {"offsets that would wrap around 32 bits",
       [](EditablePackage& p) {
         for (uint32_t i : {0u, 1u}) {
           storeLe32(p.record(i) + kEntryFlagsAt, kEntryStored);
           storeLe32(p.record(i) + kEntryStoredSizeAt, 0x80000000u);
           storeLe32(p.record(i) + kEntryUnpackedSizeAt, 0x80000000u);
         }
       }},
      {"compressed entry larger than any stream of its size decodes to",
       [](EditablePackage& p) { storeLe32(p.record(2) + kEntryUnpackedSizeAt, 0xFFFFFFFF); }},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.what);
    EditablePackage package = editablePackage();
    {
      UpdaterState state;
      PackageAttachment attached(state, package.image);
      ASSERT_TRUE(attached.opened) << "the unedited package opens";
    }
    testCase.edit(package);
    UpdaterState state;
    PackageAttachment attached(state, package.image);
    EXPECT_FALSE(attached.opened);
    EXPECT_EQ(state.directory, nullptr);
  }
}

TEST(OpenPackageDirectory, RefusesACompressedIndexOfAnotherSize) {
  const std::vector<uint8_t> good = makePackage(sampleEntries());
  const uint32_t count = loadLe32(good.data() + kHeaderEntryCountAt);
  for (const uint32_t claimed : {count - 1, count + 1, 0u}) {
    std::vector<uint8_t> image = good;
    storeLe32(image.data() + kHeaderEntryCountAt, claimed);
    UpdaterState state;
    PackageAttachment attached(state, image);
    EXPECT_FALSE(attached.opened) << claimed;
  }
  // A cut index stream and a damaged one.
  std::vector<uint8_t> cut = good;
  cut.resize(cut.size() - 1);
  std::vector<uint8_t> zeroed = good;
  std::fill(zeroed.begin() + loadLe32(good.data() + kHeaderIndexOffsetAt), zeroed.end(), 0);
  for (const auto* image : {&cut, &zeroed}) {
    UpdaterState state;
    PackageAttachment attached(state, *image);
    EXPECT_FALSE(attached.opened);
  }
}

TEST(OpenPackageDirectory, RefusesNoImageAtAll) {
  UpdaterState state;
  EXPECT_EQ(openPackageDirectory(state), nullptr);
}

TEST(OpenPackageDirectory, ReadsTheCompressedBitOnlyOfTheEntryFlags) {
  EditablePackage package = editablePackage();
  storeLe32(package.record(3) + kEntryFlagsAt, 0);           // stored without the usual bit 0
  storeLe32(package.record(0) + kEntryFlagsAt, 2 | 1 | 8);  // compressed with other bits
  UpdaterState state;
  PackageAttachment attached(state, package.image);
  ASSERT_TRUE(attached.opened);
  FoundEntry entry;
  ASSERT_TRUE(readEntryRecord(*state.directory, 3, &entry));
  EXPECT_FALSE(entry.compressed);
  ASSERT_TRUE(readEntryRecord(*state.directory, 0, &entry));
  EXPECT_TRUE(entry.compressed);
}

TEST(PackageFixture, FileTimeOfCountsFrom1601) {
  EXPECT_EQ(fileTimeOf(1601, 1, 1), 0u);
  EXPECT_EQ(fileTimeOf(1970, 1, 1), 116444736000000000ull);
  EXPECT_EQ(fileTimeOf(2000, 3, 1, 12, 0, 1) - fileTimeOf(2000, 2, 28), (2 * 86400ull + 43201) * 10000000ull);
}

}  // namespace
