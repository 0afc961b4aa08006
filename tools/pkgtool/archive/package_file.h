// A package as pkgtool reads it: the image (from a package file or from the
// package resource of an updater executable), checked and opened by the
// updater's own package reader, and its entries in data order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "package/package_directory.h"

struct DirectoryRelease {
  void operator()(PackageDirectory* directory) const;
};

// Which digest an opened package was found to match.
enum class DigestSource {
  None,              // a bare package without PACKAGE.sha256, or an image opened from memory
  Executable,        // the digest resource beside the package in the executable
  NoneInExecutable,  // an executable that carries no digest of its package
  DigestFile,        // PACKAGE.sha256 beside the package
};

struct OpenedPackage {
  std::vector<uint8_t> image;
  std::unique_ptr<PackageDirectory, DirectoryRelease> directory;
  std::vector<FoundEntry> entries;
  DigestSource digest = DigestSource::None;
};

// Opens the image with the package reader, which refuses a package that
// breaks the format. 1 on success; 0 with a reason.
int openPackageImage(std::vector<uint8_t> image, OpenedPackage& package, std::string& error);

// The bytes of a bare package (no executable) read from `path`: checked
// against PACKAGE.sha256 when there is one, then opened. 1 on success; 0
// with a reason that names the path.
int openBarePackage(const std::filesystem::path& path, std::vector<uint8_t> bytes, OpenedPackage& package,
                    std::string& error);

// Reads a package file, or an executable ("MZ") that carries one. Before the
// package is opened it is checked against its digest: the executable's
// digest resource, or PACKAGE.sha256 beside a bare package; a package that
// does not match (or a digest that is malformed) is refused, naming the
// mismatch. 1 on success; 0 with a reason, and *unreadable (when given) true
// when the file itself could not be read, false when its contents were
// refused.
int openPackageFile(const std::filesystem::path& path, OpenedPackage& package, std::string& error,
                    bool* unreadable = nullptr);

// The entry's bytes: a copy of a stored entry, or a compressed one decoded,
// which must end at its end marker with exactly the recorded size.
// 1 on success; 0 with the fault.
int decodePackageEntry(const OpenedPackage& package, const FoundEntry& entry, std::vector<uint8_t>& bytes,
                       std::string& error);

// The entry's name as the zero-terminated text in its record.
std::string entryNameOf(const FoundEntry& entry);

// The first entry of that name (compared like the updater's lookup), or null.
const FoundEntry* findEntryNoCase(const OpenedPackage& package, std::string_view cp932Name);
