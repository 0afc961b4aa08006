// The in-memory package directory: the header fields and the entry records
// (decoded when the index is compressed), loaded once by
// openPackageDirectory and read by every lookup. pkgtool walks it with the
// accessors below instead of parsing the package itself.
#pragma once

#include <cstdint>
#include <memory>

#include "core/updater_state.h"
#include "platform/platform.h"

struct PackageHeader {
  uint32_t magic;
  uint32_t flags;
  uint32_t indexOffset;
  uint32_t entryCount;
};

struct PackageDirectory {
  PackageHeader header;
  std::unique_ptr<uint8_t[]> records;  // header.entryCount records of 280 bytes
};

// One entry's record fields and the offset of its data in the package.
struct FoundEntry {
  char name[kPathSize];
  bool compressed;
  plat::FileTime fileTime;
  uint32_t unpackedSize;
  uint32_t storedSize;
  uint32_t dataOffset;
};

uint32_t entryCount(const PackageDirectory& directory);
// Fills `entry` with record `index` (in data order) and its data offset.
// Returns 0 when index is not below entryCount.
int readEntryRecord(const PackageDirectory& directory, uint32_t index, FoundEntry* entry);

// The 280-byte record `index` (below entryCount) in the directory.
const uint8_t* entryRecordAt(const PackageDirectory& directory, uint32_t index);
// The fields of a record, with the data offset given.
void decodeEntryRecord(const uint8_t* record, uint32_t dataOffset, FoundEntry* entry);
