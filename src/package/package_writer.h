// Builds package images. Linked only into pkgtool and the tests.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "package/compressor.h"

struct PackageInput {
  std::string name;  // code page 932, at most 259 bytes
  std::vector<uint8_t> data;
  uint64_t fileTime = 0;
  bool compress = true;
};

struct PackOptions {
  bool compressIndex = true;
  CompressionLevel level = CompressionLevel::Default;
};

// Entries in the order given. An entry is stored as it is when compressing it
// would not make it smaller. Returns an empty image (a package is never
// empty) when a name is empty, has 260 bytes or more or holds a zero byte,
// or when the image would not fit 32-bit offsets.
std::vector<uint8_t> buildPackage(std::span<const PackageInput> entries, const PackOptions& options);

// The same, one entry at a time: startPackage, addPackageEntry for each
// entry in order, finishPackage. addPackageEntry returns 0 (and the builder
// stays failed) on a name or a size buildPackage would refuse; finishPackage
// then returns an empty image.
struct PackageBuilder {
  std::vector<uint8_t> image;  // header room and the data so far
  std::vector<uint8_t> index;  // the records so far
  uint32_t entryCount = 0;
  bool failed = false;
};
// `dataBytes`: the entries' sizes added up, when the caller knows them; the
// image is then made room for once, so that it never moves (and is never
// held twice) while it grows.
PackageBuilder startPackage(uint64_t dataBytes = 0, uint32_t entryCount = 0);
int addPackageEntry(PackageBuilder& builder, const PackageInput& entry, const PackOptions& options);
// addPackageEntry for an entry whose stream the caller made (compressStream
// with the entry's size as the limit, or its steps): empty to store the
// entry as it is.
int placePackageEntry(PackageBuilder& builder, const PackageInput& entry, std::span<const uint8_t> stream);
std::vector<uint8_t> finishPackage(PackageBuilder& builder, const PackOptions& options);
