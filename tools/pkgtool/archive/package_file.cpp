/*
 * Opens a package from a file, either a bare package or one embedded in an executable, and copies
 * out its entry records. openPackageFile reads the file and tells the two kinds apart by an "MZ"
 * start. An embedded package is checked against its digest record, while a bare one is checked
 * against PACKAGE.sha256 by openBarePackage. Both paths end in openPackageImage, which hands the
 * image to the package reader and fills package.entries. decodePackageEntry and findEntryNoCase
 * then work on that result, and package.digest records which digest, if any, was checked.
 */
#include "archive/package_file.h"

#include <cstring>
#include <optional>
#include <span>

#include "core/updater_state.h"
#include "archive/digest_file.h"
#include "archive/entry_names.h"
#include "system/file_io.h"
#include "package/decompressor.h"
#include "package/package_digest.h"
#include "package/package_format.h"
#include "package/package_reader.h"
#include "pe/resource_embed.h"

// Lets a smart pointer release the directory through releasePackageDirectory.
void DirectoryRelease::operator()(PackageDirectory* directory) const { releasePackageDirectory(directory); }

namespace {

// The reader refuses a bad package without a reason; the two most common
// ones are named here.
std::string describeRefusal(std::span<const uint8_t> image) {
  // Tried in order: too short, then the wrong magic. Anything else is put down to the index or
  // entry data.
  if (image.size() < kHeaderSize) return "not a package: shorter than the 16-byte package header";
  if (loadLe32(image.data() + kHeaderMagicAt) != kPackageMagic) return "not a package: no \"FA2\" header";
  return "damaged package: its index or an entry's data does not fit the file, or a record is not valid";
}

// Why an executable's package does not pass its digest; empty when it does.
std::string describeDigestFailure(std::span<const uint8_t> record, std::span<const uint8_t> package) {
  PackageDigest digest{};
  switch (checkPackageDigest(record, package)) {
    case DigestCheck::Matches:
      return {};
    case DigestCheck::Malformed:
      return "the digest resource (\"UPDATE\" 103) is not a SHA-256 digest record: the executable is damaged";
    case DigestCheck::OtherSize:
      // Parsed again only to put the recorded size into the message.
      parsePackageDigest(record, &digest);
      return "the package has " + std::to_string(package.size()) + " bytes, but its SHA-256 digest is of " +
             std::to_string(digest.packageSize) + " bytes: the executable is damaged";
    case DigestCheck::Mismatch:
      return "the package does not match its SHA-256 digest: the executable is damaged";
    case DigestCheck::Unavailable:
      break;
  }
  // Unavailable breaks out of the switch and ends here.
  return "cannot compute the SHA-256 digest of the package";
}

}  // namespace

int openPackageImage(std::vector<uint8_t> image, OpenedPackage& package, std::string& error) {
  package = OpenedPackage{};
  // The reader is given the size as 32 bits (the cast below), so a larger image is refused before
  // the cast.
  if (image.size() > 0xFFFFFFFFu) {
    error = "not a package: larger than 4 GiB";
    return 0;
  }
  package.image = std::move(image);
  // The reader takes the image from a run record; the directory it returns
  // owns its records and keeps no pointer to the record.
  const auto state = std::make_unique<UpdaterState>();
  state->packageImage = package.image.data();
  state->packageSize = static_cast<uint32_t>(package.image.size());
  package.directory.reset(openPackageDirectory(*state));
  // The reader gives no reason, so describeRefusal guesses one from the header.
  if (!package.directory) {
    error = describeRefusal(package.image);
    return 0;
  }
  // The records are copied out once, so lookups and checks need no further calls into the reader.
  const uint32_t count = entryCount(*package.directory);
  package.entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    FoundEntry entry{};
    readEntryRecord(*package.directory, i, &entry);
    package.entries.push_back(entry);
  }
  return 1;
}

int openBarePackage(const std::filesystem::path& path, std::vector<uint8_t> bytes, OpenedPackage& package,
                    std::string& error) {
  // Stays None when there is no digest file.
  DigestSource digest = DigestSource::None;
  switch (checkDigestFile(path, bytes, error)) {
    case DigestFileCheck::Absent:
      break;
    case DigestFileCheck::Matches:
      digest = DigestSource::DigestFile;
      break;
    case DigestFileCheck::Fails:
      // checkDigestFile has already put its reason, naming the digest file, in error.
      return 0;
  }
  if (!openPackageImage(std::move(bytes), package, error)) {
    // Prefixes the file's path to the reader's reason.
    error = pathText(path) + ": " + error;
    return 0;
  }
  package.digest = digest;
  return 1;
}

int openPackageFile(const std::filesystem::path& path, OpenedPackage& package, std::string& error, bool* unreadable) {
  if (unreadable != nullptr) *unreadable = false;
  std::vector<uint8_t> bytes;
  if (!readWholeFile(path, bytes, error)) {
    if (unreadable != nullptr) *unreadable = true;
    return 0;
  }
  // Only the first two bytes decide the kind. Any file not starting with "MZ" is opened as a bare
  // package.
  const bool executable = bytes.size() >= 2 && bytes[0] == 'M' && bytes[1] == 'Z';
  if (!executable) return openBarePackage(path, std::move(bytes), package, error);

  std::vector<uint8_t> embedded;
  std::optional<std::vector<uint8_t>> record;
  if (!findEmbeddedPackage(bytes, embedded, error, &record)) {
    error = pathText(path) + ": " + error;
    return 0;
  }
  // Without a digest record there is nothing to check, and the package opens as NoneInExecutable.
  const std::string failure = record ? describeDigestFailure(*record, embedded) : std::string();
  if (!failure.empty()) {
    error = pathText(path) + ": " + failure;
    return 0;
  }
  if (!openPackageImage(std::move(embedded), package, error)) {
    error = pathText(path) + ": " + error;
    return 0;
  }
  package.digest = record ? DigestSource::Executable : DigestSource::NoneInExecutable;
  return 1;
}

int decodePackageEntry(const OpenedPackage& package, const FoundEntry& entry, std::vector<uint8_t>& bytes,
                       std::string& error) {
  const std::span<const uint8_t> stored(package.image.data() + entry.dataOffset, entry.storedSize);
  // A stored entry's bytes are its data, copied as they are.
  if (!entry.compressed) {
    bytes.assign(stored.begin(), stored.end());
    return 1;
  }
  // The buffer is sized to the recorded unpacked size before decoding. A result other than 1
  // counts as damage, and a result of 1 with a short count gets the second message.
  bytes.assign(entry.unpackedSize, 0);
  size_t written = 0;
  if (decompressStream(bytes, stored, &written) != 1) {
    error = "the compressed data is damaged (it does not decode to " + std::to_string(entry.unpackedSize) + " bytes)";
    return 0;
  }
  if (written != entry.unpackedSize) {
    error = "the compressed data decodes to " + std::to_string(written) + " bytes, not the recorded " +
            std::to_string(entry.unpackedSize);
    return 0;
  }
  return 1;
}

// The name field may fill its whole array with no terminating zero. strnlen stops at the array's
// size.
std::string entryNameOf(const FoundEntry& entry) { return std::string(entry.name, strnlen(entry.name, sizeof entry.name)); }

// A linear search in package order, so the first of several equal names is returned, as
// findPackageFaults relies on.
const FoundEntry* findEntryNoCase(const OpenedPackage& package, std::string_view cp932Name) {
  for (const FoundEntry& entry : package.entries) {
    if (compareNamesNoCase(entryNameOf(entry), cp932Name) == 0) return &entry;
  }
  return nullptr;
}
