// Embedding a package into an updater executable: the resource "UPDATE" 102
// (language 0x0411) is added or replaced and everything else stays.
#include <gtest/gtest.h>

#include "pe_fixture.h"
#include "pe/pe_image.h"
#include "pe/pe_resources.h"
#include "pe/resource_embed.h"
#include "support/package_fixture.h"

namespace {

constexpr uint32_t kManifestType = 24;
constexpr uint32_t kDialogType = 5;

// The resources of an updater built without a package: a named type (to
// check the order of named before numbered types), two dialogs and the
// application manifest.
std::vector<FixtureResource> updaterResources() {
  std::vector<FixtureResource> resources;
  FixtureResource logo;
  logo.typeName = u"LOGO";
  logo.nameName = u"TITLE";
  logo.language = 0x0411;
  logo.data = bytesOf("logo bytes");
  resources.push_back(logo);
  for (uint32_t id : {100u, 101u}) {
    FixtureResource dialog;
    dialog.typeId = kDialogType;
    dialog.nameId = id;
    dialog.language = 0x0411;
    dialog.data = bytesOf("dialog template " + std::to_string(id) + " with an odd length");
    dialog.codePage = 932;
    resources.push_back(dialog);
  }
  FixtureResource manifest;
  manifest.typeId = kManifestType;
  manifest.nameId = 1;
  manifest.language = 0x0409;
  manifest.data = bytesOf("<assembly>requireAdministrator</assembly>");
  resources.push_back(manifest);
  return resources;
}

std::vector<uint8_t> packageBytes(char fill, size_t size) {
  std::vector<uint8_t> bytes(size, static_cast<uint8_t>(fill));
  bytes[0] = 'F';
  return bytes;
}

// What embed writes when the package is the only resource it brings.
int embedPackage(std::span<const uint8_t> stub, std::span<const uint8_t> package, std::vector<uint8_t>& output,
                 std::vector<std::string>& notes, std::string& error) {
  // The plan holds just the package resource, so embed adds or replaces only "UPDATE" 102 and
  // keeps the stub's other resources.
  ResourcePlan plan;
  plan.resources.push_back(packageResource(package));
  return embedResources(stub, plan, output, notes, error);
}

std::vector<uint8_t> embed(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& package,
                           std::vector<std::string>* notes = nullptr) {
  std::vector<uint8_t> output;
  std::vector<std::string> ignored;
  std::string error;
  // Callers that pass no notes list get one that is thrown away, since embedPackage always needs
  // somewhere to write them.
  EXPECT_EQ(embedPackage(stub, package, output, notes ? *notes : ignored, error), 1) << error;
  return output;
}

// The package resource; no bytes and code page 0xFFFFFFFF when there is none.
FoundResource packageIn(const std::vector<uint8_t>& image) {
  // The arguments are the type name, type id, resource name, resource id and language; the
  // sentinel code page makes a missing package differ from any package found.
  return lookupResource(image, u"UPDATE", 0, u"", 102, 0x0411).value_or(FoundResource{{}, 0xFFFFFFFFu});
}

// Every resource of the fixture is still there with its bytes and code page.
void expectResourcesKept(const std::vector<uint8_t>& image, const std::vector<FixtureResource>& resources) {
  for (const FixtureResource& resource : resources) {
    const auto found =
        lookupResource(image, resource.typeName, resource.typeId, resource.nameName, resource.nameId, resource.language);
    ASSERT_TRUE(found.has_value()) << "type " << resource.typeId << " name " << resource.nameId;
    EXPECT_EQ(found->data, resource.data);
    EXPECT_EQ(found->codePage, resource.codePage);
  }
}

// Headers that must agree with the sections after every embedding.
void expectConsistentHeaders(const std::vector<uint8_t>& image) {
  const FixtureHeaders headers = readFixtureHeaders(image);
  uint32_t end = 0;
  for (const auto& section : headers.sections) {
    // 0x200 is the file alignment that makeFixtureImage writes, so every section's raw offset and
    // raw size must remain multiples of it.
    EXPECT_EQ(section.rawOffset % 0x200, 0u) << section.name;
    EXPECT_EQ(section.rawSize % 0x200, 0u) << section.name;
    EXPECT_LE(uint64_t{section.rawOffset} + section.rawSize, image.size()) << section.name;
    end = std::max(end, section.virtualAddress + section.virtualSize);
  }
  // SizeOfImage is the end of the highest section rounded up to 0x1000; for example, an end of
  // 0x4123 must give 0x5000.
  EXPECT_EQ(headers.sizeOfImage, (end + 0xFFF) / 0x1000 * 0x1000);
  EXPECT_EQ(headers.checkSum, referenceChecksum(image));
  // The resource directory is the start of the last section.
  const auto& last = headers.sections.back();
  EXPECT_EQ(headers.resourceRva, last.virtualAddress);
  EXPECT_EQ(headers.resourceSize, last.virtualSize);
  // The resources must end the file; in the overlay case the moved symbol table therefore comes
  // before the new section, not after it.
  EXPECT_EQ(last.rawOffset + last.rawSize, image.size());
}

TEST(EmbedPackage, AddsThePackageAndKeepsEveryOtherResource) {
  FixtureOptions options;
  options.resources = updaterResources();
  const std::vector<uint8_t> stub = makeFixtureImage(options);
  const std::vector<uint8_t> package = packageBytes('a', 5000);

  const std::vector<uint8_t> output = embed(stub, package);

  EXPECT_EQ(packageIn(output).data, package);
  expectResourcesKept(output, options.resources);
  expectConsistentHeaders(output);
  // .rsrc was already last: rebuilt where it was, no section added.
  EXPECT_EQ(readFixtureHeaders(output).sectionCount, readFixtureHeaders(stub).sectionCount);
  // The code before it is untouched.
  const FixtureHeaders headers = readFixtureHeaders(stub);
  // The first section's raw bytes must sit at the same offset with the same content in the output.
  EXPECT_TRUE(std::equal(stub.begin() + headers.sections[0].rawOffset,
                         stub.begin() + headers.sections[0].rawOffset + headers.sections[0].rawSize,
                         output.begin() + headers.sections[0].rawOffset));
}

TEST(EmbedPackage, EmbeddingTwiceReplacesTheFirstPackage) {
  FixtureOptions options;
  options.resources = updaterResources();
  const std::vector<uint8_t> stub = makeFixtureImage(options);
  const std::vector<uint8_t> first = packageBytes('a', 70000);
  const std::vector<uint8_t> second = packageBytes('b', 300);

  const std::vector<uint8_t> once = embed(stub, first);
  const std::vector<uint8_t> twice = embed(once, second);

  EXPECT_EQ(packageIn(twice).data, second);
  EXPECT_EQ(languagesOf(twice, u"UPDATE", 0, 102), std::vector<uint32_t>{0x0411});
  expectResourcesKept(twice, options.resources);
  expectConsistentHeaders(twice);
  // The smaller package shrinks the section again: nothing of the first stays.
  EXPECT_LT(twice.size(), once.size());
  // Searching for first[1..200), which skips the leading 'F' that both packages share, makes sure
  // no run of the first package's 'a' bytes is left.
  EXPECT_EQ(std::search(twice.begin(), twice.end(), first.begin() + 1, first.begin() + 200), twice.end());
  // SizeOfInitializedData must change by exactly the difference between the old and the new size
  // of the last section.
  EXPECT_EQ(readFixtureHeaders(twice).sizeOfInitializedData,
            readFixtureHeaders(stub).sizeOfInitializedData - readFixtureHeaders(stub).sections.back().rawSize +
                readFixtureHeaders(twice).sections.back().rawSize);
}

TEST(EmbedPackage, ReplacesAPackageInAnyLanguage) {
  FixtureOptions options;
  options.resources = updaterResources();
  FixtureResource old;
  old.typeName = u"Update";  // found without regard to case, written back in capitals
  old.nameId = 102;
  old.language = 0x0409;
  old.data = bytesOf("an old package in English");
  // Inserted at index 1 so that the named types stay in sorted order.
  options.resources.insert(options.resources.begin() + 1, old);  // named types: LOGO < UPDATE
  const std::vector<uint8_t> stub = makeFixtureImage(options);

  const std::vector<uint8_t> output = embed(stub, packageBytes('c', 64));

  EXPECT_EQ(languagesOf(output, u"UPDATE", 0, 102), std::vector<uint32_t>{0x0411});
  EXPECT_EQ(packageIn(output).data, packageBytes('c', 64));
  // The original list, without `old`, is checked: the English package must be gone, and all the
  // other resources must be kept.
  expectResourcesKept(output, updaterResources());
}

TEST(EmbedPackage, AppendsANewSectionAndTakesTheOldResourcesOutOfTheFile) {
  FixtureOptions options;
  options.resources = updaterResources();
  // With relocations, an overlay holding the symbol table and a debug record placed after .rsrc,
  // the resource section cannot grow in place, so embed must append a new section.
  options.relocationsAfterResources = true;
  options.overlay = bytesOf("a COFF symbol table that must still be found after the move");
  options.symbolTableInOverlay = true;
  options.debugRecordAfterResources = true;
  const std::vector<uint8_t> stub = makeFixtureImage(options);
  const FixtureHeaders before = readFixtureHeaders(stub);

  const std::vector<uint8_t> output = embed(stub, packageBytes('d', 9000));
  const FixtureHeaders after = readFixtureHeaders(output);

  ASSERT_EQ(after.sectionCount, before.sectionCount + 1);
  EXPECT_EQ(after.sections.back().name, ".rsrc");
  EXPECT_GT(after.sections.back().virtualAddress, before.sections.back().virtualAddress);
  EXPECT_EQ(packageIn(output).data, packageBytes('d', 9000));
  expectResourcesKept(output, options.resources);
  expectConsistentHeaders(output);
  // The old section keeps its place in memory, as zero-filled data without
  // bytes in the file; everything after it moved down by its size, and the
  // debug record's file offset with it.
  const auto& old = before.sections[1];
  EXPECT_EQ(after.sections[1].name, ".rsrcold");
  EXPECT_EQ(after.sections[1].virtualAddress, old.virtualAddress);
  EXPECT_EQ(after.sections[1].virtualSize, old.virtualSize);
  EXPECT_EQ(after.sections[1].rawSize, 0u);
  EXPECT_EQ(after.sections[1].rawOffset, 0u);
  EXPECT_EQ(after.sections[1].characteristics, 0x40000080u);
  // moved is everything after the old resource section in the stub, which the output must hold
  // starting at the old section's raw offset.
  std::vector<uint8_t> moved(stub.begin() + old.rawOffset + old.rawSize, stub.end());
  // The debug record's file-offset field sits 24 bytes into the record; its position is found in
  // the stub and then shifted into moved's coordinates.
  const size_t debugPointerAt = fileOffsetOf(stub, before.debugRva) + 24 - (old.rawOffset + old.rawSize);
  // In the expected bytes, the stored file offset is lowered by the size of the removed raw data,
  // as embed must do.
  poke32(moved, debugPointerAt, peek32(moved, debugPointerAt) - old.rawSize);
  EXPECT_TRUE(std::equal(moved.begin(), moved.end(), output.begin() + old.rawOffset));
  // For example, a stub of 0x2345 bytes with 0x400 bytes of old resources gives 0x1F45, which
  // rounds up to a raw offset of 0x2000 for the new section.
  EXPECT_EQ(after.sections.back().rawOffset, (stub.size() - old.rawSize + 0x1FF) / 0x200 * 0x200);
  // Relocations, the symbol table and the debug record's data are found
  // where they now are.
  EXPECT_EQ(after.sections[2].name, ".reloc");
  EXPECT_EQ(after.sections[2].virtualAddress, before.sections[2].virtualAddress);
  EXPECT_EQ(after.sections[2].rawOffset, before.sections[2].rawOffset - old.rawSize);
  EXPECT_EQ(after.symbolTable, before.symbolTable - old.rawSize);
  EXPECT_TRUE(std::equal(options.overlay.begin(), options.overlay.end(), output.begin() + after.symbolTable));
  // In this fixture the debug data lies 4 bytes into the overlay, so its offset must follow the
  // moved symbol table.
  EXPECT_EQ(peek32(output, fileOffsetOf(output, after.debugRva) + 24), after.symbolTable + 4);
  EXPECT_EQ(after.sizeOfInitializedData,
            before.sizeOfInitializedData - old.rawSize + after.sections.back().rawSize);

  // A second embedding rewrites the appended section in place.
  const std::vector<uint8_t> again = embed(output, packageBytes('e', 100));
  EXPECT_EQ(readFixtureHeaders(again).sectionCount, after.sectionCount);
  EXPECT_EQ(packageIn(again).data, packageBytes('e', 100));
  expectConsistentHeaders(again);
}

TEST(EmbedPackage, ClearsTheOldResourcesWhereAFileOffsetPointsIntoThem) {
  FixtureOptions options;
  options.resources = updaterResources();
  options.relocationsAfterResources = true;
  std::vector<uint8_t> stub = makeFixtureImage(options);
  const FixtureHeaders before = readFixtureHeaders(stub);
  const auto& old = before.sections[1];
  // Points the symbol table into the old resources, so those bytes cannot be cut out of the file;
  // embed must keep them in place but zeroed.
  poke32(stub, kFixtureFileHeaderAt + 8, old.rawOffset + 16);  // a symbol table inside the old resources

  const std::vector<uint8_t> output = embed(stub, packageBytes('d', 3000));
  const FixtureHeaders after = readFixtureHeaders(output);
  EXPECT_EQ(after.sections[1].name, ".rsrcold");
  // The raw offset is unchanged, unlike the moved case: the old section keeps its bytes in the
  // file, all of them zero.
  EXPECT_EQ(after.sections[1].rawOffset, old.rawOffset);
  EXPECT_TRUE(std::all_of(output.begin() + old.rawOffset, output.begin() + old.rawOffset + old.rawSize,
                          [](uint8_t byte) { return byte == 0; }));
  EXPECT_TRUE(std::equal(stub.begin() + old.rawOffset + old.rawSize, stub.end(),
                         output.begin() + old.rawOffset + old.rawSize));
  EXPECT_EQ(packageIn(output).data, packageBytes('d', 3000));
  expectConsistentHeaders(output);
}

TEST(EmbedPackage, ReembeddingASignedExecutableGivesAFreshEmbed) {
  for (const bool resourcesLast : {true, false}) {
    SCOPED_TRACE(resourcesLast ? "resources last" : "relocations after the resources");
    FixtureOptions options;
    options.resources = updaterResources();
    options.relocationsAfterResources = !resourcesLast;
    const std::vector<uint8_t> stub = makeFixtureImage(options);
    const std::vector<uint8_t> small = packageBytes('s', 1000);
    const std::vector<uint8_t> fresh = embed(stub, small);

    // A 2 MiB package plus a certificate; embedding the small package afterwards must give exactly
    // the bytes of a fresh embed, with nothing of the large package or the signature left.
    std::vector<uint8_t> signedLarge = embed(stub, packageBytes('L', 2 << 20));
    appendCertificate(signedLarge);
    std::vector<std::string> notes;
    const std::vector<uint8_t> again = embed(signedLarge, small, &notes);

    EXPECT_EQ(again.size(), fresh.size());
    EXPECT_TRUE(again == fresh) << "re-embedding into the signed executable differs from a fresh embed";
    EXPECT_EQ(readFixtureHeaders(again).certificateSize, 0u);
    ASSERT_EQ(notes.size(), 1u);
    // Exactly one note, and it must tell the user to sign the output again.
    EXPECT_NE(notes[0].find("sign the output again"), std::string::npos) << notes[0];
  }
}

TEST(EmbedPackage, GivesAnExecutableWithoutResourcesItsFirstResourceSection) {
  const std::vector<uint8_t> stub = makeFixtureImage({});
  const std::vector<uint8_t> output = embed(stub, packageBytes('f', 1000));
  // The fixture with no resources has one section; embedding adds .rsrc as the second.
  EXPECT_EQ(readFixtureHeaders(output).sectionCount, 2);
  EXPECT_EQ(packageIn(output).data, packageBytes('f', 1000));
  expectConsistentHeaders(output);
}

TEST(EmbedPackage, DropsASignatureThatNoLongerMatches) {
  FixtureOptions options;
  options.resources = updaterResources();
  options.signedImage = true;
  std::vector<std::string> notes;
  const std::vector<uint8_t> output = embed(makeFixtureImage(options), packageBytes('g', 100), &notes);
  EXPECT_EQ(readFixtureHeaders(output).certificateSize, 0u);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("sign"), std::string::npos);
  expectResourcesKept(output, options.resources);
}

// A resource section written by hand, for trees that no linker makes.
struct HandMadeTree {
  std::vector<uint8_t> bytes;

  // Grows the buffer with zeros as needed, so tables and entries can be written at any offset in
  // any order.
  void put(size_t at, uint32_t value) {
    if (bytes.size() < at + 4) bytes.resize(at + 4, 0);
    poke32(bytes, at, value);
  }
  // A directory table of `ids` numbered entries, each pointing at `target`
  // (a table when `toTable`, else a data entry).
  void table(size_t at, uint32_t ids, uint32_t target, bool toTable) {
    // The count goes into the upper 16 bits of the word at offset 12, the numbered-entry count of
    // the table header, and the named-entry count stays zero.
    put(at + 12, ids << 16);
    for (uint32_t i = 0; i < ids; ++i) {
      put(at + 16 + 8 * i, i + 1);
      // The high bit marks the target as a subdirectory table rather than a data entry.
      put(at + 16 + 8 * i + 4, target | (toTable ? 0x80000000u : 0));
    }
  }
  void dataEntry(size_t at, uint32_t dataAt, uint32_t size) {
    // The data entry holds a virtual address, so dataAt, an offset within the section, is added to
    // the fixture's resource RVA.
    put(at, kFixtureResourceRva + dataAt);
    put(at + 4, size);
    // Writing the reserved word extends the buffer to the full 16-byte entry; the code page at
    // offset 8 stays zero.
    put(at + 12, 0);
  }
};

std::vector<uint8_t> stubWithTree(const HandMadeTree& tree) {
  FixtureOptions options;
  options.resourceSection = tree.bytes;
  return makeFixtureImage(options);
}

// 64 types share one table of 64 names, which share one table of 64
// languages, which share one block: 262144 copies of it.
std::vector<uint8_t> sharedSubtreeStub(uint32_t blockSize) {
  HandMadeTree tree;
  // One table with 64 entries takes 16 + 64 × 8 = 528 bytes, so the levels start at offsets 0, 528
  // and 1056, and the data entry is at 1584.
  const size_t table = 16 + 64 * 8;
  tree.table(0, 64, table, true);
  tree.table(table, 64, 2 * table, true);
  tree.table(2 * table, 64, 3 * table, false);
  tree.dataEntry(3 * table, 3 * table + 16, blockSize);
  // The marker goes right after the block, which makes the buffer extend over the whole block:
  // with 4096 bytes, 262144 × 4096 = 1 GiB is named through the shared tables.
  tree.put(3 * table + 16 + blockSize, 0xB10CB10C);
  return stubWithTree(tree);
}

// Every level points back at the root table.
std::vector<uint8_t> loopingStub() {
  HandMadeTree tree;
  // A single entry with the table flag that points at offset 0, so walking the tree returns to the
  // root table.
  tree.table(0, 1, 0, true);
  return stubWithTree(tree);
}

// One type with 32768 names, each with a language table of its own: no
// table is shared, but there are 65537 entries.
std::vector<uint8_t> crowdedStub() {
  HandMadeTree tree;
  constexpr uint32_t kNames = 32768;
  const size_t namesAt = 24;
  // The names table takes 16 + 8 × 32768 bytes, so language tables start at 262184; each language
  // table takes 24 bytes, so the data entry is at 262184 + 24 × 32768 = 1048616.
  const size_t languagesAt = namesAt + 16 + 8 * kNames;
  const size_t dataEntryAt = languagesAt + 24 * kNames;
  tree.table(0, 1, namesAt, true);
  tree.put(namesAt + 12, kNames << 16);
  for (uint32_t i = 0; i < kNames; ++i) {
    tree.put(namesAt + 16 + 8 * i, i + 1);
    tree.put(namesAt + 16 + 8 * i + 4, static_cast<uint32_t>(languagesAt + 24 * i) | 0x80000000u);
    tree.table(languagesAt + 24 * i, 1, dataEntryAt, false);
  }
  // A data entry of size 0 whose address is its own offset; only the 1 + 32768 + 32768 = 65537
  // entries matter.
  tree.dataEntry(dataEntryAt, dataEntryAt, 0);
  return stubWithTree(tree);
}

// 40 languages, each with a table of its own, all naming one 4 KB block.
std::vector<uint8_t> repeatedDataStub() {
  HandMadeTree tree;
  const size_t names = 24;
  const size_t languages = names + 24;
  // 24 + 24 + 16 + 8 × 40 puts the single data entry at offset 384.
  const size_t dataEntry = languages + 16 + 8 * 40;
  tree.table(0, 1, names, true);
  tree.table(names, 1, languages, true);
  // All 40 language entries point at the same data entry, so 40 × 4096 = 163840 bytes are named,
  // which the case expects to be more than the file holds.
  tree.table(languages, 40, dataEntry, false);
  tree.dataEntry(dataEntry, dataEntry + 16, 4096);
  // Writing the last word of the block extends the buffer so that the 4096 bytes are present in
  // the section.
  tree.put(dataEntry + 16 + 4096 - 4, 0);
  return stubWithTree(tree);
}

std::vector<uint8_t> stubWithResources() {
  FixtureOptions options;
  options.resources = updaterResources();
  return makeFixtureImage(options);
}

// The resources are not last, so the new section is placed by the alignments.
std::vector<uint8_t> withAlignments(uint32_t sectionAlignment, uint32_t fileAlignment) {
  FixtureOptions options;
  options.resources = updaterResources();
  options.relocationsAfterResources = true;
  std::vector<uint8_t> stub = makeFixtureImage(options);
  // Offsets 32 and 36 of the optional header are SectionAlignment and FileAlignment in the PE
  // format.
  poke32(stub, kFixtureOptionalAt + 32, sectionAlignment);
  poke32(stub, kFixtureOptionalAt + 36, fileAlignment);
  return stub;
}

std::vector<uint8_t> withSectionField(size_t section, size_t field, uint32_t value) {
  std::vector<uint8_t> stub = stubWithResources();
  // Each section header is 40 bytes; field 16 is SizeOfRawData and field 20 is PointerToRawData.
  poke32(stub, kFixtureSectionTableAt + 40 * section + field, value);
  return stub;
}

TEST(EmbedPackage, RefusesHostileAndDamagedStubsWithAReason) {
  struct Case {
    const char* what;
    std::vector<uint8_t> stub;
    const char* reason;
    // False for the "no room" and overlap cases, where only embed must refuse; for the others,
    // findEmbeddedPackage must refuse with the same reason.
    bool refusedWhenRead;  // list, verify and check refuse it too
  };
  FixtureOptions full;
  full.resources = updaterResources();
  full.relocationsAfterResources = true;
  // The section table is full, so the new section that the relocations after the resources call
  // for has no free header slot.
  full.fullSectionTable = true;
  std::vector<uint8_t> cut = makeFixtureImage({});
  cut.resize(0x500);  // .text's raw data runs past the end
  std::vector<uint8_t> elf = bytesOf("\x7f" "ELF and then some more bytes to look like a file of some length");
  std::vector<uint8_t> dosOnly = makeFixtureImage({});
  dosOnly[0x40] = 'N';  // "NE": no PE header
  std::vector<uint8_t> shortHeaders = stubWithResources();
  poke32(shortHeaders, kFixtureOptionalAt + 60, 0x100);  // SizeOfHeaders ends inside the section table
  // 1u << 30 is 1073741824, the number the error message must show.
  const uint32_t kGiB = 1u << 30;
  const std::vector<Case> cases = {
      {"an ELF file", elf, "not a Windows executable", true},
      {"an empty file", {}, "not a Windows executable", true},
      {"no PE header", dosOnly, "not a Windows executable", true},
      {"a section beyond the end", cut, "beyond the end", true},
      {"no room for a section header", makeFixtureImage(full), "no room", false},
      {"SizeOfHeaders inside the section table", shortHeaders, "SizeOfHeaders (256)", true},
      {"alignments of 1 GiB", withAlignments(kGiB, kGiB), "FileAlignment 1073741824", true},
      {"a file alignment of 256", withAlignments(256, 256), "not valid for an image", true},
      {"a file alignment of 0x300", withAlignments(0x1000, 0x300), "not valid for an image", true},
      {"a section alignment below the file alignment", withAlignments(0x100, 0x200), "not valid for an image", true},
      {"a section alignment below a page, unlike the file alignment", withAlignments(0x800, 0x200),
       "not valid for an image", true},
      {"64 x 64 x 64 entries sharing one 4 KB block through shared tables", sharedSubtreeStub(4096),
       "add up to more than the file's", true},
      {"64 x 64 x 64 entries sharing one empty block through shared tables", sharedSubtreeStub(0),
       "reaches its directory table at offset 1056 more than once", true},
      {"a table that points back at the root", loopingStub(), "offset 0 more than once", true},
      {"65537 entries", crowdedStub(), "more than 65536 entries", true},
      {"one data block named 40 times", repeatedDataStub(), "add up to more than the file's", true},
      {".text's raw data running into the resources'", withSectionField(0, 16, 0x400),
       "section \".text\" and section \".rsrc\" overlap", false},
      {"raw data inside the headers", withSectionField(0, 20, 0x200), "section \".text\" overlaps its headers",
       false},
  };
  for (const Case& each : cases) {
    std::vector<uint8_t> output;
    std::vector<std::string> notes;
    std::string error;
    // Every case must fail with return value 0 and a reason, not crash or produce an output.
    EXPECT_EQ(embedPackage(each.stub, packageBytes('h', 10), output, notes, error), 0) << each.what;
    EXPECT_NE(error.find(each.reason), std::string::npos) << each.what << ": " << error;
    std::vector<uint8_t> package;
    std::string readError;
    if (each.refusedWhenRead) {
      EXPECT_EQ(findEmbeddedPackage(each.stub, package, readError), 0) << each.what;
      EXPECT_NE(readError.find(each.reason), std::string::npos) << each.what << ": " << readError;
    }
  }
}

TEST(EmbedPackage, AcceptsEveryAlignmentTheFormatAllows) {
  // Pairs of section and file alignment, including equal values of 0x200 and of 0x10000, and
  // 0x10000 over 0x200.
  const std::pair<uint32_t, uint32_t> alignments[] = {{0x1000, 0x200}, {0x200, 0x200},   {0x1000, 0x1000},
                                                      {0x10000, 0x10000}, {0x10000, 0x200}};
  for (const auto& [sectionAlignment, fileAlignment] : alignments) {
    const std::vector<uint8_t> output = embed(withAlignments(sectionAlignment, fileAlignment), packageBytes('k', 5000));
    const FixtureHeaders headers = readFixtureHeaders(output);
    EXPECT_EQ(headers.sections.back().rawOffset % fileAlignment, 0u) << fileAlignment;
    EXPECT_EQ(headers.sections.back().rawSize % fileAlignment, 0u) << fileAlignment;
    EXPECT_EQ(headers.sections.back().virtualAddress % sectionAlignment, 0u) << sectionAlignment;
    EXPECT_EQ(packageIn(output).data, packageBytes('k', 5000));
  }
}

TEST(EmbedPackage, RefusesAResourceTreeThatPointsOutsideTheFile) {
  FixtureOptions options;
  options.resources = updaterResources();
  std::vector<uint8_t> stub = makeFixtureImage(options);
  const FixtureHeaders headers = readFixtureHeaders(stub);
  // The first type's table offset, pointed far beyond the section.
  const size_t entryAt = headers.sections[1].rawOffset + 16 + 4;
  // Byte 2 of the little-endian offset adds 0x70 × 0x10000, about 7 MiB, far past the section's
  // end.
  stub[entryAt + 2] = 0x70;
  std::vector<uint8_t> output;
  std::vector<std::string> notes;
  std::string error;
  EXPECT_EQ(embedPackage(stub, packageBytes('i', 10), output, notes, error), 0);
  EXPECT_NE(error.find("resources"), std::string::npos) << error;
}

TEST(FindEmbeddedPackage, ReadsWhatEmbedWrote) {
  FixtureOptions options;
  options.resources = updaterResources();
  const std::vector<uint8_t> output = embed(makeFixtureImage(options), packageBytes('j', 777));
  std::vector<uint8_t> found;
  std::string error;
  ASSERT_EQ(findEmbeddedPackage(output, found, error), 1) << error;
  EXPECT_EQ(found, packageBytes('j', 777));
  // The stub without a package must return 0 with an error that says there is no package.
  EXPECT_EQ(findEmbeddedPackage(makeFixtureImage(options), found, error), 0);
  EXPECT_NE(error.find("no package"), std::string::npos);
}

TEST(PeChecksum, AgreesWithTheSumFoldedOnceAtTheEnd) {
  FixtureOptions options;
  options.resources = updaterResources();
  std::vector<uint8_t> image = makeFixtureImage(options);
  image.push_back(0x7F);  // an odd length: the last byte counts as a word of its own
  // Changes every third byte from offset 0x400 onwards, after the headers, so the sum is taken
  // over varied data.
  for (size_t i = 0x400; i < image.size(); i += 3) image[i] = static_cast<uint8_t>(i * 7);
  PeLayout layout;
  std::string error;
  ASSERT_EQ(readPeLayout(image, layout, error), 1) << error;
  EXPECT_EQ(computePeChecksum(image, layout), referenceChecksum(image));
}

TEST(ResourceKeys, NamesSortBeforeNumbersWithoutRegardToCase) {
  // Names sort before numbers, names compare without regard to case, a prefix sorts first, and
  // numbers sort by value.
  EXPECT_LT(compareResourceKeys(resourceName(u"ZETA"), resourceId(1)), 0);
  EXPECT_EQ(compareResourceKeys(resourceName(u"update"), resourceName(u"UPDATE")), 0);
  EXPECT_LT(compareResourceKeys(resourceName(u"UPD"), resourceName(u"UPDATE")), 0);
  EXPECT_LT(compareResourceKeys(resourceName(u"LOGO"), resourceName(u"UPDATE")), 0);
  EXPECT_LT(compareResourceKeys(resourceId(5), resourceId(24)), 0);
}

}  // namespace
