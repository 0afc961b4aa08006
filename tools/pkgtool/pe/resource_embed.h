// The resources that pkgtool writes into an updater executable. The package
// is the resource of type "UPDATE", id 102, language 0x0411 (Japanese); id
// 103 of the same type is the package's digest record. Version
// information and icons are written beside it (version_resource.h,
// icon_resource.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pe/pe_resources.h"

inline constexpr uint32_t kPackageResourceId = 102;
inline constexpr uint32_t kPackageLanguage = 0x0411;

// The type name "UPDATE" of the package's resource.
ResourceKey packageResourceType();
// The package as a resource to write.
NewResource packageResource(std::span<const uint8_t> package);
// The package's digest record (package/package_digest.h) as the resource
// beside it, which the updater checks before it reads anything from the
// package. 0 when the digest cannot be computed.
int digestResource(std::span<const uint8_t> package, NewResource& resource);

// Writes into `output` a copy of the executable `stub` whose resources are
// changed by `plan`: its types removed, then each of its resources made the
// only language of its type and name. Every other resource keeps its bytes,
// code page and place in the tree.
//
// A certificate table (a signature, which would no longer match) is dropped,
// its bytes too when they end the file, with a note in `notes` that the
// output must be signed again. The resource section is then written anew as
// the image's last section: in place when the section holding the resources
// is already last in memory and in the file and nothing else points into it;
// otherwise as a new section after all others. The old section then keeps
// its place in memory (the sections after it keep their addresses) but loses
// its raw data: the bytes after it move down and every file offset that
// points past it is moved with them (when its range is not aligned, or a
// file offset cannot be followed, its bytes are cleared instead). Section
// table, resource data directory, SizeOfImage, SizeOfInitializedData and the
// checksum are brought up to date.
//
// Refused with a reason (0): what readPeLayout or readResourceTree refuses,
// raw data of sections that overlap one another or the headers, no room for
// another section header, an image that would pass 4 GiB. 1 on success.
int embedResources(std::span<const uint8_t> stub, const ResourcePlan& plan, std::vector<uint8_t>& output,
                   std::vector<std::string>& notes, std::string& error);

// The package embedded in an executable. 1 with its bytes, and (when
// `digest` is given) the digest record beside it, or none when there is no
// digest resource; 0 with a reason (not an executable, no package resource).
int findEmbeddedPackage(std::span<const uint8_t> image, std::vector<uint8_t>& package, std::string& error,
                        std::optional<std::vector<uint8_t>>* digest = nullptr);
