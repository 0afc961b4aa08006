// The package's digest: a resource of its own beside the package (type
// "UPDATE", id 103, language 0x0411) that pkgtool embed writes and that the
// updater and pkgtool check before they trust the package. An executable
// without it is read as before; one with it is refused when the package does
// not match it, or when the record itself is not well formed.
//
// The record, 48 bytes, integers little-endian:
//
//   offset  width  field
//        0      4  magic        the bytes "UPDG"
//        4      4  algorithm    1: SHA-256 (the only one)
//        8      8  packageSize  the size of the package resource it covers
//       16     32  digest       SHA-256 of the package resource's bytes
//
// A record of any other size, magic or algorithm is malformed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/platform.h"

inline constexpr uint32_t kDigestResourceId = 103;
inline constexpr uint32_t kDigestMagic = 0x47445055;  // the bytes "UPDG"
inline constexpr uint32_t kDigestSha256 = 1;
inline constexpr size_t kDigestMagicAt = 0;
inline constexpr size_t kDigestAlgorithmAt = 4;
inline constexpr size_t kDigestPackageSizeAt = 8;
inline constexpr size_t kDigestBytesAt = 16;
inline constexpr size_t kDigestRecordSize = 48;
static_assert(kDigestAlgorithmAt == kDigestMagicAt + 4 && kDigestPackageSizeAt == kDigestAlgorithmAt + 4 &&
                  kDigestBytesAt == kDigestPackageSizeAt + 8,
              "magic, algorithm and package size fill the first 16 bytes");
static_assert(kDigestBytesAt + plat::kSha256Size == kDigestRecordSize, "the digest fills the last 32 bytes");

using DigestRecord = std::array<uint8_t, kDigestRecordSize>;

struct PackageDigest {
  uint32_t algorithm;
  uint64_t packageSize;
  uint8_t sha256[plat::kSha256Size];
};

// Reads a record. 1 when it is well formed; 0 otherwise (digest untouched).
int parsePackageDigest(std::span<const uint8_t> record, PackageDigest* digest);

// The record for a package. 0 when the digest cannot be computed.
int makePackageDigest(std::span<const uint8_t> package, DigestRecord& record);

enum class DigestCheck {
  Matches,
  Malformed,    // the record is not one (size, magic, algorithm)
  OtherSize,    // the record covers a package of another size
  Mismatch,     // same size, other bytes
  Unavailable,  // the digest of the package could not be computed
};
// Checks the package against a record.
DigestCheck checkPackageDigest(std::span<const uint8_t> record, std::span<const uint8_t> package);
