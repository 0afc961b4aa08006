#include "pe/resource_embed.h"

#include <algorithm>
#include <cstring>

#include "package/package_digest.h"
#include "pe/pe_image.h"
#include "pe/pe_resources.h"

namespace {

constexpr size_t kMaxSections = 96;  // the loader's limit
constexpr char kResourceSectionName[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
constexpr char kRetiredSectionName[8] = {'.', 'r', 's', 'r', 'c', 'o', 'l', 'd'};

ResourceKey packageType() { return resourceName(u"UPDATE"); }

uint64_t virtualEnd(const PeSection& section) {
  return uint64_t{section.virtualAddress} + (section.virtualSize != 0 ? section.virtualSize : section.rawSize);
}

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
    const uint64_t end = start + std::max<uint32_t>(directory.size, 1);
    if (start < virtualEnd(section) && end > section.virtualAddress) return true;
  }
  return false;
}

bool canRewriteInPlace(std::span<const uint8_t> image, const PeLayout& layout, int index) {
  if (index < 0) return false;
  const PeSection& section = layout.sections[static_cast<size_t>(index)];
  if (section.rawSize == 0 || section.rawOffset == 0) return false;
  if (uint64_t{section.rawOffset} + section.rawSize != image.size()) return false;
  for (const PeSection& other : layout.sections) {
    if (&other != &section && other.virtualAddress > section.virtualAddress) return false;
  }
  return !otherDirectoryPointsInto(image, layout, section);
}

// Whether the 40 bytes after the section table are free for one more header.
bool hasRoomForSectionHeader(std::span<const uint8_t> image, const PeLayout& layout, size_t headerAt) {
  if (layout.sections.size() >= kMaxSections) return false;
  const size_t end = headerAt + kSectionHeaderSize;
  if (end > layout.sizeOfHeaders || end > image.size()) return false;
  for (const PeSection& section : layout.sections) {
    if (section.rawSize != 0 && end > section.rawOffset) return false;
  }
  return std::all_of(image.begin() + static_cast<ptrdiff_t>(headerAt), image.begin() + static_cast<ptrdiff_t>(end),
                     [](uint8_t byte) { return byte == 0; });
}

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

}  // namespace

int embedPackage(std::span<const uint8_t> stub, std::span<const uint8_t> package, std::vector<uint8_t>& output,
                 std::vector<std::string>& notes, std::string& error) {
  PeLayout layout;
  if (!readPeLayout(stub, layout, error)) return 0;
  if (layout.dataDirectoryCount <= kResourceDirectory) {
    error = "the executable has no data directory entry for resources";
    return 0;
  }
  ResourceTree tree;
  if (!readResourceTree(stub, layout, tree, error)) {
    error = "cannot read the executable's resources: " + error;
    return 0;
  }
  replaceResource(tree, packageType(), resourceId(kPackageResourceId), kPackageLanguage,
                  std::vector<uint8_t>(package.begin(), package.end()));
  // The package's digest beside it, which the updater checks before it
  // reads anything from the package.
  DigestRecord digest;
  if (!makePackageDigest(package, digest)) {
    error = "cannot compute the SHA-256 digest of the package";
    return 0;
  }
  replaceResource(tree, packageType(), resourceId(kDigestResourceId), kPackageLanguage,
                  std::vector<uint8_t>(digest.begin(), digest.end()));

  const DataDirectory resources = readDataDirectory(stub, layout, kResourceDirectory);
  const int resourceSection = sectionStartingAt(layout, resources.rva);
  const bool inPlace = canRewriteInPlace(stub, layout, resourceSection);

  output.assign(stub.begin(), stub.end());
  size_t headerAt = 0;
  uint64_t sectionRva = 0;
  uint64_t rawOffset = 0;
  uint32_t oldRawSize = 0;
  if (inPlace) {
    const PeSection& section = layout.sections[static_cast<size_t>(resourceSection)];
    headerAt = section.headerAt;
    sectionRva = section.virtualAddress;
    rawOffset = section.rawOffset;
    oldRawSize = section.rawSize;
    output.resize(rawOffset);
  } else {
    headerAt = layout.sectionTableAt + layout.sections.size() * kSectionHeaderSize;
    if (!hasRoomForSectionHeader(stub, layout, headerAt)) {
      error = "the executable's headers have no room for another section";
      return 0;
    }
    uint64_t end = layout.sizeOfHeaders;
    for (const PeSection& section : layout.sections) end = std::max(end, virtualEnd(section));
    sectionRva = alignUp(end, layout.sectionAlignment);
    rawOffset = alignUp(stub.size(), layout.fileAlignment);
    // The old resources stay in the image, unreferenced; their bytes are
    // cleared (a package left there would still ship) when nothing else
    // lives in that section.
    if (resourceSection >= 0) {
      const PeSection& old = layout.sections[static_cast<size_t>(resourceSection)];
      if (!otherDirectoryPointsInto(stub, layout, old) && old.rawSize != 0) {
        std::fill(output.begin() + old.rawOffset, output.begin() + old.rawOffset + old.rawSize, uint8_t{0});
        std::memcpy(&output[old.headerAt], kRetiredSectionName, 8);
      }
    }
    output.resize(rawOffset, 0);
    storeLe16(&output[layout.fileHeaderAt + kFileHeaderSectionCountAt],
              static_cast<uint16_t>(layout.sections.size() + 1));
  }

  const std::vector<uint8_t> section = buildResourceSection(tree, static_cast<uint32_t>(sectionRva));
  const uint64_t rawSize = alignUp(section.size(), layout.fileAlignment);
  if (sectionRva + alignUp(section.size(), layout.sectionAlignment) > 0xFFFFFFFFu ||
      rawOffset + rawSize > 0xFFFFFFFFu) {
    error = "the executable with this package would be larger than 4 GiB";
    return 0;
  }
  output.insert(output.end(), section.begin(), section.end());
  output.resize(rawOffset + rawSize, 0);
  writeSectionHeader(output, headerAt, inPlace ? nullptr : &kResourceSectionName, static_cast<uint32_t>(section.size()),
                     static_cast<uint32_t>(sectionRva), static_cast<uint32_t>(rawSize), static_cast<uint32_t>(rawOffset),
                     !inPlace);

  // Headers that describe the whole image.
  PeLayout updated;
  if (!readPeLayout(output, updated, error)) return 0;
  uint8_t* optional = &output[updated.optionalHeaderAt];
  const size_t resourceEntryAt = updated.dataDirectoriesAt + kResourceDirectory * kDataDirectorySize;
  storeLe32(&output[resourceEntryAt], static_cast<uint32_t>(sectionRva));
  storeLe32(&output[resourceEntryAt + 4], static_cast<uint32_t>(section.size()));
  uint64_t imageEnd = updated.sizeOfHeaders;
  for (const PeSection& each : updated.sections) imageEnd = std::max(imageEnd, virtualEnd(each));
  storeLe32(optional + kOptSizeOfImageAt, static_cast<uint32_t>(alignUp(imageEnd, updated.sectionAlignment)));
  const uint32_t initialized = loadLe32(optional + kOptInitializedDataAt);
  storeLe32(optional + kOptInitializedDataAt, initialized + static_cast<uint32_t>(rawSize) - oldRawSize);
  if (updated.dataDirectoryCount > kCertificateDirectory) {
    const size_t certificateAt = updated.dataDirectoriesAt + kCertificateDirectory * kDataDirectorySize;
    if (loadLe32(&output[certificateAt + 4]) != 0) {
      storeLe32(&output[certificateAt], 0);
      storeLe32(&output[certificateAt + 4], 0);
      notes.push_back("the stub was signed; its signature no longer matches and was removed: sign the output again");
    }
  }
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
  const ResourceLanguage* found = findResource(tree, packageType(), resourceId(kPackageResourceId), kPackageLanguage);
  if (found == nullptr) {
    error = "the executable holds no package (no resource \"UPDATE\" 102)";
    return 0;
  }
  package = found->data;
  if (digest != nullptr) {
    const ResourceLanguage* record = findResource(tree, packageType(), resourceId(kDigestResourceId), kPackageLanguage);
    digest->reset();
    if (record != nullptr) digest->emplace(record->data);
  }
  return 1;
}
