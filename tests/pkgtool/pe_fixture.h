// Small PE32+ images for the embed tests, made here without pkgtool's own
// PE code, and an independent reader that finds a resource the way the
// loader does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A resource in the fixture: type, name and language, each a number or (when
// the text is not empty) a name.
struct FixtureResource {
  std::u16string typeName;
  uint32_t typeId = 0;
  std::u16string nameName;
  uint32_t nameId = 0;
  uint32_t language = 0;
  std::vector<uint8_t> data;
  uint32_t codePage = 0;
};

struct FixtureOptions {
  std::vector<FixtureResource> resources;  // sorted as the loader expects; none: no resource section
  std::vector<uint8_t> resourceSection;    // the .rsrc bytes as they are (at RVA kFixtureResourceRva), instead
  bool relocationsAfterResources = false;  // a .reloc section after .rsrc (so .rsrc is not last)
  std::vector<uint8_t> overlay;            // bytes after the last section (a symbol table, say)
  bool symbolTableInOverlay = false;       // PointerToSymbolTable names the overlay's first byte
  bool debugRecordAfterResources = false;  // a debug record in .reloc whose raw data is the overlay's 5th byte on
  bool signedImage = false;                // a certificate table in the overlay
  bool fullSectionTable = false;           // no room for another section header
};

inline constexpr uint32_t kFixtureResourceRva = 0x2000;
inline constexpr size_t kFixtureFileHeaderAt = 0x44;
inline constexpr size_t kFixtureOptionalAt = 0x58;
inline constexpr size_t kFixtureSectionTableAt = kFixtureOptionalAt + 240;

std::vector<uint8_t> makeFixtureImage(const FixtureOptions& options);

// Appends a certificate table (on an 8-byte boundary) and points data
// directory 4 at it, as signing does.
void appendCertificate(std::vector<uint8_t>& image);

uint32_t peek32(const std::vector<uint8_t>& image, size_t at);
void poke32(std::vector<uint8_t>& image, size_t at, uint32_t value);

struct FoundResource {
  std::vector<uint8_t> data;
  uint32_t codePage;
};
// Walks the image's headers and resource tree; the language is matched
// exactly. Empty when there is no such resource.
std::optional<FoundResource> lookupResource(const std::vector<uint8_t>& image, const std::u16string& typeName,
                                            uint32_t typeId, const std::u16string& nameName, uint32_t nameId,
                                            uint32_t language);
// Every language of a type and name.
std::vector<uint32_t> languagesOf(const std::vector<uint8_t>& image, const std::u16string& typeName, uint32_t typeId,
                                  uint32_t nameId);

// Header fields the tests look at.
struct FixtureHeaders {
  uint16_t sectionCount;
  uint32_t sizeOfImage;
  uint32_t sizeOfInitializedData;
  uint32_t checkSum;
  uint32_t resourceRva;
  uint32_t resourceSize;
  uint32_t certificateSize;
  uint32_t symbolTable;  // PointerToSymbolTable
  uint32_t debugRva;
  struct Section {
    std::string name;
    uint32_t virtualSize, virtualAddress, rawSize, rawOffset, characteristics;
  };
  std::vector<Section> sections;
};
FixtureHeaders readFixtureHeaders(const std::vector<uint8_t>& image);

// The checksum summed over all 16-bit words first and folded once at the
// end (the same value as folding after every word).
uint32_t referenceChecksum(const std::vector<uint8_t>& image);

// The file offset of an RVA (inside some section's raw data); SIZE_MAX when
// there is none.
size_t fileOffsetOf(const std::vector<uint8_t>& image, uint32_t rva);
