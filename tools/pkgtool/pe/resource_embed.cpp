/*
 * Rebuilds a PE executable's resource section with a plan applied and places it last in the image,
 * and reads the package resource back out. embedResources drives the work: it parses the stub's
 * layout and resource tree, copies the stub into the output and drops any certificate table. It
 * then either truncates and rewrites the existing resource section, when that section ends both
 * memory and the file and nothing else points into it, or appends a new header and section after
 * all others and retires the old section's raw bytes. The helpers read the layout parsed from the
 * stub and write into the output copy. After the new section is written, the layout is read again
 * from the output to fix the image-wide header fields and the checksum.
 */
#include "pe/resource_embed.h"

#include <algorithm>
#include <cstring>

#include "package/package_digest.h"
#include "pe/pe_image.h"

namespace {

// hasRoomForSectionHeader refuses another header once the table already holds this many sections.
constexpr size_t kMaxSections = 96;  // the loader's limit
constexpr char kResourceSectionName[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
// Written over the old resource section's name by retireSection, so only the newly written section
// carries the resource name.
constexpr char kRetiredSectionName[8] = {'.', 'r', 's', 'r', 'c', 'o', 'l', 'd'};
constexpr const char* kSignatureNote =
    "the stub was signed; its signature no longer matches and was removed: sign the output again";

// Uses the raw size when VirtualSize is 0, so a section at 0x3000 with VirtualSize 0 and raw size
// 0x200 ends at 0x3200. The sum is in 64 bits so that it cannot wrap near 4 GiB.
uint64_t virtualEnd(const PeSection& section) {
  return uint64_t{section.virtualAddress} + (section.virtualSize != 0 ? section.virtualSize : section.rawSize);
}

uint64_t rawEnd(const PeSection& section) { return uint64_t{section.rawOffset} + section.rawSize; }

// Index of the section whose first byte is the resource directory; -1 when
// the resources start elsewhere or there are none.
int sectionStartingAt(const PeLayout& layout, uint32_t rva) {
  if (rva == 0) return -1;
  for (size_t i = 0; i < layout.sections.size(); ++i) {
    if (layout.sections[i].virtualAddress == rva) return static_cast<int>(i);
  }
  return -1;
}

// Whether a data directory other than the resources (and the certificates,
// which are file offsets) points into the section.
bool otherDirectoryPointsInto(std::span<const uint8_t> image, const PeLayout& layout, const PeSection& section) {
  for (uint32_t index = 0; index < layout.dataDirectoryCount; ++index) {
    if (index == kResourceDirectory || index == kCertificateDirectory) continue;
    const DataDirectory directory = readDataDirectory(image, layout, index);
    if (directory.rva == 0 && directory.size == 0) continue;
    const uint64_t start = directory.rva;
    // A directory with an RVA but size 0 still counts as one byte, so it is caught when it starts
    // inside the section. The test is an overlap of [start, end) with the section's memory range.
    const uint64_t end = start + std::max<uint32_t>(directory.size, 1);
    if (start < virtualEnd(section) && end > section.virtualAddress) return true;
  }
  return false;
}

// The section can only be truncated and rewritten if it has raw data and that data ends the file,
// checked after certificates were cut. No section may lie above it in memory, so growing it moves
// no other section's address, and no other data directory may reach into it.
bool canRewriteInPlace(std::span<const uint8_t> image, const PeLayout& layout, int index) {
  if (index < 0) return false;
  const PeSection& section = layout.sections[static_cast<size_t>(index)];
  if (section.rawSize == 0 || section.rawOffset == 0) return false;
  if (rawEnd(section) != image.size()) return false;
  for (const PeSection& other : layout.sections) {
    if (&other != &section && other.virtualAddress > section.virtualAddress) return false;
  }
  return !otherDirectoryPointsInto(image, layout, section);
}

// Whether the 40 bytes after the section table are free for one more header.
bool hasRoomForSectionHeader(std::span<const uint8_t> image, const PeLayout& layout, size_t headerAt) {
  // headerAt is just past the last header. The new header must end within SizeOfHeaders and the
  // file and must not reach any section's raw data. Its bytes must all be zero, so nothing stored
  // after the table is overwritten.
  if (layout.sections.size() >= kMaxSections) return false;
  const size_t end = headerAt + kSectionHeaderSize;
  if (end > layout.sizeOfHeaders || end > image.size()) return false;
  for (const PeSection& section : layout.sections) {
    if (section.rawSize != 0 && end > section.rawOffset) return false;
  }
  return std::all_of(image.begin() + static_cast<ptrdiff_t>(headerAt), image.begin() + static_cast<ptrdiff_t>(end),
                     [](uint8_t byte) { return byte == 0; });
}

// With fresh, the header is zeroed and marked as initialized readable data. Otherwise the existing
// header keeps its flags and, unless name is given, its name; only the sizes and addresses change.
void writeSectionHeader(std::vector<uint8_t>& image, size_t at, const char (*name)[8], uint32_t virtualSize,
                        uint32_t virtualAddress, uint32_t rawSize, uint32_t rawOffset, bool fresh) {
  if (fresh) {
    std::fill(image.begin() + static_cast<ptrdiff_t>(at), image.begin() + static_cast<ptrdiff_t>(at + kSectionHeaderSize),
              uint8_t{0});
    storeLe32(&image[at + kSectionCharacteristicsAt], kSectionInitializedReadable);
  }
  if (name != nullptr) std::memcpy(&image[at], *name, 8);
  storeLe32(&image[at + kSectionVirtualSizeAt], virtualSize);
  storeLe32(&image[at + kSectionVirtualAddressAt], virtualAddress);
  storeLe32(&image[at + kSectionRawSizeAt], rawSize);
  storeLe32(&image[at + kSectionRawOffsetAt], rawOffset);
}

// Drops the certificate table: its directory entry always, its bytes when
// they end the file after every section's raw data (where signing tools put
// them). 1 when there was one.
int dropCertificates(std::vector<uint8_t>& image, const PeLayout& layout) {
  // The certificate entry exists only when the directory count reaches its index.
  if (layout.dataDirectoryCount <= kCertificateDirectory) return 0;
  const size_t entryAt = layout.dataDirectoriesAt + kCertificateDirectory * kDataDirectorySize;
  const uint32_t offset = loadLe32(&image[entryAt]);
  const uint32_t size = loadLe32(&image[entryAt + 4]);
  if (offset == 0 && size == 0) return 0;
  storeLe32(&image[entryAt], 0);
  storeLe32(&image[entryAt + 4], 0);
  // sectionsEnd is the end of the headers and all raw data. The bytes are cut only when the table
  // starts at or after it, lies wholly in the file, and its aligned end reaches the file end. For
  // example, a table at 0x5800 whose aligned end equals the file size is cut off at 0x5800.
  uint64_t sectionsEnd = layout.sizeOfHeaders;
  for (const PeSection& section : layout.sections) {
    if (section.rawSize != 0) sectionsEnd = std::max(sectionsEnd, rawEnd(section));
  }
  const uint64_t end = alignUp(uint64_t{offset} + size, kCertificateAlignment);
  if (offset >= sectionsEnd && offset <= image.size() && end >= image.size() && uint64_t{offset} + size <= image.size()) {
    image.resize(offset);
  }
  // The entry was cleared even if the bytes stay, so 1 always means the signature is gone.
  return 1;
}

// The file offsets that point past a range of raw data and must move with
// the bytes after it: section relocations and line numbers, the COFF symbol
// table and the debug records' raw data. False when one cannot be followed
// safely (it points into the range, or the debug directory cannot be read).
bool collectFileOffsetsAfter(std::span<const uint8_t> image, const PeLayout& layout, uint64_t from, uint64_t to,
                             std::vector<size_t>& fields) {
  // consider sorts one offset field. A 0 means absent, and an offset before from is unaffected. An
  // offset inside [from, to) would have nothing left to point at, so the whole move is refused.
  // One at or after to is recorded to be lowered.
  auto consider = [&](size_t fieldAt) {
    const uint32_t offset = loadLe32(&image[fieldAt]);
    if (offset == 0 || offset < from) return true;
    if (offset < to) return false;
    fields.push_back(fieldAt);
    return true;
  };
  for (const PeSection& section : layout.sections) {
    // Raw offsets are recorded without consider: the removed section itself starts at from, below
    // to, so it is never among them.
    if (section.rawSize != 0 && section.rawOffset >= to) fields.push_back(section.headerAt + kSectionRawOffsetAt);
    if (!consider(section.headerAt + kSectionRelocationsAt) || !consider(section.headerAt + kSectionLineNumbersAt)) {
      return false;
    }
  }
  if (!consider(layout.fileHeaderAt + kFileHeaderSymbolTableAt)) return false;
  const DataDirectory debug = readDataDirectory(image, layout, kDebugDirectory);
  if (debug.rva == 0 && debug.size == 0) return true;
  size_t debugAt = 0;
  if (debug.size % kDebugRecordSize != 0 || !fileOffsetOfRva(layout, debug.rva, debug.size, &debugAt)) return false;
  // The debug records must not lie in the erased range, or they would vanish with it.
  if (debugAt >= from && debugAt < to) return false;
  for (size_t at = debugAt; at < debugAt + debug.size; at += kDebugRecordSize) {
    if (!consider(at + kDebugRecordRawPointerAt)) return false;
  }
  return true;
}

// Takes the raw data of a section that is no longer used out of the file:
// the section keeps its header and its place in memory (so every later
// section keeps its address) as zero-filled data without raw bytes. When its
// range is not aligned or a file offset cannot be moved, its bytes are only
// cleared. Returns the number of bytes taken out.
uint32_t retireSection(std::vector<uint8_t>& image, const PeLayout& layout, const PeSection& section) {
  const uint64_t from = section.rawOffset;
  const uint64_t to = rawEnd(section);
  std::memcpy(&image[section.headerAt], kRetiredSectionName, 8);
  std::vector<size_t> fields;
  // Erasing an unaligned range would put later raw data off the file alignment. Such a section, or
  // one with an offset that cannot be moved, only has its bytes zeroed, and 0 is returned.
  if (from % layout.fileAlignment != 0 || section.rawSize % layout.fileAlignment != 0 ||
      !collectFileOffsetsAfter(image, layout, from, to, fields)) {
    std::fill(image.begin() + static_cast<ptrdiff_t>(from), image.begin() + static_cast<ptrdiff_t>(to), uint8_t{0});
    return 0;
  }
  // Each recorded offset drops by the removed size: with a section at 0x1000 of 0x600 bytes, a
  // field holding 0x1800 becomes 0x1200. The fields are written before the erase, while their
  // positions still refer to the unchanged image; the erase then carries those after to down with
  // the data.
  for (const size_t fieldAt : fields) storeLe32(&image[fieldAt], loadLe32(&image[fieldAt]) - section.rawSize);
  storeLe32(&image[section.headerAt + kSectionRawSizeAt], 0);
  storeLe32(&image[section.headerAt + kSectionRawOffsetAt], 0);
  // As uninitialized data, the section keeps its virtual size in memory with no bytes in the file.
  storeLe32(&image[section.headerAt + kSectionCharacteristicsAt], kSectionUninitializedReadable);
  image.erase(image.begin() + static_cast<ptrdiff_t>(from), image.begin() + static_cast<ptrdiff_t>(to));
  return section.rawSize;
}

}  // namespace

ResourceKey packageResourceType() { return resourceName(u"UPDATE"); }

NewResource packageResource(std::span<const uint8_t> package) {
  return {packageResourceType(), resourceId(kPackageResourceId), kPackageLanguage,
          std::vector<uint8_t>(package.begin(), package.end())};
}

int digestResource(std::span<const uint8_t> package, NewResource& resource) {
  DigestRecord digest;
  // On failure, resource is left untouched.
  if (!makePackageDigest(package, digest)) return 0;
  resource = {packageResourceType(), resourceId(kDigestResourceId), kPackageLanguage,
              std::vector<uint8_t>(digest.begin(), digest.end())};
  return 1;
}

int embedResources(std::span<const uint8_t> stub, const ResourcePlan& plan, std::vector<uint8_t>& output,
                   std::vector<std::string>& notes, std::string& error) {
  PeLayout layout;
  // The rewrite shifts and truncates raw data, which is only sound when no two raw ranges overlap
  // each other or the headers.
  if (!readPeLayout(stub, layout, error) || !checkRawRangesApart(layout, error)) return 0;
  if (layout.dataDirectoryCount <= kResourceDirectory) {
    error = "the executable has no data directory entry for resources";
    return 0;
  }
  ResourceTree tree;
  if (!readResourceTree(stub, layout, tree, error)) {
    error = "cannot read the executable's resources: " + error;
    return 0;
  }
  applyResourcePlan(tree, plan);

  const DataDirectory resources = readDataDirectory(stub, layout, kResourceDirectory);
  // The result is -1 when there are no resources or they start mid-section. In that case nothing
  // is rewritten in place and no section is retired.
  const int resourceSection = sectionStartingAt(layout, resources.rva);
  // This is the slot just after the last header. For example, a table at 0x178 with 5 headers of
  // 40 bytes puts it at 0x240. It is used only when a section is added.
  const size_t newHeaderAt = layout.sectionTableAt + layout.sections.size() * kSectionHeaderSize;

  output.assign(stub.begin(), stub.end());
  // Certificates go first. Their bytes may follow the last section, and once they are cut the
  // resource section can end the file and be rewritten in place.
  if (dropCertificates(output, layout)) notes.push_back(kSignatureNote);
  const bool inPlace = canRewriteInPlace(output, layout, resourceSection);
  if (!inPlace && !hasRoomForSectionHeader(output, layout, newHeaderAt)) {
    error = "the executable's headers have no room for another section";
    return 0;
  }

  size_t headerAt = newHeaderAt;
  uint64_t sectionRva = 0;
  uint64_t rawOffset = 0;
  uint32_t rawRemoved = 0;
  if (inPlace) {
    const PeSection& section = layout.sections[static_cast<size_t>(resourceSection)];
    headerAt = section.headerAt;
    sectionRva = section.virtualAddress;
    rawOffset = section.rawOffset;
    rawRemoved = section.rawSize;
    // Cuts off the old resource bytes, which canRewriteInPlace showed end the file, so the new
    // section starts at the same offset.
    output.resize(rawOffset);
  } else {
    uint64_t end = layout.sizeOfHeaders;
    for (const PeSection& section : layout.sections) end = std::max(end, virtualEnd(section));
    // The new section goes above every existing one in memory. For example, a highest end of
    // 0x5234 with section alignment 0x1000 gives 0x6000.
    sectionRva = alignUp(end, layout.sectionAlignment);
    // The old resources stay in memory, unreferenced, without their bytes in
    // the file (a package left there would still ship), unless something
    // else lives in that section.
    if (resourceSection >= 0) {
      const PeSection& old = layout.sections[static_cast<size_t>(resourceSection)];
      if (!otherDirectoryPointsInto(stub, layout, old) && old.rawSize != 0) {
        // rawRemoved stays 0 when retireSection only cleared the bytes, since they are still file
        // data.
        rawRemoved = retireSection(output, layout, old);
      }
    }
    rawOffset = alignUp(output.size(), layout.fileAlignment);
    output.resize(rawOffset, 0);
    // The count includes the header that writeSectionHeader fills below.
    storeLe16(&output[layout.fileHeaderAt + kFileHeaderSectionCountAt],
              static_cast<uint16_t>(layout.sections.size() + 1));
  }

  const std::vector<uint8_t> section = buildResourceSection(tree, static_cast<uint32_t>(sectionRva));
  // The raw size is rounded up to the file alignment, while VirtualSize keeps the exact length.
  const uint64_t rawSize = alignUp(section.size(), layout.fileAlignment);
  // Both the memory end and the file end must fit the 32-bit fields they are stored in.
  if (sectionRva + alignUp(section.size(), layout.sectionAlignment) > 0xFFFFFFFFu ||
      rawOffset + rawSize > 0xFFFFFFFFu) {
    error = "the executable with these resources would be larger than 4 GiB";
    return 0;
  }
  output.insert(output.end(), section.begin(), section.end());
  output.resize(rawOffset + rawSize, 0);
  writeSectionHeader(output, headerAt, inPlace ? nullptr : &kResourceSectionName, static_cast<uint32_t>(section.size()),
                     static_cast<uint32_t>(sectionRva), static_cast<uint32_t>(rawSize), static_cast<uint32_t>(rawOffset),
                     !inPlace);

  // Headers that describe the whole image.
  PeLayout updated;
  // The layout is read again because the section count and headers changed; imageEnd below then
  // includes the new section.
  if (!readPeLayout(output, updated, error)) return 0;
  uint8_t* optional = &output[updated.optionalHeaderAt];
  const size_t resourceEntryAt = updated.dataDirectoriesAt + kResourceDirectory * kDataDirectorySize;
  storeLe32(&output[resourceEntryAt], static_cast<uint32_t>(sectionRva));
  storeLe32(&output[resourceEntryAt + 4], static_cast<uint32_t>(section.size()));
  uint64_t imageEnd = updated.sizeOfHeaders;
  for (const PeSection& each : updated.sections) imageEnd = std::max(imageEnd, virtualEnd(each));
  storeLe32(optional + kOptSizeOfImageAt, static_cast<uint32_t>(alignUp(imageEnd, updated.sectionAlignment)));
  const uint32_t initialized = loadLe32(optional + kOptInitializedDataAt);
  // Initialized data grows by the new raw size and shrinks by what was taken out: the old section
  // size when rewriting in place, or the erased bytes after a retire.
  storeLe32(optional + kOptInitializedDataAt, initialized + static_cast<uint32_t>(rawSize) - rawRemoved);
  // The checksum comes last because it covers every header byte changed above.
  storeLe32(optional + kOptCheckSumAt, computePeChecksum(output, updated));
  return 1;
}

int findEmbeddedPackage(std::span<const uint8_t> image, std::vector<uint8_t>& package, std::string& error,
                        std::optional<std::vector<uint8_t>>* digest) {
  PeLayout layout;
  if (!readPeLayout(image, layout, error)) return 0;
  ResourceTree tree;
  if (!readResourceTree(image, layout, tree, error)) {
    error = "cannot read the executable's resources: " + error;
    return 0;
  }
  const ResourceLanguage* found =
      findResource(tree, packageResourceType(), resourceId(kPackageResourceId), kPackageLanguage);
  if (found == nullptr) {
    error = "the executable holds no package (no resource \"UPDATE\" 102)";
    return 0;
  }
  package = found->data;
  if (digest != nullptr) {
    const ResourceLanguage* record =
        findResource(tree, packageResourceType(), resourceId(kDigestResourceId), kPackageLanguage);
    // Cleared first, so a digest from an earlier call is not left behind when this image has none.
    digest->reset();
    if (record != nullptr) digest->emplace(record->data);
  }
  return 1;
}
