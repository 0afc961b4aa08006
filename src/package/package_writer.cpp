// Lays out a package image: header, entry data on 16-byte boundaries with
// zero padding, then the index (docs/package-format.md).
#include "package/package_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "package/package_format.h"

static constexpr uint64_t kMaxImage = std::numeric_limits<uint32_t>::max();

static bool isAcceptedName(const std::string& name) {
  return !name.empty() && name.size() < kEntryNameSize && name.find('\0') == std::string::npos;
}

// Whether the builder takes one more entry: not failed, a name and a size
// buildPackage accepts, and room for one more record.
static bool canTakeEntry(const PackageBuilder& builder, const PackageInput& entry) {
  return !builder.failed && isAcceptedName(entry.name) && entry.data.size() <= kMaxImage &&
         uint64_t{builder.entryCount} + 1 <= kMaxImage / kEntrySize;
}

static void fillRecord(uint8_t* record, const PackageInput& entry, bool compressed, uint64_t storedSize) {
  std::memcpy(record + kEntryNameAt, entry.name.data(), entry.name.size());
  storeLe32(record + kEntryFlagsAt, compressed ? kEntryCompressed : kEntryStored);
  storeLe64(record + kEntryTimeAt, entry.fileTime);
  storeLe32(record + kEntryUnpackedSizeAt, static_cast<uint32_t>(entry.data.size()));
  storeLe32(record + kEntryStoredSizeAt, static_cast<uint32_t>(storedSize));
}

PackageBuilder startPackage(uint64_t dataBytes, uint32_t entryCount) {
  PackageBuilder builder;
  // Every entry is stored at most at its size, padded to 16 bytes; an index
  // stream is at most 9/8 of its records and a few bytes.
  const uint64_t indexBytes = uint64_t{entryCount} * kEntrySize;
  const uint64_t room = kHeaderSize + dataBytes + uint64_t{entryCount} * 15 + indexBytes + indexBytes / 8 + 64;
  if (dataBytes > 0) builder.image.reserve(static_cast<size_t>(std::min(room, kMaxImage)));
  builder.image.assign(kHeaderSize, 0);
  return builder;
}

int placePackageEntry(PackageBuilder& builder, const PackageInput& entry, std::span<const uint8_t> stream) {
  const bool takes = canTakeEntry(builder, entry);
  builder.failed = true;  // until the entry is in
  if (!takes) return 0;
  const bool compressed = !stream.empty() && stream.size() < entry.data.size();
  const std::span<const uint8_t> stored = compressed ? stream : std::span<const uint8_t>(entry.data);
  if (builder.image.size() + alignDataSize(stored.size()) > kMaxImage) return 0;

  builder.index.resize(builder.index.size() + kEntrySize, 0);
  fillRecord(builder.index.data() + builder.index.size() - kEntrySize, entry, compressed, stored.size());
  builder.image.insert(builder.image.end(), stored.begin(), stored.end());
  builder.image.resize(alignDataSize(builder.image.size()), 0);
  ++builder.entryCount;
  builder.failed = false;
  return 1;
}

int addPackageEntry(PackageBuilder& builder, const PackageInput& entry, const PackOptions& options) {
  // An entry the builder refuses is not compressed first.
  std::vector<uint8_t> stream;
  if (entry.compress && canTakeEntry(builder, entry)) {
    stream = compressStream(entry.data, options.level, entry.data.size());
  }
  return placePackageEntry(builder, entry, stream);
}

std::vector<uint8_t> finishPackage(PackageBuilder& builder, const PackOptions& options) {
  if (builder.failed || builder.image.size() < kHeaderSize) return {};
  std::vector<uint8_t> image = std::move(builder.image);
  const std::vector<uint8_t> index = std::move(builder.index);
  const uint32_t entryCount = builder.entryCount;
  builder = PackageBuilder{};
  builder.failed = true;  // used up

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
  storeLe32(image.data() + kHeaderEntryCountAt, entryCount);
  return image;
}

std::vector<uint8_t> buildPackage(std::span<const PackageInput> entries, const PackOptions& options) {
  PackageBuilder builder = startPackage();
  for (const PackageInput& entry : entries) {
    if (!addPackageEntry(builder, entry, options)) return {};
  }
  return finishPackage(builder, options);
}
