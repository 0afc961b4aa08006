// Loading the package directory, and checking the package against its image
// on the way: a package that breaks the format is refused as a whole, so
// every later lookup can trust the records and their data offsets.
#include "package/package_directory.h"

#include <cstring>
#include <new>

#include "package/decompressor.h"
#include "package/package_format.h"
#include "package/package_reader.h"

static bool isNameTerminated(const uint8_t* record) {
  return std::memchr(record + kEntryNameAt, 0, kEntryNameSize) != nullptr;
}

// Every record names its data inside the image: offsets computed as the
// format lays them out, each stored size consistent with its kind.
static bool areRecordsValid(const PackageDirectory& directory, uint32_t packageSize) {
  uint64_t dataOffset = kHeaderSize;
  for (uint32_t i = 0; i < directory.header.entryCount; ++i) {
    const uint8_t* record = entryRecordAt(directory, i);
    if (!isNameTerminated(record)) return false;
    const bool compressed = (loadLe32(record + kEntryFlagsAt) & kEntryCompressed) != 0;
    const uint32_t unpackedSize = loadLe32(record + kEntryUnpackedSizeAt);
    const uint32_t storedSize = loadLe32(record + kEntryStoredSizeAt);
    if (!compressed && unpackedSize != storedSize) return false;
    if (compressed && unpackedSize > uint64_t{storedSize} * kMaxDecodedPerStreamByte) return false;
    if (dataOffset + storedSize > packageSize) return false;
    dataOffset += alignDataSize(storedSize);
  }
  return true;
}

static bool loadIndex(const PackageDirectory& directory, const uint8_t* image, uint32_t packageSize) {
  const PackageHeader& header = directory.header;
  const size_t indexSize = size_t{header.entryCount} * kEntrySize;
  const std::span<const uint8_t> rest(image + header.indexOffset, packageSize - header.indexOffset);
  if ((header.flags & kIndexCompressed) == 0) {
    if (indexSize > 0) std::memcpy(directory.records.get(), rest.data(), indexSize);
    return true;
  }
  size_t written = 0;
  return decompressStream(std::span<uint8_t>(directory.records.get(), indexSize), rest, &written) == 1 &&
         written == indexSize;
}

PackageDirectory* openPackageDirectory(const UpdaterState& state) {
  const uint8_t* image = state.packageImage;
  const uint32_t packageSize = state.packageSize;
  if (image == nullptr || packageSize < kHeaderSize) return nullptr;
  const PackageHeader header{loadLe32(image + kHeaderMagicAt), loadLe32(image + kHeaderFlagsAt),
                             loadLe32(image + kHeaderIndexOffsetAt), loadLe32(image + kHeaderEntryCountAt)};
  if (header.magic != kPackageMagic || (header.flags & ~kIndexCompressed) != 0) return nullptr;
  if (header.indexOffset < kHeaderSize || header.indexOffset > packageSize) return nullptr;
  const uint64_t indexSize = uint64_t{header.entryCount} * kEntrySize;
  const uint64_t indexRoom = packageSize - header.indexOffset;
  const bool compressedIndex = (header.flags & kIndexCompressed) != 0;
  if (indexSize > (compressedIndex ? indexRoom * kMaxDecodedPerStreamByte : indexRoom)) return nullptr;

  std::unique_ptr<PackageDirectory> directory(new (std::nothrow) PackageDirectory{header, nullptr});
  if (!directory) return nullptr;
  directory->records.reset(new (std::nothrow) uint8_t[indexSize]);
  if (!directory->records) return nullptr;
  if (!loadIndex(*directory, image, packageSize) || !areRecordsValid(*directory, packageSize)) return nullptr;
  return directory.release();
}

void releasePackageDirectory(PackageDirectory* directory) { delete directory; }

uint32_t entryCount(const PackageDirectory& directory) { return directory.header.entryCount; }

const uint8_t* entryRecordAt(const PackageDirectory& directory, uint32_t index) {
  return directory.records.get() + size_t{index} * kEntrySize;
}

void decodeEntryRecord(const uint8_t* record, uint32_t dataOffset, FoundEntry* entry) {
  static_assert(sizeof entry->name >= kEntryNameSize);
  std::memcpy(entry->name, record + kEntryNameAt, kEntryNameSize);
  entry->compressed = (loadLe32(record + kEntryFlagsAt) & kEntryCompressed) != 0;
  entry->fileTime = loadLe64(record + kEntryTimeAt);
  entry->unpackedSize = loadLe32(record + kEntryUnpackedSizeAt);
  entry->storedSize = loadLe32(record + kEntryStoredSizeAt);
  entry->dataOffset = dataOffset;
}

int readEntryRecord(const PackageDirectory& directory, uint32_t index, FoundEntry* entry) {
  if (index >= directory.header.entryCount) return 0;
  // Offsets were checked at load: each sum stays inside the 32-bit image.
  uint64_t dataOffset = kHeaderSize;
  for (uint32_t i = 0; i < index; ++i) {
    dataOffset += alignDataSize(loadLe32(entryRecordAt(directory, i) + kEntryStoredSizeAt));
  }
  decodeEntryRecord(entryRecordAt(directory, index), static_cast<uint32_t>(dataOffset), entry);
  return 1;
}
