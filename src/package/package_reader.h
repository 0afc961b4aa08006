// The package reader: the embedded package's directory, entry lookup,
// entries in memory and entries extracted to files. The package format is
// described in docs/package-format.md.
#pragma once

#include <cstdint>
#include <memory>

#include "core/updater_state.h"
#include "package/package_directory.h"
#include "platform/platform.h"

// Loads the header and index of state.packageImage after validating the
// package against its image. Returns a new directory, or null (no message).
PackageDirectory* openPackageDirectory(const UpdaterState& state);
void releasePackageDirectory(PackageDirectory* directory);

// Finds the first entry whose name equals `name` without regard to case.
// Shows "Can't Find File in Resource !!" and returns 0 when there is none.
int findPackageEntry(const UpdaterState& state, const char* name, FoundEntry* found);

// Entry bytes handed to a caller: a view into the package image for a stored
// entry, or a decoded block that this value owns and releases.
struct PackageBytes {
  const uint8_t* data = nullptr;  // null on failure
  uint32_t size = 0;              // the entry's unpackedSize
  std::unique_ptr<uint8_t[]> decoded;
};
// A missing entry, or a compressed one whose stream does not decode to its
// recorded size, shows "Can't Find File in Resource !!"; a block that cannot
// be allocated shows "Can't Allocate Memory !!". Both give a null data.
PackageBytes loadPackageEntry(const UpdaterState& state, const char* name);

// Writes entry `name` to targetPath with its file time, through the file
// writer (transaction/file_writer.h) as part of state.transaction when there
// is one. Checks, in order: the free space of the drive named by the
// target's first two bytes (the whole unpacked size; a query that does not
// answer passes), a folder at the target (0 without a notice), a read-only
// target (cleared, the old attributes in the journal). With keepNewer, an
// existing target whose last-write time is later than the entry's is left
// alone (result 1). The entry then goes to the file in bounded pieces, a
// compressed one decoded as it goes: a stream that does not decode to its
// recorded size shows "Can't Find File in Resource !!" and the target stays
// as it was. 0 on every failure.
int extractPackageEntry(const UpdaterState& state, const char* name, const char* targetPath, bool keepNewer);

// The free-space check of an extraction: 1 when `size` bytes are free on the
// drive named by the target's first two bytes, or when no free-space query
// answers; otherwise shows the disk-space notice and returns 0.
int hasRoomFor(const UpdaterState& state, const char* targetPath, uint32_t size);

// The volume root a free-space query takes for path: its first two bytes
// ("C:" of "C:\Game"), cut short at the path's end, and terminated.
void driveOfPath(const char* path, char (&drive)[3]);

// Free space of the volume named by root (a drive letter and colon). Returns
// non-zero on success; on failure the outputs are left as they were.
int queryFreeSpace(const char* root, uint64_t* freeToCaller, uint64_t* totalBytes, uint64_t* totalFree);
