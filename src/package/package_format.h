// The package image's fixed layout: the 16-byte header and the 280-byte
// entry record, read and written as explicit little-endian fields (the
// format is described in docs/package-format.md).
#pragma once

#include <cstddef>
#include <cstdint>

// Header, at offset 0.
inline constexpr uint32_t kPackageMagic = 0x00324146;  // the bytes "FA2" and a zero byte
inline constexpr uint32_t kIndexCompressed = 0x1;      // the only header flag
inline constexpr size_t kHeaderMagicAt = 0;
inline constexpr size_t kHeaderFlagsAt = 4;
inline constexpr size_t kHeaderIndexOffsetAt = 8;
inline constexpr size_t kHeaderEntryCountAt = 12;
inline constexpr size_t kHeaderSize = 16;
static_assert(kHeaderEntryCountAt + 4 == kHeaderSize, "header fields fill 16 bytes");

// Entry record, entryCount of them at indexOffset (or decoded from there).
inline constexpr size_t kEntryNameAt = 0;
inline constexpr size_t kEntryNameSize = 260;
inline constexpr size_t kEntryFlagsAt = 260;
inline constexpr size_t kEntryTimeAt = 264;  // low 32 bits, then high 32 bits
inline constexpr size_t kEntryUnpackedSizeAt = 272;
inline constexpr size_t kEntryStoredSizeAt = 276;
inline constexpr size_t kEntrySize = 280;
static_assert(kEntryNameAt + kEntryNameSize == kEntryFlagsAt, "name fills the first 260 bytes");
static_assert(kEntryFlagsAt + 4 == kEntryTimeAt && kEntryTimeAt + 8 == kEntryUnpackedSizeAt,
              "flags and time follow the name");
static_assert(kEntryStoredSizeAt + 4 == kEntrySize, "entry fields fill 280 bytes");

inline constexpr uint32_t kEntryStored = 0x1;      // written on stored entries; never tested
inline constexpr uint32_t kEntryCompressed = 0x2;  // the data is one compressed stream

// Entry data starts at offset 16 and on every 16-byte boundary after it.
inline constexpr uint32_t kDataAlignment = 16;
inline constexpr uint64_t alignDataSize(uint64_t size) { return (size + (kDataAlignment - 1)) & ~uint64_t{kDataAlignment - 1}; }

inline uint32_t loadLe32(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}
inline uint64_t loadLe64(const uint8_t* at) { return uint64_t{loadLe32(at)} | uint64_t{loadLe32(at + 4)} << 32; }
inline void storeLe32(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
  at[2] = static_cast<uint8_t>(value >> 16);
  at[3] = static_cast<uint8_t>(value >> 24);
}
inline void storeLe64(uint8_t* at, uint64_t value) {
  storeLe32(at, static_cast<uint32_t>(value));
  storeLe32(at + 4, static_cast<uint32_t>(value >> 32));
}
