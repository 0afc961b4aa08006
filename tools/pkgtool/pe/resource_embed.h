// The package inside an updater executable: the resource of type "UPDATE",
// id 102, language 0x0411 (Japanese), and beside it its digest record (id
// 103, the same type and language; package/package_digest.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

inline constexpr uint32_t kPackageResourceId = 102;
inline constexpr uint32_t kPackageLanguage = 0x0411;

// Writes into `output` a copy of the executable `stub` whose resources hold
// `package` as its package and the package's digest record beside it,
// replacing those that are there (in every language). Every other resource
// keeps its bytes, code page and place in the tree.
//
// The resource section is written anew as the image's last section: in place
// when the section holding the resources is already last in memory and in the
// file and nothing else points into it; otherwise as a new section after all
// others, leaving the old one unreferenced with its bytes cleared. Section
// table, resource data directory, SizeOfImage, SizeOfInitializedData and the
// checksum are brought up to date; a certificate table (a signature, which
// no longer matches) is dropped with a note in `notes`.
// 1 on success; 0 with a reason.
int embedPackage(std::span<const uint8_t> stub, std::span<const uint8_t> package, std::vector<uint8_t>& output,
                 std::vector<std::string>& notes, std::string& error);

// The package embedded in an executable. 1 with its bytes, and (when
// `digest` is given) the digest record beside it, or none when there is no
// digest resource; 0 with a reason (not an executable, no package resource).
int findEmbeddedPackage(std::span<const uint8_t> image, std::vector<uint8_t>& package, std::string& error,
                        std::optional<std::vector<uint8_t>>* digest = nullptr);
