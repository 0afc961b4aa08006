// The headers of a Windows executable image (PE32 or PE32+) as far as
// pkgtool changes them: the section table, the data directories, the image
// size and the checksum.
//
// Layout (all numbers little-endian):
//   0x00  DOS header "MZ"; at 0x3C the file offset of the NT headers
//   NT    "PE\0\0", then the 20-byte file header: +0 machine, +2 number
//           of sections, +8 PointerToSymbolTable (a file offset; 0 in a
//           stripped image), +16 size of the optional header
//   OPT   the optional header (NT + 24), magic 0x10B (PE32) or 0x20B (PE32+):
//           +8 SizeOfInitializedData, +32 SectionAlignment,
//           +36 FileAlignment, +56 SizeOfImage, +60 SizeOfHeaders,
//           +64 CheckSum; NumberOfRvaAndSizes at +92 (PE32) or +108
//           (PE32+), the data directories (RVA, size) right after it;
//           entry 2 is the resource directory, entry 4 the certificates
//           (a file offset, not an RVA, its blocks on 8-byte boundaries),
//           entry 6 the debug directory: 28-byte records whose +24
//           PointerToRawData is a file offset.
//   then  the section table, 40 bytes a section: name[8], VirtualSize,
//           VirtualAddress, SizeOfRawData, PointerToRawData,
//           PointerToRelocations, PointerToLinenumbers (file offsets, 0 in
//           images), two counts, Characteristics.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "package/package_format.h"

inline constexpr size_t kDosLfanewAt = 0x3C;
inline constexpr size_t kFileHeaderSize = 20;
inline constexpr size_t kFileHeaderSectionCountAt = 2;   // from the file header
inline constexpr size_t kFileHeaderSymbolTableAt = 8;    // from the file header
inline constexpr size_t kFileHeaderOptionalSizeAt = 16;  // from the file header
inline constexpr uint16_t kMagicPe32 = 0x10B;
inline constexpr uint16_t kMagicPe32Plus = 0x20B;
inline constexpr size_t kOptInitializedDataAt = 8;
inline constexpr size_t kOptSectionAlignmentAt = 32;
inline constexpr size_t kOptFileAlignmentAt = 36;
inline constexpr size_t kOptSizeOfImageAt = 56;
inline constexpr size_t kOptSizeOfHeadersAt = 60;
inline constexpr size_t kOptCheckSumAt = 64;
inline constexpr size_t kOptDirectoryCountAt32 = 92;
inline constexpr size_t kOptDirectoryCountAt64 = 108;
inline constexpr size_t kDataDirectorySize = 8;
static_assert(kOptSizeOfHeadersAt + 4 == kOptCheckSumAt, "the checksum follows SizeOfHeaders");
static_assert(kOptDirectoryCountAt32 + 4 + 16 * kDataDirectorySize == 224, "a full PE32 optional header");
static_assert(kOptDirectoryCountAt64 + 4 + 16 * kDataDirectorySize == 240, "a full PE32+ optional header");
inline constexpr uint32_t kResourceDirectory = 2;
inline constexpr uint32_t kCertificateDirectory = 4;
inline constexpr uint32_t kCertificateAlignment = 8;
inline constexpr uint32_t kDebugDirectory = 6;
inline constexpr size_t kDebugRecordSize = 28;
inline constexpr size_t kDebugRecordRawPointerAt = 24;
static_assert(kDebugRecordRawPointerAt + 4 == kDebugRecordSize, "the file offset ends a debug record");
inline constexpr size_t kSectionHeaderSize = 40;
inline constexpr size_t kSectionVirtualSizeAt = 8;
inline constexpr size_t kSectionVirtualAddressAt = 12;
inline constexpr size_t kSectionRawSizeAt = 16;
inline constexpr size_t kSectionRawOffsetAt = 20;
inline constexpr size_t kSectionRelocationsAt = 24;
inline constexpr size_t kSectionLineNumbersAt = 28;
inline constexpr size_t kSectionCharacteristicsAt = 36;
static_assert(kSectionCharacteristicsAt + 4 == kSectionHeaderSize, "characteristics end the section header");
inline constexpr uint32_t kSectionInitializedReadable = 0x40000040;  // initialised data, readable
inline constexpr uint32_t kSectionUninitializedReadable = 0x40000080;  // zero-filled data, readable
inline constexpr uint32_t kMinFileAlignment = 512;
inline constexpr uint32_t kMaxFileAlignment = 64 * 1024;
inline constexpr uint32_t kPageSize = 4096;

struct PeSection {
  size_t headerAt;  // file offset of its 40-byte header
  std::string name;  // up to 8 characters
  uint32_t virtualSize;
  uint32_t virtualAddress;
  uint32_t rawSize;
  uint32_t rawOffset;
};

struct PeLayout {
  size_t fileHeaderAt;
  size_t optionalHeaderAt;
  size_t sectionTableAt;
  size_t dataDirectoriesAt;
  uint32_t dataDirectoryCount;
  uint32_t sectionAlignment;
  uint32_t fileAlignment;
  uint32_t sizeOfHeaders;
  std::vector<PeSection> sections;
};

// Reads and checks the headers: every structure inside the file, every
// section's raw data inside the file, alignments that the format allows for
// an image, SizeOfHeaders covering the section table. 1 on success; 0 with a
// reason.
int readPeLayout(std::span<const uint8_t> image, PeLayout& layout, std::string& error);

// Whether every section's raw data lies apart from the headers and from
// every other section's: a writer that clears or moves one section must
// never touch another's bytes. 1 when apart; 0 with a reason naming them.
int checkRawRangesApart(const PeLayout& layout, std::string& error);

// The file offset of `size` bytes at `rva`, when they lie wholly inside one
// section's raw data.
bool fileOffsetOfRva(const PeLayout& layout, uint32_t rva, uint32_t size, size_t* offset);

struct DataDirectory {
  uint32_t rva;
  uint32_t size;
};
DataDirectory readDataDirectory(std::span<const uint8_t> image, const PeLayout& layout, uint32_t index);

// The image checksum (the one the loader checks for drivers and that
// MapFileAndCheckSum computes): the 16-bit one's-complement style sum of the
// whole file with the checksum field counted as zero, plus the file length.
uint32_t computePeChecksum(std::span<const uint8_t> image, const PeLayout& layout);

// 32-bit fields use loadLe32/storeLe32 of the package format.
inline uint16_t loadLe16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
inline void storeLe16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}
inline uint64_t alignUp(uint64_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }
