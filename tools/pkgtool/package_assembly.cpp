#include "package_assembly.h"

#include <limits>

#include "package/compressor.h"
#include "package/package_format.h"

std::vector<uint8_t> assemblePackage(std::span<const PackageInput> entries, const PackOptions& options,
                                     Progress& progress) {
  constexpr uint64_t kMaxImage = std::numeric_limits<uint32_t>::max();
  std::vector<uint8_t> image(kHeaderSize, 0);
  std::vector<uint8_t> index;
  index.reserve(entries.size() * kEntrySize);
  PackOptions single = options;
  single.compressIndex = false;

  for (const PackageInput& entry : entries) {
    // A one-entry package with a plain index: the entry's data (already
    // padded to 16 bytes) from offset 16, then its 280-byte record.
    const std::vector<uint8_t> alone = buildPackage(std::span<const PackageInput>(&entry, 1), single);
    if (alone.size() < kHeaderSize + kEntrySize) return {};
    const uint32_t indexOffset = loadLe32(alone.data() + kHeaderIndexOffsetAt);
    if (indexOffset < kHeaderSize || uint64_t{indexOffset} + kEntrySize != alone.size()) return {};
    if (image.size() + (indexOffset - kHeaderSize) > kMaxImage) return {};
    image.insert(image.end(), alone.begin() + kHeaderSize, alone.begin() + indexOffset);
    index.insert(index.end(), alone.begin() + indexOffset, alone.end());
    advanceProgress(progress, entry.data.size());
  }

  const uint64_t indexOffset = image.size();
  if (options.compressIndex) {
    const std::vector<uint8_t> stream = compressStream(index, options.level);
    image.insert(image.end(), stream.begin(), stream.end());
  } else {
    image.insert(image.end(), index.begin(), index.end());
  }
  if (image.size() > kMaxImage) return {};
  storeLe32(image.data() + kHeaderMagicAt, kPackageMagic);
  storeLe32(image.data() + kHeaderFlagsAt, options.compressIndex ? kIndexCompressed : 0);
  storeLe32(image.data() + kHeaderIndexOffsetAt, static_cast<uint32_t>(indexOffset));
  storeLe32(image.data() + kHeaderEntryCountAt, static_cast<uint32_t>(entries.size()));
  return image;
}
