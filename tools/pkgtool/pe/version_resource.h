// The version information of an executable (resource type 16, id 1): what
// Explorer's properties and the elevation prompt show of a program.
//
// Layout: a tree of blocks, each on a 4-byte boundary:
//   block   wLength (the whole block with its children), wValueLength (bytes
//           for binary values, UTF-16 units with the terminating zero for
//           text), wType (0 binary, 1 text), the key in UTF-16 with its
//           zero, padding to 4 bytes, the value, padding, the children.
//   root    "VS_VERSION_INFO", binary value VS_FIXEDFILEINFO (52 bytes:
//           signature 0xFEEF04BD, structure version 1.0, file version
//           MS/LS, product version MS/LS, flags mask, flags, OS, type,
//           subtype, date MS/LS), children "StringFileInfo" and
//           "VarFileInfo".
//   "StringFileInfo" > one table per language and code page, its key the
//           eight hex digits of both ("041104B0": Japanese, UTF-16) > one
//           text block per field ("CompanyName" = "Hoshisoft").
//   "VarFileInfo" > "Translation": the language and code page pairs that
//           the string tables have, as 16-bit values.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr uint32_t kVersionResourceType = 16;
inline constexpr uint32_t kVersionResourceId = 1;
inline constexpr uint16_t kVersionLanguage = 0x0411;  // Japanese, like every resource of the updater
inline constexpr uint16_t kVersionCodePage = 1200;     // the strings are UTF-16

struct VersionFields {
  std::u16string companyName;
  std::u16string productName;
  std::u16string productVersion;  // as written; also the file version text
  std::u16string fileDescription;
};

// The four numbers at the start of a version text ("1.02" is 1.2.0.0,
// "2.1.3b" is 2.1.3.0); each at most 65535. All zero when the text does not
// start with a digit.
std::array<uint16_t, 4> versionNumbersOf(std::u16string_view text);

// The resource's bytes: a Japanese, UTF-16 string table with the fields that
// are not empty, and the fixed version numbers from productVersion.
std::vector<uint8_t> buildVersionResource(const VersionFields& fields);
