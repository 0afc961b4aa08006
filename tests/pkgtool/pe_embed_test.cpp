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

std::vector<uint8_t> embed(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& package,
                           std::vector<std::string>* notes = nullptr) {
  std::vector<uint8_t> output;
  std::vector<std::string> ignored;
  std::string error;
  EXPECT_EQ(embedPackage(stub, package, output, notes ? *notes : ignored, error), 1) << error;
  return output;
}

// The package resource; no bytes and code page 0xFFFFFFFF when there is none.
FoundResource packageIn(const std::vector<uint8_t>& image) {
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
    EXPECT_EQ(section.rawOffset % 0x200, 0u) << section.name;
    EXPECT_EQ(section.rawSize % 0x200, 0u) << section.name;
    EXPECT_LE(uint64_t{section.rawOffset} + section.rawSize, image.size()) << section.name;
    end = std::max(end, section.virtualAddress + section.virtualSize);
  }
  EXPECT_EQ(headers.sizeOfImage, (end + 0xFFF) / 0x1000 * 0x1000);
  EXPECT_EQ(headers.checkSum, referenceChecksum(image));
  // The resource directory is the start of the last section.
  const auto& last = headers.sections.back();
  EXPECT_EQ(headers.resourceRva, last.virtualAddress);
  EXPECT_EQ(headers.resourceSize, last.virtualSize);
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
  EXPECT_EQ(std::search(twice.begin(), twice.end(), first.begin() + 1, first.begin() + 200), twice.end());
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
  options.resources.insert(options.resources.begin() + 1, old);  // named types: LOGO < UPDATE
  const std::vector<uint8_t> stub = makeFixtureImage(options);

  const std::vector<uint8_t> output = embed(stub, packageBytes('c', 64));

  EXPECT_EQ(languagesOf(output, u"UPDATE", 0, 102), std::vector<uint32_t>{0x0411});
  EXPECT_EQ(packageIn(output).data, packageBytes('c', 64));
  expectResourcesKept(output, updaterResources());
}

TEST(EmbedPackage, AppendsANewSectionWhenResourcesAreNotLast) {
  FixtureOptions options;
  options.resources = updaterResources();
  options.relocationsAfterResources = true;
  options.overlay = bytesOf("a COFF symbol table that must stay where it is");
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
  // Every byte of the stub is where it was, except the old resources, which
  // are cleared and no longer referenced, and the headers.
  const auto& old = before.sections[1];
  EXPECT_EQ(after.sections[1].name, ".rsrcold");
  EXPECT_TRUE(std::all_of(output.begin() + old.rawOffset, output.begin() + old.rawOffset + old.rawSize,
                          [](uint8_t byte) { return byte == 0; }));
  EXPECT_TRUE(std::equal(stub.begin() + old.rawOffset + old.rawSize, stub.end(),
                         output.begin() + old.rawOffset + old.rawSize));
  // Relocations still found through their directory.
  EXPECT_EQ(after.sections[2].name, ".reloc");
  EXPECT_EQ(after.sizeOfInitializedData, before.sizeOfInitializedData + after.sections.back().rawSize);

  // A second embedding rewrites the appended section in place.
  const std::vector<uint8_t> again = embed(output, packageBytes('e', 100));
  EXPECT_EQ(readFixtureHeaders(again).sectionCount, after.sectionCount);
  EXPECT_EQ(packageIn(again).data, packageBytes('e', 100));
  expectConsistentHeaders(again);
}

TEST(EmbedPackage, GivesAnExecutableWithoutResourcesItsFirstResourceSection) {
  const std::vector<uint8_t> stub = makeFixtureImage({});
  const std::vector<uint8_t> output = embed(stub, packageBytes('f', 1000));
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

TEST(EmbedPackage, RefusesWhatItCannotChangeSafely) {
  struct Case {
    const char* what;
    std::vector<uint8_t> stub;
    const char* reason;
  };
  FixtureOptions full;
  full.resources = updaterResources();
  full.relocationsAfterResources = true;
  full.fullSectionTable = true;
  std::vector<uint8_t> cut = makeFixtureImage({});
  cut.resize(0x500);  // .text's raw data runs past the end
  std::vector<uint8_t> elf = bytesOf("\x7f" "ELF and then some more bytes to look like a file of some length");
  std::vector<uint8_t> dosOnly = makeFixtureImage({});
  dosOnly[0x40] = 'N';  // "NE": no PE header
  const std::vector<Case> cases = {
      {"an ELF file", elf, "not a Windows executable"},
      {"an empty file", {}, "not a Windows executable"},
      {"no PE header", dosOnly, "not a Windows executable"},
      {"a section beyond the end", cut, "beyond the end"},
      {"no room for a section header", makeFixtureImage(full), "no room"},
  };
  for (const Case& each : cases) {
    std::vector<uint8_t> output;
    std::vector<std::string> notes;
    std::string error;
    EXPECT_EQ(embedPackage(each.stub, packageBytes('h', 10), output, notes, error), 0) << each.what;
    EXPECT_NE(error.find(each.reason), std::string::npos) << each.what << ": " << error;
  }
}

TEST(EmbedPackage, RefusesAResourceTreeThatPointsOutsideTheFile) {
  FixtureOptions options;
  options.resources = updaterResources();
  std::vector<uint8_t> stub = makeFixtureImage(options);
  const FixtureHeaders headers = readFixtureHeaders(stub);
  // The first type's table offset, pointed far beyond the section.
  const size_t entryAt = headers.sections[1].rawOffset + 16 + 4;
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
  EXPECT_EQ(findEmbeddedPackage(makeFixtureImage(options), found, error), 0);
  EXPECT_NE(error.find("no package"), std::string::npos);
}

TEST(PeChecksum, AgreesWithTheSumFoldedOnceAtTheEnd) {
  FixtureOptions options;
  options.resources = updaterResources();
  std::vector<uint8_t> image = makeFixtureImage(options);
  image.push_back(0x7F);  // an odd length: the last byte counts as a word of its own
  for (size_t i = 0x400; i < image.size(); i += 3) image[i] = static_cast<uint8_t>(i * 7);
  PeLayout layout;
  std::string error;
  ASSERT_EQ(readPeLayout(image, layout, error), 1) << error;
  EXPECT_EQ(computePeChecksum(image, layout), referenceChecksum(image));
}

TEST(ResourceKeys, NamesSortBeforeNumbersWithoutRegardToCase) {
  EXPECT_LT(compareResourceKeys(resourceName(u"ZETA"), resourceId(1)), 0);
  EXPECT_EQ(compareResourceKeys(resourceName(u"update"), resourceName(u"UPDATE")), 0);
  EXPECT_LT(compareResourceKeys(resourceName(u"UPD"), resourceName(u"UPDATE")), 0);
  EXPECT_LT(compareResourceKeys(resourceName(u"LOGO"), resourceName(u"UPDATE")), 0);
  EXPECT_LT(compareResourceKeys(resourceId(5), resourceId(24)), 0);
}

}  // namespace
