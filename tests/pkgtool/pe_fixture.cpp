/*
 * Builds small PE32+ images in memory for tests and reads fields back out of them.
 * makeFixtureImage lays out a .text section, an optional .rsrc section (taken as given or
 * assembled by buildResourceBytes from a resource list) and an optional .reloc block. It then
 * fills in the headers, section table and data directories, and appends an overlay, an optional
 * debug record and an optional certificate. The readers find the NT headers again through the
 * offset at 0x3C, so they also work on images that another tool has rewritten. All fields go
 * through little-endian helpers that index with operator[], so callers must keep offsets inside
 * the image.
 */
#include "pe_fixture.h"

#include <cstring>

namespace {

constexpr uint32_t kFileAlignment = 0x200;
constexpr uint32_t kSectionAlignment = 0x1000;
constexpr uint32_t kHeadersSize = 0x400;
constexpr size_t kNtAt = 0x40;
// The optional header follows the 4-byte signature and the 20-byte file header: 0x40 + 24 = 0x58.
// The section table then starts at 0x58 + 240 = 0x148.
constexpr size_t kOptionalAt = kNtAt + 4 + 20;
constexpr size_t kOptionalSize = 240;
constexpr size_t kSectionTableAt = kOptionalAt + kOptionalSize;
// Keeps these local offsets in step with the ones the header exposes to tests.
static_assert(kNtAt + 4 == kFixtureFileHeaderAt && kOptionalAt == kFixtureOptionalAt &&
              kSectionTableAt == kFixtureSectionTableAt);

uint16_t get16(const std::vector<uint8_t>& image, size_t at) { return static_cast<uint16_t>(image[at] | image[at + 1] << 8); }
uint32_t get32(const std::vector<uint8_t>& image, size_t at) {
  return uint32_t{image[at]} | uint32_t{image[at + 1]} << 8 | uint32_t{image[at + 2]} << 16 |
         uint32_t{image[at + 3]} << 24;
}
// Takes a 32-bit value but stores only its low 16 bits.
void put16(std::vector<uint8_t>& image, size_t at, uint32_t value) {
  image[at] = static_cast<uint8_t>(value);
  image[at + 1] = static_cast<uint8_t>(value >> 8);
}
void put32(std::vector<uint8_t>& image, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
// Rounds up to a multiple of alignment, e.g. roundUp(0x30, 0x200) = 0x200 and roundUp(0x200,
// 0x200) = 0x200. Alignment must be nonzero.
uint32_t roundUp(uint32_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// One node of the resource tree: a type, whose children index into names, or a name, whose
// children index into resources.
struct Level {
  std::u16string name;
  uint32_t id;
  std::vector<size_t> children;  // indices of the level below (or of resources)
};

// An empty name means the key is the numeric id. Named keys compare by text alone and never match
// an id key.
bool sameKey(const std::u16string& aName, uint32_t aId, const std::u16string& bName, uint32_t bId) {
  return aName.empty() ? bName.empty() && aId == bId : aName == bName;
}

// A resource section in the classic layout: tables, data entries, names,
// then the data on 4-byte boundaries.
std::vector<uint8_t> buildResourceBytes(const std::vector<FixtureResource>& resources, uint32_t sectionRva) {
  std::vector<Level> types;
  std::vector<Level> names;
  // Groups resources into type and name nodes in order of first appearance. Resources sharing type
  // and name each still get their own leaf, even with equal languages.
  for (size_t r = 0; r < resources.size(); ++r) {
    const FixtureResource& resource = resources[r];
    size_t t = 0;
    while (t < types.size() && !sameKey(types[t].name, types[t].id, resource.typeName, resource.typeId)) ++t;
    if (t == types.size()) types.push_back({resource.typeName, resource.typeId, {}});
    size_t n = 0;
    for (; n < types[t].children.size(); ++n) {
      const Level& name = names[types[t].children[n]];
      if (sameKey(name.name, name.id, resource.nameName, resource.nameId)) break;
    }
    if (n == types[t].children.size()) {
      types[t].children.push_back(names.size());
      names.push_back({resource.nameName, resource.nameId, {}});
    }
    names[types[t].children[n]].children.push_back(r);
  }
  // A directory table is a 16-byte header plus 8 bytes per entry, e.g. three entries take 40
  // bytes. All tables come first, then one 16-byte data entry per resource, indexed by its
  // position in resources.
  auto tableSize = [](size_t entries) { return 16 + 8 * entries; };
  size_t size = tableSize(types.size());
  for (const Level& type : types) size += tableSize(type.children.size());
  for (const Level& name : names) size += tableSize(name.children.size());
  const size_t dataEntriesAt = size;
  std::vector<uint8_t> out(dataEntriesAt + 16 * resources.size(), 0);
  // Appends a length-prefixed UTF-16 string after everything written so far and returns its
  // section offset with the high bit set, which marks a named key.
  auto addName = [&](const std::u16string& text) {
    const size_t at = out.size();
    out.resize(at + 2 + 2 * text.size());
    put16(out, at, static_cast<uint32_t>(text.size()));
    for (size_t i = 0; i < text.size(); ++i) put16(out, at + 2 + 2 * i, text[i]);
    return static_cast<uint32_t>(at) | 0x80000000u;
  };
  // The count of named entries goes in the first header count and the rest in the second. Entries
  // are written in the order given.
  auto writeTable = [&](size_t at, const std::vector<std::pair<uint32_t, uint32_t>>& entries, size_t named) {
    put32(out, at + 4, 0x12345678);  // a time stamp that must survive
    put16(out, at + 12, static_cast<uint32_t>(named));
    put16(out, at + 14, static_cast<uint32_t>(entries.size() - named));
    for (size_t i = 0; i < entries.size(); ++i) {
      put32(out, at + 16 + 8 * i, entries[i].first);
      put32(out, at + 16 + 8 * i + 4, entries[i].second);
    }
  };
  // Tables are placed root first, then every type table, then the name tables in type order. So
  // next already points past all type tables before any name table is placed, matching the size
  // summed above.
  size_t next = tableSize(types.size());
  std::vector<size_t> typeAt;
  std::vector<std::pair<uint32_t, uint32_t>> rootEntries;
  size_t rootNamed = 0;
  for (const Level& type : types) {
    typeAt.push_back(next);
    // Subdirectory targets carry the high bit. Names are appended by addName as keys are visited,
    // so the strings follow the data entries in visiting order.
    rootEntries.push_back({type.name.empty() ? type.id : addName(type.name), static_cast<uint32_t>(next) | 0x80000000u});
    rootNamed += type.name.empty() ? 0 : 1;
    next += tableSize(type.children.size());
  }
  writeTable(0, rootEntries, rootNamed);
  for (size_t t = 0; t < types.size(); ++t) {
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    size_t named = 0;
    for (const size_t n : types[t].children) {
      const Level& name = names[n];
      const size_t nameAt = next;
      next += tableSize(name.children.size());
      entries.push_back({name.name.empty() ? name.id : addName(name.name), static_cast<uint32_t>(nameAt) | 0x80000000u});
      named += name.name.empty() ? 0 : 1;
      std::vector<std::pair<uint32_t, uint32_t>> languages;
      for (const size_t r : name.children) {
        // Leaf entries point at the data entry without the high bit, which is how readers tell a
        // leaf from a subtable.
        languages.push_back({resources[r].language, static_cast<uint32_t>(dataEntriesAt + 16 * r)});
      }
      writeTable(nameAt, languages, 0);
    }
    writeTable(typeAt[t], entries, named);
  }
  // Data goes after all strings, each blob padded to a 4-byte boundary. Its data entry records an
  // RVA (section RVA plus offset), the size and the code page; e.g. with sectionRva 0x2000 and a
  // blob at offset 0x90 the entry holds 0x2090.
  for (size_t r = 0; r < resources.size(); ++r) {
    out.resize(roundUp(static_cast<uint32_t>(out.size()), 4), 0);
    const size_t at = out.size();
    out.insert(out.end(), resources[r].data.begin(), resources[r].data.end());
    put32(out, dataEntriesAt + 16 * r, sectionRva + static_cast<uint32_t>(at));
    put32(out, dataEntriesAt + 16 * r + 4, static_cast<uint32_t>(resources[r].data.size()));
    put32(out, dataEntriesAt + 16 * r + 8, resources[r].codePage);
  }
  return out;
}

// One section to lay out: a name of at most 8 characters, its raw contents and its characteristics
// flags.
struct SectionPlan {
  const char* name;
  std::vector<uint8_t> bytes;
  uint32_t characteristics;
};

// Finds the section whose range from VirtualAddress to VirtualAddress + SizeOfRawData holds the
// RVA and maps it to PointerToRawData plus the distance into the section. Returns SIZE_MAX when no
// section covers it.
size_t rvaToOffset(const std::vector<uint8_t>& image, uint32_t rva) {
  const size_t ntAt = get32(image, 0x3C);
  const uint16_t count = get16(image, ntAt + 6);
  // The section table sits after the signature, the file header and SizeOfOptionalHeader bytes.
  const size_t tableAt = ntAt + 24 + get16(image, ntAt + 20);
  for (uint16_t i = 0; i < count; ++i) {
    const size_t at = tableAt + 40 * i;
    const uint32_t va = get32(image, at + 12);
    const uint32_t raw = get32(image, at + 16);
    if (rva >= va && rva < va + raw) return get32(image, at + 20) + (rva - va);
  }
  return SIZE_MAX;
}

// The entry of a resource table with that key; SIZE_MAX when there is none.
uint32_t findEntry(const std::vector<uint8_t>& image, size_t base, uint32_t table, const std::u16string& name,
                   uint32_t id) {
  // table is an offset from the start of the resource section. The returned target keeps its high
  // bit so callers can tell a subtable from a data entry; UINT32_MAX means no match.
  const size_t at = base + table;
  const uint32_t count = uint32_t{get16(image, at + 12)} + get16(image, at + 14);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t key = get32(image, at + 16 + 8 * i);
    const uint32_t target = get32(image, at + 16 + 8 * i + 4);
    // An empty name searches ID entries only. Otherwise only named entries are compared, by
    // decoding their length-prefixed UTF-16 text.
    if (name.empty()) {
      if ((key & 0x80000000u) == 0 && key == id) return target;
      continue;
    }
    if ((key & 0x80000000u) == 0) continue;
    const size_t textAt = base + (key & 0x7FFFFFFFu);
    std::u16string text;
    for (uint16_t c = 0; c < get16(image, textAt); ++c) text.push_back(static_cast<char16_t>(get16(image, textAt + 2 + 2 * c)));
    if (text == name) return target;
  }
  return UINT32_MAX;
}

size_t resourceBase(const std::vector<uint8_t>& image) {
  const size_t ntAt = get32(image, 0x3C);
  // Reads data directory 2 (resources) of a PE32+ optional header, whose directories start 112
  // bytes in. A zero RVA means no resources.
  const uint32_t rva = get32(image, ntAt + 24 + 112 + 2 * 8);
  return rva == 0 ? SIZE_MAX : rvaToOffset(image, rva);
}

}  // namespace

std::vector<uint8_t> makeFixtureImage(const FixtureOptions& options) {
  std::vector<SectionPlan> plans;
  // The code section holds 0x30 bytes of 0xC3 and always comes first, at VA 0x1000.
  plans.push_back({".text", std::vector<uint8_t>(0x30, 0xC3), 0x60000020});
  const uint32_t resourceRva = kFixtureResourceRva;
  const bool hasResources = !options.resources.empty() || !options.resourceSection.empty();
  // A prebuilt resourceSection takes precedence over resources. Either way .rsrc is the second
  // section, which the directory size written later relies on.
  if (!options.resourceSection.empty()) {
    plans.push_back({".rsrc", options.resourceSection, 0x40000040});
  } else if (!options.resources.empty()) {
    plans.push_back({".rsrc", buildResourceBytes(options.resources, resourceRva), 0x40000040});
  }
  uint32_t relocRva = 0;
  if (options.relocationsAfterResources) {
    // Section i gets VA 0x1000 * (i + 1), so the section about to be added gets 0x1000 times the
    // new count; e.g. after .text and .rsrc this is 0x3000.
    relocRva = static_cast<uint32_t>(0x1000 * (plans.size() + 1));
    // One relocation block header: page RVA 0x1000 and block size 12, followed by four zero bytes.
    // The debug option adds 28 zero bytes behind it, filled in later as a debug directory entry.
    std::vector<uint8_t> block(12, 0);
    put32(block, 0, 0x1000);
    put32(block, 4, 12);
    if (options.debugRecordAfterResources) block.resize(12 + 28, 0);
    plans.push_back({".reloc", block, 0x42000040});
  }

  // Headers occupy the first 0x400 bytes, so the first section's raw data starts at file offset
  // 0x400.
  std::vector<uint8_t> image(kHeadersSize, 0);
  image[0] = 'M';
  image[1] = 'Z';
  put32(image, 0x3C, kNtAt);
  std::memcpy(&image[kNtAt], "PE\0\0", 4);
  // Machine x86-64, then the section count, the optional header size and the characteristics; the
  // magic 0x20B below marks PE32+.
  put16(image, kNtAt + 4, 0x8664);
  put16(image, kNtAt + 6, static_cast<uint32_t>(plans.size()));
  put16(image, kNtAt + 20, kOptionalSize);
  put16(image, kNtAt + 22, 0x0022);
  put16(image, kOptionalAt, 0x20B);
  put32(image, kOptionalAt + 16, 0x1000);  // entry point
  put32(image, kOptionalAt + 20, 0x1000);  // base of code
  // Low word of the 64-bit ImageBase; the next line writes the high word.
  put32(image, kOptionalAt + 24, 0x40000000);
  put32(image, kOptionalAt + 28, 0x1);     // image base 0x140000000
  put32(image, kOptionalAt + 32, kSectionAlignment);
  put32(image, kOptionalAt + 36, kFileAlignment);
  put16(image, kOptionalAt + 40, 6);
  put16(image, kOptionalAt + 48, 6);
  put32(image, kOptionalAt + 60, kHeadersSize);
  put16(image, kOptionalAt + 68, 2);       // GUI
  // NumberOfRvaAndSizes: all 16 data directories, which fills the 240-byte optional header.
  put32(image, kOptionalAt + 108, 16);

  uint32_t initialized = 0;
  uint32_t virtualEnd = 0;
  // Each section's raw data is appended at the current end and padded to the file alignment, so
  // .text sits at 0x400 with raw size 0x200 and the next section at 0x600.
  for (size_t i = 0; i < plans.size(); ++i) {
    const size_t at = kSectionTableAt + 40 * i;
    const uint32_t va = static_cast<uint32_t>(0x1000 * (i + 1));
    const uint32_t rawSize = roundUp(static_cast<uint32_t>(plans[i].bytes.size()), kFileAlignment);
    const uint32_t rawOffset = static_cast<uint32_t>(image.size());
    std::memcpy(&image[at], plans[i].name, std::strlen(plans[i].name));
    put32(image, at + 8, static_cast<uint32_t>(plans[i].bytes.size()));
    put32(image, at + 12, va);
    put32(image, at + 16, rawSize);
    put32(image, at + 20, rawOffset);
    put32(image, at + 36, plans[i].characteristics);
    image.insert(image.end(), plans[i].bytes.begin(), plans[i].bytes.end());
    image.resize(rawOffset + rawSize, 0);
    // Only sections with flag 0x40 count toward SizeOfInitializedData.
    if (plans[i].characteristics & 0x40) initialized += rawSize;
    // Because sections ascend in VA, SizeOfImage ends as the last section's VA plus its size
    // rounded up to 0x1000.
    virtualEnd = va + roundUp(static_cast<uint32_t>(plans[i].bytes.size()), kSectionAlignment);
  }
  put32(image, kOptionalAt + 4, kFileAlignment);
  put32(image, kOptionalAt + 8, initialized);
  put32(image, kOptionalAt + 56, virtualEnd);
  if (hasResources) {
    put32(image, kOptionalAt + 112 + 2 * 8, resourceRva);
    // The resource directory size is the unpadded .rsrc length, not its raw size.
    put32(image, kOptionalAt + 112 + 2 * 8 + 4, static_cast<uint32_t>(plans[1].bytes.size()));
  }
  if (relocRva != 0) {
    put32(image, kOptionalAt + 112 + 5 * 8, relocRva);
    // The relocation directory covers only the 12-byte block, so the debug bytes after it lie
    // outside.
    put32(image, kOptionalAt + 112 + 5 * 8 + 4, 12);
  }
  if (options.fullSectionTable) {
    // Something else sits right after the section table (an old linker's
    // bound-import table, say).
    std::memset(&image[kSectionTableAt + 40 * plans.size()], 0xAB, 40);
  }
  // The overlay is everything past the last section's raw data. Its start becomes the symbol table
  // pointer when requested.
  const uint32_t overlayAt = static_cast<uint32_t>(image.size());
  image.insert(image.end(), options.overlay.begin(), options.overlay.end());
  if (options.symbolTableInOverlay) put32(image, kFixtureFileHeaderAt + 8, overlayAt);
  // Writes a debug directory entry into the .reloc padding: type 2, size 8, raw pointer four bytes
  // into the overlay. This needs relocationsAfterResources, since relocRva is zero otherwise.
  if (options.debugRecordAfterResources) {
    const size_t recordAt = fileOffsetOf(image, relocRva + 12);
    put32(image, recordAt + 12, 2);  // a CodeView record
    put32(image, recordAt + 16, 8);
    put32(image, recordAt + 24, overlayAt + 4);
    put32(image, kOptionalAt + 112 + 6 * 8, relocRva + 12);
    put32(image, kOptionalAt + 112 + 6 * 8 + 4, 28);
  }
  // The certificate is appended last, after the overlay.
  if (options.signedImage) appendCertificate(image);
  return image;
}

void appendCertificate(std::vector<uint8_t>& image) {
  // The certificate table starts on an 8-byte boundary, and data directory 4 holds a file offset
  // rather than an RVA. The 24-byte entry stores its length, revision 0x0200 and type 2, then
  // filler bytes.
  image.resize(roundUp(static_cast<uint32_t>(image.size()), 8), 0);
  const uint32_t at = static_cast<uint32_t>(image.size());
  std::vector<uint8_t> certificate(24, 0x5A);
  put32(certificate, 0, 24);
  put16(certificate, 4, 0x0200);
  put16(certificate, 6, 0x0002);
  image.insert(image.end(), certificate.begin(), certificate.end());
  put32(image, kOptionalAt + 112 + 4 * 8, at);
  put32(image, kOptionalAt + 112 + 4 * 8 + 4, 24);
}

// Expose the little-endian helpers so tests can edit fields directly.
uint32_t peek32(const std::vector<uint8_t>& image, size_t at) { return get32(image, at); }
void poke32(std::vector<uint8_t>& image, size_t at, uint32_t value) { put32(image, at, value); }

size_t fileOffsetOf(const std::vector<uint8_t>& image, uint32_t rva) { return rvaToOffset(image, rva); }

std::optional<FoundResource> lookupResource(const std::vector<uint8_t>& image, const std::u16string& typeName,
                                            uint32_t typeId, const std::u16string& nameName, uint32_t nameId,
                                            uint32_t language) {
  // Walks the three levels: type, name, language. The first two must reach subtables and the third
  // a data entry, otherwise the result is nullopt.
  const size_t base = resourceBase(image);
  if (base == SIZE_MAX) return std::nullopt;
  const uint32_t type = findEntry(image, base, 0, typeName, typeId);
  if (type == UINT32_MAX || (type & 0x80000000u) == 0) return std::nullopt;
  const uint32_t name = findEntry(image, base, type & 0x7FFFFFFFu, nameName, nameId);
  if (name == UINT32_MAX || (name & 0x80000000u) == 0) return std::nullopt;
  const uint32_t leaf = findEntry(image, base, name & 0x7FFFFFFFu, u"", language);
  if (leaf == UINT32_MAX || (leaf & 0x80000000u) != 0) return std::nullopt;
  const size_t dataEntry = base + leaf;
  // The data entry's RVA is mapped back to a file offset. A blob running past the image end also
  // gives nullopt. The code page comes from the entry's third field.
  const size_t dataAt = rvaToOffset(image, get32(image, dataEntry));
  const uint32_t size = get32(image, dataEntry + 4);
  if (dataAt == SIZE_MAX || dataAt + size > image.size()) return std::nullopt;
  return FoundResource{std::vector<uint8_t>(image.begin() + dataAt, image.begin() + dataAt + size),
                       get32(image, dataEntry + 8)};
}

// Lists the language keys under a numeric name in stored order. A missing resource section, type
// or name gives an empty list.
std::vector<uint32_t> languagesOf(const std::vector<uint8_t>& image, const std::u16string& typeName, uint32_t typeId,
                                  uint32_t nameId) {
  std::vector<uint32_t> languages;
  const size_t base = resourceBase(image);
  if (base == SIZE_MAX) return languages;
  const uint32_t type = findEntry(image, base, 0, typeName, typeId);
  if (type == UINT32_MAX) return languages;
  const uint32_t name = findEntry(image, base, type & 0x7FFFFFFFu, u"", nameId);
  if (name == UINT32_MAX) return languages;
  const size_t at = base + (name & 0x7FFFFFFFu);
  const uint32_t count = uint32_t{get16(image, at + 12)} + get16(image, at + 14);
  for (uint32_t i = 0; i < count; ++i) languages.push_back(get32(image, at + 16 + 8 * i));
  return languages;
}

// Reads fields at PE32+ offsets: data directories 2, 4 and 6 at optional header + 112 + 8 * index,
// and the file header's symbol table pointer.
FixtureHeaders readFixtureHeaders(const std::vector<uint8_t>& image) {
  FixtureHeaders headers{};
  const size_t ntAt = get32(image, 0x3C);
  const size_t optionalAt = ntAt + 24;
  headers.sectionCount = get16(image, ntAt + 6);
  headers.sizeOfInitializedData = get32(image, optionalAt + 8);
  headers.sizeOfImage = get32(image, optionalAt + 56);
  headers.checkSum = get32(image, optionalAt + 64);
  headers.resourceRva = get32(image, optionalAt + 112 + 16);
  headers.resourceSize = get32(image, optionalAt + 112 + 20);
  headers.certificateSize = get32(image, optionalAt + 112 + 36);
  headers.symbolTable = get32(image, ntAt + 4 + 8);
  headers.debugRva = get32(image, optionalAt + 112 + 48);
  const size_t tableAt = optionalAt + get16(image, ntAt + 20);
  for (uint16_t i = 0; i < headers.sectionCount; ++i) {
    const size_t at = tableAt + 40 * i;
    FixtureHeaders::Section section;
    // Section names take up to 8 bytes and need not end with a null, hence strnlen.
    section.name = std::string(reinterpret_cast<const char*>(&image[at]), strnlen(reinterpret_cast<const char*>(&image[at]), 8));
    section.virtualSize = get32(image, at + 8);
    section.virtualAddress = get32(image, at + 12);
    section.rawSize = get32(image, at + 16);
    section.rawOffset = get32(image, at + 20);
    section.characteristics = get32(image, at + 36);
    headers.sections.push_back(section);
  }
  return headers;
}

// PE checksum: zero the CheckSum field in a copy, sum 16-bit little-endian words with an odd
// trailing byte padded by zero, fold carries into 16 bits, then add the file length.
uint32_t referenceChecksum(const std::vector<uint8_t>& image) {
  std::vector<uint8_t> copy = image;
  const size_t checksumAt = get32(image, 0x3C) + 24 + 64;
  put32(copy, checksumAt, 0);
  if (copy.size() % 2 != 0) copy.push_back(0);
  uint64_t sum = 0;
  for (size_t i = 0; i < copy.size(); i += 2) sum += get16(copy, i);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint32_t>(sum + image.size());
}
