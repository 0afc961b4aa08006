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
// would not make it smaller.
std::vector<uint8_t> buildPackage(std::span<const PackageInput> entries, const PackOptions& options);
