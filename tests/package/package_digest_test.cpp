// The package's digest record: its byte layout, and every way a record or a
// package fails the check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package/package_digest.h"
#include "support/package_fixture.h"

namespace {

std::vector<uint8_t> recordOf(const std::vector<uint8_t>& package) {
  DigestRecord record{};
  EXPECT_EQ(makePackageDigest(package, record), 1);
  return std::vector<uint8_t>(record.begin(), record.end());
}

// The record of the three bytes "abc", written out by hand: the magic, the
// algorithm, the size as a 64-bit number, and the published SHA-256 of "abc".
TEST(PackageDigest, RecordHasThePinnedLayout) {
  const std::vector<uint8_t> expected = {
      'U',  'P',  'D',  'G',  1,    0,    0,    0,    3,    0,    0,    0,    0,    0,    0,    0,
      0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
      0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
  EXPECT_EQ(recordOf(bytesOf("abc")), expected);
  PackageDigest digest{};
  ASSERT_EQ(parsePackageDigest(expected, &digest), 1);
  EXPECT_EQ(digest.algorithm, kDigestSha256);
  EXPECT_EQ(digest.packageSize, 3u);
  EXPECT_EQ(digest.sha256[0], 0xba);
  EXPECT_EQ(digest.sha256[31], 0xad);
}

TEST(PackageDigest, ChecksThePackageAgainstTheRecord) {
  const std::vector<uint8_t> package = makePackage({{"UPDATE.INI", bytesOf("[SETUP]\r\n"), fileTimeOf(2005, 6, 1)},
                                                    {"GAME.DAT", bytesOf("game data"), fileTimeOf(2005, 6, 1), false}});
  const std::vector<uint8_t> record = recordOf(package);

  auto changed = [](std::vector<uint8_t> bytes, size_t at, uint8_t mask) {
    bytes[at] ^= mask;
    return bytes;
  };
  auto resized = [](std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> record;
    std::vector<uint8_t> package;
    DigestCheck expected;
  };
  const std::vector<Case> cases = {
      {"the record of the package", record, package, DigestCheck::Matches},
      {"an empty record", {}, package, DigestCheck::Malformed},
      {"a record one byte short", resized(record, kDigestRecordSize - 1), package, DigestCheck::Malformed},
      {"a record one byte long", resized(record, kDigestRecordSize + 1), package, DigestCheck::Malformed},
      {"another magic", changed(record, 0, 0x20), package, DigestCheck::Malformed},
      {"algorithm 0", changed(record, 4, 0x01), package, DigestCheck::Malformed},
      {"algorithm 2", changed(record, 4, 0x03), package, DigestCheck::Malformed},
      {"a high algorithm byte", changed(record, 7, 0x80), package, DigestCheck::Malformed},
      {"a size one off", changed(record, 8, 0x01), package, DigestCheck::OtherSize},
      {"a size 4 GiB larger", changed(record, 12, 0x01), package, DigestCheck::OtherSize},
      {"a digest bit flipped", changed(record, 16, 0x01), package, DigestCheck::Mismatch},
      {"the last digest bit flipped", changed(record, 47, 0x80), package, DigestCheck::Mismatch},
      {"a package bit flipped", record, changed(package, package.size() / 2, 0x10), DigestCheck::Mismatch},
      {"a package cut short", record, resized(package, package.size() - 1), DigestCheck::OtherSize},
      {"a package with a byte added", record, resized(package, package.size() + 1), DigestCheck::OtherSize},
      {"an empty package", record, {}, DigestCheck::OtherSize},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(checkPackageDigest(each.record, each.package), each.expected) << each.what;
  }
}

TEST(PackageDigest, AMissingRecordIsMalformedAndAnEmptyPackageHasARecord) {
  EXPECT_EQ(checkPackageDigest(std::span<const uint8_t>(), bytesOf("abc")), DigestCheck::Malformed);
  const std::vector<uint8_t> empty;
  EXPECT_EQ(checkPackageDigest(recordOf(empty), empty), DigestCheck::Matches);
}

}  // namespace
