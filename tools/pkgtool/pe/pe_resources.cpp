/*
 * Turns the resource directory of an image into a ResourceTree, edits it in memory, and serialises
 * it back into the bytes of a new resource section. readResourceTree walks the three levels
 * through one TreeReader, which carries the image, the layout and the running limits shared by
 * every step of the walk; readDirectory, readKey and readLanguage fail by setting the reader's
 * error and returning false. applyResourcePlan removes whole types and then inserts new leaves
 * through replaceResource, and buildResourceSection lays the edited tree out again with every
 * offset computed anew.
 */
#include "pe/pe_resources.h"

#include <algorithm>
#include <set>

namespace {

// Only ASCII letters fold: 'a' becomes 'A' by subtracting 32; every other unit, accented letters
// included, compares as it is.
char16_t foldKeyUnit(char16_t unit) { return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 32) : unit; }

// Reads the tree at offsets from the resource directory's RVA. The walk is
// bounded, because a hostile tree can point many entries at one subtree
// (64 types -> one table of 64 names -> one table of 64 languages -> one
// block is a few KB of file and 262144 copies of the block): every
// directory table is read once, the entries are counted and the bytes of
// names and data copied out may not add up to more than the whole file,
// which is all that a tree without shared blocks can hold.
struct TreeReader {
  std::span<const uint8_t> image;
  const PeLayout& layout;
  uint32_t directoryRva;
  std::string& error;
  // Offsets of the directory tables reached so far, counted from the directory's start; a second
  // visit to any of them is refused.
  std::set<uint32_t> visitedTables;
  // The entries of every table read so far, held against kMaxResourceEntries.
  uint64_t entries = 0;
  // Name and data bytes copied so far, held against the image size.
  uint64_t bytesCopied = 0;
};

bool countBytes(TreeReader& reader, uint64_t bytes) {
  reader.bytesCopied += bytes;
  // Example: a 4 KB block named by three entries in a 10 KB file counts 4, 8, then 12 KB, and the
  // third copy is refused when nothing else was copied.
  if (reader.bytesCopied <= reader.image.size()) return true;
  reader.error = "the resources' names and data add up to more than the file's " +
                 std::to_string(reader.image.size()) + " bytes (blocks named by several entries)";
  return false;
}

const uint8_t* bytesAt(const TreeReader& reader, uint32_t offset, uint32_t size) {
  // Tree offsets are relative to the directory; the sum is formed in 64 bits so that an offset
  // near 2^32 cannot wrap to a small RVA.
  const uint64_t rva = uint64_t{reader.directoryRva} + offset;
  size_t fileOffset = 0;
  if (rva > 0xFFFFFFFFu || !fileOffsetOfRva(reader.layout, static_cast<uint32_t>(rva), size, &fileOffset)) {
    return nullptr;
  }
  return &reader.image[fileOffset];
}

bool readKey(TreeReader& reader, uint32_t field, ResourceKey& key) {
  // High bit clear: the whole field is the number.
  if ((field & kResourceHighBit) == 0) {
    key = resourceId(field);
    return true;
  }
  const uint32_t offset = field & ~kResourceHighBit;
  const uint8_t* length = bytesAt(reader, offset, 2);
  const uint16_t units = length == nullptr ? 0 : loadLe16(length);
  // The text is looked up only once its length is known; a zero-length name needs no text, so a
  // null text is accepted then. Example: field 0x80000120 reads its length at directory offset
  // 0x120 and its units from 0x122.
  const uint8_t* text = bytesAt(reader, offset + 2, uint32_t{units} * 2);
  if (length == nullptr || (text == nullptr && units != 0)) {
    reader.error = "a resource name lies outside the file";
    return false;
  }
  // Name bytes count against the same limit as data, so many entries naming one long string are
  // bounded too.
  if (!countBytes(reader, uint64_t{units} * 2)) return false;
  std::u16string name;
  for (uint16_t i = 0; i < units; ++i) name.push_back(static_cast<char16_t>(loadLe16(text + 2 * i)));
  key = resourceName(name);
  return true;
}

// One directory entry before it is followed: target has the high bit removed and is an offset from
// the directory's start, of a table when isDirectory is set, else of a data entry.
struct RawEntry {
  ResourceKey key;
  bool isDirectory;
  uint32_t target;
};

// Reads one directory table and its entries.
bool readDirectory(TreeReader& reader, uint32_t offset, ResourceDirectoryInfo& info, std::vector<RawEntry>& entries) {
  // The table is marked before it is read, so a table that lists itself among its own entries is
  // refused on the second visit as well.
  if (!reader.visitedTables.insert(offset).second) {
    reader.error = "the resource tree reaches its directory table at offset " + std::to_string(offset) +
                   " more than once (a shared or looping subtree)";
    return false;
  }
  const uint8_t* table = bytesAt(reader, offset, kResourceDirectorySize);
  if (table == nullptr) {
    reader.error = "a resource directory table lies outside the file";
    return false;
  }
  info.characteristics = loadLe32(table);
  info.timeDateStamp = loadLe32(table + 4);
  info.majorVersion = loadLe16(table + 8);
  info.minorVersion = loadLe16(table + 10);
  // Named and numbered counts are added in 32 bits; the entries are taken in file order and their
  // sorting is not checked.
  const uint32_t count = uint32_t{loadLe16(table + 12)} + loadLe16(table + 14);
  reader.entries += count;
  if (reader.entries > kMaxResourceEntries) {
    reader.error = "the resource tree has more than " + std::to_string(kMaxResourceEntries) + " entries";
    return false;
  }
  // With count 0 the list may lie outside the file; the loop below never touches it then.
  const uint8_t* list = bytesAt(reader, offset + kResourceDirectorySize, count * kResourceEntrySize);
  if (list == nullptr && count != 0) {
    reader.error = "a resource directory's entries lie outside the file";
    return false;
  }
  entries.clear();
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = list + i * kResourceEntrySize;
    RawEntry raw{};
    if (!readKey(reader, loadLe32(entry), raw.key)) return false;
    const uint32_t target = loadLe32(entry + 4);
    raw.isDirectory = (target & kResourceHighBit) != 0;
    raw.target = target & ~kResourceHighBit;
    entries.push_back(std::move(raw));
  }
  return true;
}

bool readLanguage(TreeReader& reader, const RawEntry& raw, ResourceLanguage& language) {
  // Below the language level only data entries are allowed.
  if (raw.isDirectory) {
    reader.error = "the resource tree has more than three levels";
    return false;
  }
  const uint8_t* dataEntry = bytesAt(reader, raw.target, kResourceDataEntrySize);
  if (dataEntry == nullptr) {
    reader.error = "a resource data entry lies outside the file";
    return false;
  }
  // Unlike every other offset in the tree, the data's RVA is absolute, so it goes to
  // fileOffsetOfRva directly instead of through bytesAt.
  const uint32_t rva = loadLe32(dataEntry);
  const uint32_t size = loadLe32(dataEntry + 4);
  size_t fileOffset = 0;
  // Empty data is not located and stays an empty vector.
  if (size != 0 && !fileOffsetOfRva(reader.layout, rva, size, &fileOffset)) {
    reader.error = "the data of a resource lies outside the file";
    return false;
  }
  if (!countBytes(reader, size)) return false;
  language.key = raw.key;
  language.codePage = loadLe32(dataEntry + 8);
  language.reserved = loadLe32(dataEntry + 12);
  if (size != 0) language.data.assign(&reader.image[fileOffset], &reader.image[fileOffset] + size);
  return true;
}

// Little-endian fields at their place in the section being built.
void putLe16(std::vector<uint8_t>& out, size_t at, uint16_t value) { storeLe16(&out[at], value); }
void putLe32(std::vector<uint8_t>& out, size_t at, uint32_t value) { storeLe32(&out[at], value); }

// Example: a table of 3 entries takes 16 + 3 * 8 = 40 bytes.
size_t directoryBytes(size_t entries) { return kResourceDirectorySize + entries * kResourceEntrySize; }

void writeDirectoryHeader(std::vector<uint8_t>& out, size_t at, const ResourceDirectoryInfo& info, size_t named,
                          size_t numbered) {
  putLe32(out, at, info.characteristics);
  putLe32(out, at + 4, info.timeDateStamp);
  putLe16(out, at + 8, info.majorVersion);
  putLe16(out, at + 10, info.minorVersion);
  putLe16(out, at + 12, static_cast<uint16_t>(named));
  putLe16(out, at + 14, static_cast<uint16_t>(numbered));
}

template <typename Node>
size_t countNamed(const std::vector<Node>& nodes) {
  return static_cast<size_t>(std::count_if(nodes.begin(), nodes.end(), [](const Node& node) { return node.key.named; }));
}

// Inserts `node` before the first key that sorts after it, so a sorted list
// stays sorted and an unsorted one is left as it was around it.
template <typename Node>
typename std::vector<Node>::iterator insertSorted(std::vector<Node>& nodes, Node node) {
  auto at = std::find_if(nodes.begin(), nodes.end(),
                         [&](const Node& existing) { return compareResourceKeys(node.key, existing.key) < 0; });
  return nodes.insert(at, std::move(node));
}

// Makes `data` the only language of type/name, with the given language.
void replaceResource(ResourceTree& tree, const ResourceKey& type, const ResourceKey& name, uint32_t language,
                     std::vector<uint8_t> data) {
  auto typeAt = std::find_if(tree.types.begin(), tree.types.end(),
                             [&](const ResourceType& node) { return compareResourceKeys(node.key, type) == 0; });
  // A missing type or name is inserted in sorted place, keeping named keys before numbered ones as
  // the section writer's header counts assume.
  if (typeAt == tree.types.end()) {
    ResourceType node;
    node.key = type;
    typeAt = insertSorted(tree.types, std::move(node));
  }
  // A name that matched without regard to case takes the spelling asked
  // for, the one the loader searches with ("UPDATE", in capitals).
  typeAt->key = type;
  auto nameAt = std::find_if(typeAt->names.begin(), typeAt->names.end(),
                             [&](const ResourceName& node) { return compareResourceKeys(node.key, name) == 0; });
  if (nameAt == typeAt->names.end()) {
    ResourceName node;
    node.key = name;
    nameAt = insertSorted(typeAt->names, std::move(node));
  }
  // Only one language is left: with two, the loader's choice would depend on
  // the player's language settings.
  ResourceLanguage leaf;
  // The language is always stored as a number; codePage and reserved stay 0.
  leaf.key = resourceId(language);
  leaf.data = std::move(data);
  nameAt->languages.clear();
  nameAt->languages.push_back(std::move(leaf));
}

}  // namespace

ResourceKey resourceId(uint32_t id) {
  ResourceKey key;
  key.id = id;
  return key;
}

ResourceKey resourceName(std::u16string_view name) {
  ResourceKey key;
  key.named = true;
  key.name = name;
  return key;
}

int compareResourceKeys(const ResourceKey& a, const ResourceKey& b) {
  // Example: any named key sorts before id 3; ids 3 and 14 compare by value; "icon" and "ICON" are
  // equal, and "AB" sorts before "ABC" as the shorter with a common prefix.
  if (a.named != b.named) return a.named ? -1 : 1;
  if (!a.named) return a.id < b.id ? -1 : (a.id > b.id ? 1 : 0);
  const size_t common = std::min(a.name.size(), b.name.size());
  for (size_t i = 0; i < common; ++i) {
    const char16_t left = foldKeyUnit(a.name[i]);
    const char16_t right = foldKeyUnit(b.name[i]);
    if (left != right) return left < right ? -1 : 1;
  }
  if (a.name.size() == b.name.size()) return 0;
  return a.name.size() < b.name.size() ? -1 : 1;
}

int readResourceTree(std::span<const uint8_t> image, const PeLayout& layout, ResourceTree& tree, std::string& error) {
  // Reset first, so nothing of an earlier tree is left behind in the result.
  tree = ResourceTree{};
  const DataDirectory directory = readDataDirectory(image, layout, kResourceDirectory);
  // An RVA of 0, which includes an index beyond the directory count, means no resources: an empty
  // tree and success.
  if (directory.rva == 0) return 1;
  TreeReader reader{image, layout, directory.rva, error, {}, 0, 0};

  std::vector<RawEntry> typeEntries;
  if (!readDirectory(reader, 0, tree.info, typeEntries)) return 0;
  for (const RawEntry& typeEntry : typeEntries) {
    // The first two levels must point at tables; only the third points at data entries.
    if (!typeEntry.isDirectory) {
      error = "a resource type points at data instead of a directory";
      return 0;
    }
    ResourceType type;
    type.key = typeEntry.key;
    std::vector<RawEntry> nameEntries;
    if (!readDirectory(reader, typeEntry.target, type.info, nameEntries)) return 0;
    for (const RawEntry& nameEntry : nameEntries) {
      if (!nameEntry.isDirectory) {
        error = "a resource name points at data instead of a directory";
        return 0;
      }
      ResourceName name;
      name.key = nameEntry.key;
      std::vector<RawEntry> languageEntries;
      if (!readDirectory(reader, nameEntry.target, name.info, languageEntries)) return 0;
      for (const RawEntry& languageEntry : languageEntries) {
        ResourceLanguage language;
        if (!readLanguage(reader, languageEntry, language)) return 0;
        name.languages.push_back(std::move(language));
      }
      type.names.push_back(std::move(name));
    }
    tree.types.push_back(std::move(type));
  }
  return 1;
}

void applyResourcePlan(ResourceTree& tree, const ResourcePlan& plan) {
  // Whole types go first: removed after the loop below, they would take the newly written
  // resources of those types with them.
  for (const ResourceKey& type : plan.replacedTypes) {
    std::erase_if(tree.types, [&](const ResourceType& node) { return compareResourceKeys(node.key, type) == 0; });
  }
  for (const NewResource& resource : plan.resources) {
    replaceResource(tree, resource.type, resource.name, resource.language, resource.data);
  }
}

const ResourceLanguage* findResource(const ResourceTree& tree, const ResourceKey& type, const ResourceKey& name,
                                     uint32_t language) {
  for (const ResourceType& typeNode : tree.types) {
    if (compareResourceKeys(typeNode.key, type) != 0) continue;
    for (const ResourceName& nameNode : typeNode.names) {
      // Names with no language are skipped and the search goes on with the next name.
      if (compareResourceKeys(nameNode.key, name) != 0 || nameNode.languages.empty()) continue;
      for (const ResourceLanguage& leaf : nameNode.languages) {
        if (!leaf.key.named && leaf.key.id == language) return &leaf;
      }
      // No leaf has that language, so the first one is returned.
      return &nameNode.languages.front();
    }
  }
  return nullptr;
}

std::vector<uint8_t> buildResourceSection(const ResourceTree& tree, uint32_t sectionRva) {
  // First pass: where every block goes.
  size_t tablesSize = directoryBytes(tree.types.size());
  // Example: one type with one name in one language makes three tables of 24 bytes, so the data
  // entry sits at 72, the names start at 88, and the data block, 88 being a multiple of 8, at 88
  // as well.
  size_t leafCount = 0;
  for (const ResourceType& type : tree.types) {
    tablesSize += directoryBytes(type.names.size());
    for (const ResourceName& name : type.names) {
      tablesSize += directoryBytes(name.languages.size());
      leafCount += name.languages.size();
    }
  }
  const size_t dataEntriesAt = tablesSize;
  const size_t namesAt = dataEntriesAt + leafCount * kResourceDataEntrySize;

  // Tables and data entries are zero-filled now and filled in below; names and data are appended
  // at the end.
  std::vector<uint8_t> out(namesAt, 0);
  auto appendName = [&](const ResourceKey& key) -> uint32_t {
    const size_t at = out.size();
    out.resize(at + 2 + key.name.size() * 2, 0);
    putLe16(out, at, static_cast<uint16_t>(key.name.size()));
    for (size_t i = 0; i < key.name.size(); ++i) putLe16(out, at + 2 + 2 * i, key.name[i]);
    // A name field is its offset with the high bit set; names stay 2-byte aligned because every
    // block before them has an even size.
    return static_cast<uint32_t>(at) | kResourceHighBit;
  };
  auto keyField = [&](const ResourceKey& key) -> uint32_t { return key.named ? appendName(key) : key.id; };

  // Directory tables: the root, then every type's table, then every name's.
  size_t nextTable = directoryBytes(tree.types.size());
  size_t nextDataEntry = dataEntriesAt;
  std::vector<size_t> typeTables;
  // Entries are written in list order, while the header counts named ones first, matching the
  // order compareResourceKeys gives.
  writeDirectoryHeader(out, 0, tree.info, countNamed(tree.types), tree.types.size() - countNamed(tree.types));
  // After this loop nextTable points just past the last type table, where the first language table
  // goes.
  for (size_t t = 0; t < tree.types.size(); ++t) {
    typeTables.push_back(nextTable);
    putLe32(out, kResourceDirectorySize + t * kResourceEntrySize, keyField(tree.types[t].key));
    putLe32(out, kResourceDirectorySize + t * kResourceEntrySize + 4, static_cast<uint32_t>(nextTable) | kResourceHighBit);
    nextTable += directoryBytes(tree.types[t].names.size());
  }
  struct LeafPlace {
    const ResourceLanguage* leaf;
    size_t dataEntryAt;
  };
  std::vector<LeafPlace> leaves;
  for (size_t t = 0; t < tree.types.size(); ++t) {
    const ResourceType& type = tree.types[t];
    writeDirectoryHeader(out, typeTables[t], type.info, countNamed(type.names), type.names.size() - countNamed(type.names));
    for (size_t n = 0; n < type.names.size(); ++n) {
      const ResourceName& name = type.names[n];
      const size_t entryAt = typeTables[t] + kResourceDirectorySize + n * kResourceEntrySize;
      const size_t nameTable = nextTable;
      // Language tables are handed out one after another in the order types and names are visited.
      nextTable += directoryBytes(name.languages.size());
      putLe32(out, entryAt, keyField(name.key));
      putLe32(out, entryAt + 4, static_cast<uint32_t>(nameTable) | kResourceHighBit);
      writeDirectoryHeader(out, nameTable, name.info, countNamed(name.languages),
                           name.languages.size() - countNamed(name.languages));
      for (size_t l = 0; l < name.languages.size(); ++l) {
        const size_t languageAt = nameTable + kResourceDirectorySize + l * kResourceEntrySize;
        putLe32(out, languageAt, keyField(name.languages[l].key));
        // High bit clear: the offset of a data entry, whose fields are set once the data is
        // placed.
        putLe32(out, languageAt + 4, static_cast<uint32_t>(nextDataEntry));
        // Pointers into the const tree, valid for the rest of this call.
        leaves.push_back({&name.languages[l], nextDataEntry});
        nextDataEntry += kResourceDataEntrySize;
      }
    }
  }

  // The data, each block on an 8-byte boundary.
  for (const LeafPlace& place : leaves) {
    // Each block starts on an 8-byte boundary after the names or the previous block.
    out.resize(alignUp(out.size(), 8), 0);
    const size_t at = out.size();
    out.insert(out.end(), place.leaf->data.begin(), place.leaf->data.end());
    // The data entry holds an RVA: the block's offset in the section plus the section's RVA.
    putLe32(out, place.dataEntryAt, sectionRva + static_cast<uint32_t>(at));
    putLe32(out, place.dataEntryAt + 4, static_cast<uint32_t>(place.leaf->data.size()));
    putLe32(out, place.dataEntryAt + 8, place.leaf->codePage);
    putLe32(out, place.dataEntryAt + 12, place.leaf->reserved);
  }
  // The section ends padded to 8 bytes as well.
  out.resize(alignUp(out.size(), 8), 0);
  return out;
}
