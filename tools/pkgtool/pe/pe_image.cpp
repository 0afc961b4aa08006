/*
 * Parses and checks the headers of a PE32 or PE32+ image into a PeLayout, then answers questions
 * about the image from it. readPeLayout must succeed first: checkRawRangesApart, fileOffsetOfRva,
 * readDataDirectory and computePeChecksum all use the offsets, counts and sections it stored.
 * readDataDirectory indexes the image without further bounds checks, relying on the fits that
 * readPeLayout made.
 */
#include "pe/pe_image.h"

#include <algorithm>
#include <string>

namespace {

bool isPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// What the format allows an image: FileAlignment a power of two from 512 to
// 64 KiB; SectionAlignment a power of two no smaller, and equal to it when it
// is below the page size. Anything else would let the alignments, not the
// contents, decide how large a written file becomes.
bool hasImageAlignments(uint32_t sectionAlignment, uint32_t fileAlignment) {
  // Examples: FileAlignment 512 with SectionAlignment 512 passes (equal, below the page size), 512
  // with 1024 fails (below 4096 yet not equal), 512 with 4096 passes.
  if (!isPowerOfTwo(fileAlignment) || fileAlignment < kMinFileAlignment || fileAlignment > kMaxFileAlignment) {
    return false;
  }
  if (!isPowerOfTwo(sectionAlignment) || sectionAlignment < fileAlignment) return false;
  return sectionAlignment >= kPageSize || sectionAlignment == fileAlignment;
}

// Offset is checked first and the size compared against the rest, so offset + size is never formed
// and cannot wrap: offset 10 with size 2^64 - 5 fails here instead of summing to a small number.
bool fits(std::span<const uint8_t> image, uint64_t offset, uint64_t size) {
  return offset <= image.size() && size <= image.size() - offset;
}

}  // namespace

int readPeLayout(std::span<const uint8_t> image, PeLayout& layout, std::string& error) {
  error.clear();
  if (image.size() < 0x40 || image[0] != 'M' || image[1] != 'Z') {
    error = "not a Windows executable (no \"MZ\" header)";
    return 0;
  }
  const uint32_t ntAt = loadLe32(&image[kDosLfanewAt]);
  // The fit covers the 4-byte signature and the 20-byte file header, so the section count and
  // optional header size below are read inside the file.
  if (!fits(image, ntAt, 4 + kFileHeaderSize) || image[ntAt] != 'P' || image[ntAt + 1] != 'E' || image[ntAt + 2] != 0 ||
      image[ntAt + 3] != 0) {
    error = "not a Windows executable (no \"PE\" header)";
    return 0;
  }
  layout.fileHeaderAt = ntAt + 4;
  const uint16_t sectionCount = loadLe16(&image[layout.fileHeaderAt + kFileHeaderSectionCountAt]);
  const uint16_t optionalSize = loadLe16(&image[layout.fileHeaderAt + kFileHeaderOptionalSizeAt]);
  layout.optionalHeaderAt = layout.fileHeaderAt + kFileHeaderSize;
  // At least 2 bytes are needed to read the magic that decides PE32 or PE32+.
  if (optionalSize < 2 || !fits(image, layout.optionalHeaderAt, optionalSize)) {
    error = "the executable's optional header is missing or cut off";
    return 0;
  }
  const uint8_t* optional = &image[layout.optionalHeaderAt];
  const uint16_t magic = loadLe16(optional);
  size_t countAt = 0;
  if (magic == kMagicPe32Plus) {
    countAt = kOptDirectoryCountAt64;
  } else if (magic == kMagicPe32) {
    countAt = kOptDirectoryCountAt32;
  } else {
    error = "the executable's optional header has an unknown magic number";
    return 0;
  }
  // Requiring countAt + 4 bytes also puts the alignment and SizeOfHeaders fields at 32, 36 and 60
  // inside the optional header, since countAt is 92 or 108.
  if (optionalSize < countAt + 4) {
    error = "the executable's optional header is too short";
    return 0;
  }
  layout.dataDirectoryCount = loadLe32(optional + countAt);
  layout.dataDirectoriesAt = layout.optionalHeaderAt + countAt + 4;
  if (layout.dataDirectoryCount > 16 ||
      countAt + 4 + uint64_t{layout.dataDirectoryCount} * kDataDirectorySize > optionalSize) {
    error = "the executable's data directories do not fit its optional header";
    return 0;
  }
  layout.sectionAlignment = loadLe32(optional + kOptSectionAlignmentAt);
  layout.fileAlignment = loadLe32(optional + kOptFileAlignmentAt);
  layout.sizeOfHeaders = loadLe32(optional + kOptSizeOfHeadersAt);
  if (!hasImageAlignments(layout.sectionAlignment, layout.fileAlignment)) {
    error = "the executable's alignments are not valid for an image (FileAlignment " +
            std::to_string(layout.fileAlignment) + ", SectionAlignment " + std::to_string(layout.sectionAlignment) +
            "; FileAlignment must be a power of two from 512 to 65536, SectionAlignment a power of two at least as "
            "large, and equal to it below 4096)";
    return 0;
  }
  layout.sectionTableAt = layout.optionalHeaderAt + optionalSize;
  if (!fits(image, layout.sectionTableAt, uint64_t{sectionCount} * kSectionHeaderSize)) {
    error = "the executable's section table is cut off";
    return 0;
  }
  // SizeOfHeaders must reach at least the end of the section table; checkRawRangesApart then uses
  // it as the lowest offset at which raw data may start.
  if (layout.sizeOfHeaders < layout.sectionTableAt + size_t{sectionCount} * kSectionHeaderSize ||
      layout.sizeOfHeaders > image.size()) {
    error = "the executable's SizeOfHeaders (" + std::to_string(layout.sizeOfHeaders) +
            ") does not cover its section table or lies beyond the end of the file";
    return 0;
  }
  layout.sections.clear();
  for (uint16_t i = 0; i < sectionCount; ++i) {
    const size_t at = layout.sectionTableAt + size_t{i} * kSectionHeaderSize;
    PeSection section{};
    section.headerAt = at;
    section.virtualSize = loadLe32(&image[at + kSectionVirtualSizeAt]);
    section.virtualAddress = loadLe32(&image[at + kSectionVirtualAddressAt]);
    section.rawSize = loadLe32(&image[at + kSectionRawSizeAt]);
    section.rawOffset = loadLe32(&image[at + kSectionRawOffsetAt]);
    // The name stops at the first NUL or after 8 bytes; bytes outside printable ASCII become '?'
    // so the error messages that quote it stay printable.
    for (size_t c = 0; c < 8 && image[at + c] != 0; ++c) {
      const char letter = static_cast<char>(image[at + c]);
      section.name.push_back(letter >= 0x20 && letter < 0x7F ? letter : '?');
    }
    if (section.rawSize != 0 && !fits(image, section.rawOffset, section.rawSize)) {
      error = "a section of the executable lies beyond the end of the file";
      return 0;
    }
    layout.sections.push_back(section);
  }
  return 1;
}

int checkRawRangesApart(const PeLayout& layout, std::string& error) {
  std::vector<const PeSection*> sections;
  for (const PeSection& section : layout.sections) {
    if (section.rawSize != 0) sections.push_back(&section);
  }
  // After sorting by offset, checking each section against only the next one is enough: a section
  // that overlapped any later one would also overlap the next, whose offset is no greater.
  std::sort(sections.begin(), sections.end(),
            [](const PeSection* a, const PeSection* b) { return a->rawOffset < b->rawOffset; });
  auto named = [](const PeSection& section) { return "section \"" + section.name + "\""; };
  for (size_t i = 0; i < sections.size(); ++i) {
    const PeSection& section = *sections[i];
    if (section.rawOffset < layout.sizeOfHeaders) {
      error = "the raw data of the executable's " + named(section) + " overlaps its headers";
      return 0;
    }
    if (i + 1 < sections.size() && uint64_t{section.rawOffset} + section.rawSize > sections[i + 1]->rawOffset) {
      error = "the raw data of the executable's " + named(section) + " and " + named(*sections[i + 1]) +
              " overlap in the file";
      return 0;
    }
  }
  return 1;
}

// Sections are tried in table order and the first whose mapped bytes hold the whole range wins.
// Example: VirtualAddress 0x1000, VirtualSize 0x200, raw data at 0x600: rva 0x1100 with size 0x10
// gives into 0x100, 0x110 <= 0x200, offset 0x700.
bool fileOffsetOfRva(const PeLayout& layout, uint32_t rva, uint32_t size, size_t* offset) {
  for (const PeSection& section : layout.sections) {
    if (rva < section.virtualAddress) continue;
    // Raw bytes beyond VirtualSize are not mapped; a VirtualSize of 0 means
    // the raw size (some linkers leave it out).
    const uint64_t mapped =
        section.virtualSize == 0 ? section.rawSize : std::min(section.virtualSize, section.rawSize);
    const uint64_t into = rva - section.virtualAddress;
    if (into + size <= mapped) {
      *offset = section.rawOffset + static_cast<size_t>(into);
      return true;
    }
  }
  return false;
}

DataDirectory readDataDirectory(std::span<const uint8_t> image, const PeLayout& layout, uint32_t index) {
  // An index past NumberOfRvaAndSizes reads as {0, 0}, which callers treat like an absent
  // directory.
  if (index >= layout.dataDirectoryCount) return {0, 0};
  const uint8_t* at = &image[layout.dataDirectoriesAt + index * kDataDirectorySize];
  return {loadLe32(at), loadLe32(at + 4)};
}

uint32_t computePeChecksum(std::span<const uint8_t> image, const PeLayout& layout) {
  const size_t checksumAt = layout.optionalHeaderAt + kOptCheckSumAt;
  auto byteAt = [&](size_t i) -> uint32_t {
    // Bytes past the end pad an odd-sized file with a zero, and the four checksum bytes count as
    // zero so the result does not depend on the value being replaced.
    if (i >= image.size() || (i >= checksumAt && i < checksumAt + 4)) return 0;
    return image[i];
  };
  uint64_t sum = 0;
  for (size_t i = 0; i < image.size(); i += 2) {
    sum += byteAt(i) | byteAt(i + 1) << 8;
    // Folds the carry back into the low 16 bits after every word; e.g. 0x1FFFE becomes 0xFFFE + 1
    // = 0xFFFF.
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  // The file length is added to the folded 16-bit sum; the cast keeps only the low 32 bits.
  return static_cast<uint32_t>(sum + image.size());
}
