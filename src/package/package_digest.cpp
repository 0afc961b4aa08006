#include "package/package_digest.h"

#include <cstring>

#include "package/package_format.h"

int parsePackageDigest(std::span<const uint8_t> record, PackageDigest* digest) {
  if (record.data() == nullptr || record.size() != kDigestRecordSize) return 0;
  if (loadLe32(record.data() + kDigestMagicAt) != kDigestMagic) return 0;
  const uint32_t algorithm = loadLe32(record.data() + kDigestAlgorithmAt);
  if (algorithm != kDigestSha256) return 0;
  digest->algorithm = algorithm;
  digest->packageSize = loadLe64(record.data() + kDigestPackageSizeAt);
  std::memcpy(digest->sha256, record.data() + kDigestBytesAt, plat::kSha256Size);
  return 1;
}

int makePackageDigest(std::span<const uint8_t> package, DigestRecord& record) {
  uint8_t sha256[plat::kSha256Size];
  if (!plat::computeSha256(package.data(), package.size(), sha256)) return 0;
  record.fill(0);
  storeLe32(record.data() + kDigestMagicAt, kDigestMagic);
  storeLe32(record.data() + kDigestAlgorithmAt, kDigestSha256);
  storeLe64(record.data() + kDigestPackageSizeAt, package.size());
  std::memcpy(record.data() + kDigestBytesAt, sha256, plat::kSha256Size);
  return 1;
}

DigestCheck checkPackageDigest(std::span<const uint8_t> record, std::span<const uint8_t> package) {
  PackageDigest expected;
  if (!parsePackageDigest(record, &expected)) return DigestCheck::Malformed;
  // The size first: a cut or padded package is told without hashing it.
  if (expected.packageSize != package.size()) return DigestCheck::OtherSize;
  uint8_t actual[plat::kSha256Size];
  if (!plat::computeSha256(package.data(), package.size(), actual)) return DigestCheck::Unavailable;
  return std::memcmp(actual, expected.sha256, plat::kSha256Size) == 0 ? DigestCheck::Matches : DigestCheck::Mismatch;
}
