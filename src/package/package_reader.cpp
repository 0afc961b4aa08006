// Entry lookup, entries in memory, and entries extracted to files.
#include "package/package_reader.h"

#include <algorithm>
#include <new>

#include "core/notices.h"
#include "core/text.h"
#include "package/decompressor.h"
#include "package/package_format.h"
#include "package/stream_decoder.h"
#include "transaction/file_writer.h"
#include "transaction/transaction.h"

static constexpr const char* kMissingEntryNotice = "Can't Find File in Resource !!";
static constexpr const char* kNoMemoryNotice = "Can't Allocate Memory !!";
// The most handed to the file writer at once, and the size of the piece a
// compressed entry is decoded into.
static constexpr uint32_t kExtractChunk = 1u << 20;

int findPackageEntry(const UpdaterState& state, const char* name, FoundEntry* found) {
  const PackageDirectory* directory = state.directory;
  if (directory != nullptr && name != nullptr) {
    uint32_t dataOffset = kHeaderSize;
    for (uint32_t i = 0; i < entryCount(*directory); ++i) {
      const uint8_t* record = entryRecordAt(*directory, i);
      if (plat::compareNoCase(name, reinterpret_cast<const char*>(record + kEntryNameAt)) == 0) {
        decodeEntryRecord(record, dataOffset, found);
        return 1;
      }
      dataOffset += static_cast<uint32_t>(alignDataSize(loadLe32(record + kEntryStoredSizeAt)));
    }
  }
  showUpdaterNotice(state, kMissingEntryNotice);
  return 0;
}

// Decodes a compressed entry into a new block of its unpacked size. A stream
// that fails to decode, or decodes to another size than recorded, leaves the
// entry unusable and is reported as a missing entry. Null on failure, after
// the notice.
static std::unique_ptr<uint8_t[]> decodeEntry(const UpdaterState& state, const FoundEntry& entry) {
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[entry.unpackedSize]);
  if (!block) {
    showUpdaterNotice(state, kNoMemoryNotice);
    return nullptr;
  }
  const std::span<const uint8_t> stream(state.packageImage + entry.dataOffset, entry.storedSize);
  size_t written = 0;
  if (decompressStream(std::span<uint8_t>(block.get(), entry.unpackedSize), stream, &written) != 1 ||
      written != entry.unpackedSize) {
    showUpdaterNotice(state, kMissingEntryNotice);
    return nullptr;
  }
  return block;
}

// The bytes of a found entry: its data in the image when stored, a decoded
// block when compressed. A null data after decodeEntry's notice.
static PackageBytes entryBytes(const UpdaterState& state, const FoundEntry& entry) {
  PackageBytes bytes;
  if (!entry.compressed) {
    bytes.data = state.packageImage + entry.dataOffset;
  } else {
    bytes.decoded = decodeEntry(state, entry);
    if (!bytes.decoded) return bytes;
    bytes.data = bytes.decoded.get();
  }
  bytes.size = entry.unpackedSize;
  return bytes;
}

PackageBytes loadPackageEntry(const UpdaterState& state, const char* name) {
  FoundEntry entry;
  if (!findPackageEntry(state, name, &entry)) return PackageBytes{};
  return entryBytes(state, entry);
}

// The free-space check before an extraction: the whole unpacked size must be
// free on the target's drive (the first two bytes of the path), even when
// the target exists and is being replaced. When no free-space query answers,
// the check passes and the write itself is the judge: the writer replaces a
// file only after every byte is written, so a full volume fails the write
// and leaves the old file as it was, while a volume that cannot report its
// free space (a path without a drive letter) is still updated.
int hasRoomFor(const UpdaterState& state, const char* targetPath, uint32_t size) {
  char drive[3];
  driveOfPath(targetPath, drive);
  uint64_t freeToCaller = 0;
  uint64_t totalBytes = 0;
  if (!queryFreeSpace(drive, &freeToCaller, &totalBytes, nullptr)) return 1;
  if (size <= freeToCaller) return 1;
  char notice[kLongTextSize];
  formatText(notice, sizeof notice, "ディスク容量が足りません。%s ドライブに %llu バイトの空き容量が必要です", drive,
             static_cast<unsigned long long>(size - freeToCaller));
  showUpdaterNotice(state, notice);
  return 0;
}

// With keepNewer: whether the existing target's last-write time is later
// than the entry's. A target that cannot be opened or timed is not newer.
static bool isTargetNewer(const char* targetPath, plat::FileTime entryTime) {
  plat::File file = plat::openFileForRead(targetPath);
  if (file == nullptr) return false;
  plat::FileTime lastWrite = 0;
  const bool newer = plat::getLastWriteTime(file, &lastWrite) && lastWrite > entryTime;
  plat::closeFile(file);
  return newer;
}

// Appends a stored entry's bytes to the write straight from the package
// image, piece by piece, without a copy.
static int appendStoredEntry(const UpdaterState& state, const FoundEntry& entry, FileWrite& write) {
  const uint8_t* data = state.packageImage + entry.dataOffset;
  for (uint32_t done = 0; done < entry.unpackedSize;) {
    const uint32_t piece = std::min(entry.unpackedSize - done, kExtractChunk);
    if (!appendFileBytes(write, data + done, piece)) return 0;
    done += piece;
  }
  return 1;
}

// Decodes a compressed entry piece by piece into the write, so that an entry
// of any size takes the same small memory: the decoder's window and one
// piece. A stream that does not decode to the recorded size is reported as
// a missing entry, as the whole-entry load reports it; the write is then
// abandoned by the caller and no byte of it reaches the target.
static int appendCompressedEntry(const UpdaterState& state, const FoundEntry& entry, FileWrite& write) {
  StreamDecoder decoder;
  std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[kExtractChunk]);
  if (!piece || !beginStreamDecode(decoder, std::span<const uint8_t>(state.packageImage + entry.dataOffset,
                                                                      entry.storedSize),
                                   entry.unpackedSize)) {
    showUpdaterNotice(state, kNoMemoryNotice);
    return 0;
  }
  for (;;) {
    size_t produced = 0;
    const ChunkResult result = decodeStreamChunk(decoder, std::span<uint8_t>(piece.get(), kExtractChunk), &produced);
    if (result == ChunkResult::Failed) {
      showUpdaterNotice(state, kMissingEntryNotice);
      return 0;
    }
    if (produced != 0 && !appendFileBytes(write, piece.get(), static_cast<uint32_t>(produced))) return 0;
    if (result == ChunkResult::Done) return 1;
  }
}

int extractPackageEntry(const UpdaterState& state, const char* name, const char* targetPath, bool keepNewer) {
  FoundEntry entry;
  if (!findPackageEntry(state, name, &entry)) return 0;
  if (!hasRoomFor(state, targetPath, entry.unpackedSize)) return 0;

  const uint32_t attributes = plat::getFileAttributes(targetPath);
  const bool exists = attributes != plat::kInvalidAttributes;
  if (exists && (attributes & plat::kAttrDirectory) != 0) return 0;
  if (exists && (attributes & plat::kAttrReadOnly) != 0) setNormalAttributes(state.transaction, targetPath);
  if (keepNewer && exists && isTargetNewer(targetPath, entry.fileTime)) return 1;

  FileWrite write;
  if (!beginFileWrite(write, state.transaction, targetPath)) return 0;
  const int appended = entry.compressed ? appendCompressedEntry(state, entry, write) : appendStoredEntry(state, entry, write);
  if (!appended) return 0;  // the write abandons its temporary file
  return finishFileWrite(write, &entry.fileTime);
}
