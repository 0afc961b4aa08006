// The resource tree of a Windows executable: read from the image, changed in
// memory and written out again as a whole resource section.
//
// Layout of the section (offsets count from the start of the resource
// directory, except the data RVAs):
//   directory table, 16 bytes: Characteristics, TimeDateStamp (4 each),
//     MajorVersion, MinorVersion, NumberOfNamedEntries, NumberOfIdEntries
//     (2 each); then its entries, named ones first (sorted by name), then
//     numbered ones (ascending).
//   entry, 8 bytes: a name (high bit set: offset of a string of a 16-bit
//     length and that many UTF-16 units) or a number; then an offset (high
//     bit set: a directory table one level down; else a data entry).
//   data entry, 16 bytes: RVA of the data, size, code page, reserved.
// Three levels: type, name, language; the data entries hang below the
// languages.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pe/pe_image.h"

inline constexpr size_t kResourceDirectorySize = 16;
inline constexpr size_t kResourceEntrySize = 8;
inline constexpr size_t kResourceDataEntrySize = 16;
inline constexpr uint32_t kResourceHighBit = 0x80000000u;
// More entries than any honest executable has; a tree with more is refused.
inline constexpr uint32_t kMaxResourceEntries = 65536;

// A type, name or language: a number or a name.
struct ResourceKey {
  bool named = false;
  uint32_t id = 0;
  std::u16string name;
};

// The four fields a directory table keeps besides its entries.
struct ResourceDirectoryInfo {
  uint32_t characteristics = 0;
  uint32_t timeDateStamp = 0;
  uint16_t majorVersion = 0;
  uint16_t minorVersion = 0;
};

struct ResourceLanguage {
  ResourceKey key;
  uint32_t codePage = 0;
  uint32_t reserved = 0;
  std::vector<uint8_t> data;
};

struct ResourceName {
  ResourceKey key;
  ResourceDirectoryInfo info;
  std::vector<ResourceLanguage> languages;
};

struct ResourceType {
  ResourceKey key;
  ResourceDirectoryInfo info;
  std::vector<ResourceName> names;
};

struct ResourceTree {
  ResourceDirectoryInfo info;
  std::vector<ResourceType> types;
};

ResourceKey resourceId(uint32_t id);
ResourceKey resourceName(std::u16string_view name);
// Keys compare the way the loader searches them: names without regard to
// the case of ASCII letters, before all numbers; numbers by value.
int compareResourceKeys(const ResourceKey& a, const ResourceKey& b);

// Reads the tree that data directory entry 2 points at; an image without
// resources gives an empty tree. Every table, string and data block must lie
// inside the file; no directory table may be reached twice, the tree may
// have at most kMaxResourceEntries entries, and its names and data together
// at most as many bytes as the file. 1 on success; 0 with a reason.
int readResourceTree(std::span<const uint8_t> image, const PeLayout& layout, ResourceTree& tree, std::string& error);

// A resource that an embedding writes: it becomes the only language of its
// type and name.
struct NewResource {
  ResourceKey type;
  ResourceKey name;
  uint32_t language = 0;
  std::vector<uint8_t> data;
};

// The resources an embedding writes, and the types it removes whole before
// (a new icon set replaces every icon of the stub).
struct ResourcePlan {
  std::vector<ResourceKey> replacedTypes;
  std::vector<NewResource> resources;
};

void applyResourcePlan(ResourceTree& tree, const ResourcePlan& plan);

// The resource type/name in `language`, or else its first language; null
// when there is none.
const ResourceLanguage* findResource(const ResourceTree& tree, const ResourceKey& type, const ResourceKey& name,
                                     uint32_t language);

// The bytes of a resource section holding the tree, for a section that
// starts at sectionRva: the directory tables level by level, the data
// entries, the names, then the data, each block on an 8-byte boundary.
std::vector<uint8_t> buildResourceSection(const ResourceTree& tree, uint32_t sectionRva);
