// The resources that embed writes beside the package: the version
// information (read back by an independent parser of its block tree), its
// fields taken from UPDATE.INI, and the icon file turned into icon
// resources and their group.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

#include "commands/updater_resources.h"
#include "pe/icon_resource.h"
#include "pe/version_resource.h"
#include "support/package_fixture.h"

namespace {

// No bounds check: callers must keep at + 1 (or at + 3 for le32) inside the vector.
uint16_t le16(const std::vector<uint8_t>& bytes, size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }
uint32_t le32(const std::vector<uint8_t>& bytes, size_t at) { return le16(bytes, at) | uint32_t{le16(bytes, at + 2)} << 16; }
// Rounds up to a multiple of 4: 5 and 8 both give 8.
size_t align4(size_t at) { return (at + 3) & ~size_t{3}; }

// One block of the version information, as Windows walks it.
struct VersionBlock {
  std::u16string key;
  // 1 means the value is text measured in 16-bit units; any other type counts the value in bytes.
  uint16_t type = 0;
  std::vector<uint8_t> value;
  std::vector<VersionBlock> children;
};

// Parses the block at `at`; fails the test when a length does not fit.
VersionBlock parseBlock(const std::vector<uint8_t>& bytes, size_t at, size_t limit) {
  VersionBlock block;
  // The header is three 16-bit words: the block's whole length including its children, the value
  // length, and the type; the zero-terminated UTF-16 key follows.
  const size_t length = le16(bytes, at);
  const size_t valueLength = le16(bytes, at + 2);
  block.type = le16(bytes, at + 4);
  // The limit is the parent's end; EXPECT lets parsing continue so that later checks still report.
  EXPECT_LE(at + length, limit) << "a block runs past its parent";
  size_t next = at + 6;
  while (le16(bytes, next) != 0) {
    block.key.push_back(static_cast<char16_t>(le16(bytes, next)));
    next += 2;
  }
  // Skips the key's terminator and pads to 4 bytes: for "VS_VERSION_INFO" (15 units) the key ends
  // at 36, the terminator at 38, and the value starts at 40.
  next = align4(next + 2);
  // "1.02" with its terminator has a value length of 5 in a text block, which is 10 bytes.
  const size_t valueBytes = block.type == 1 ? valueLength * 2 : valueLength;
  block.value.assign(bytes.begin() + static_cast<ptrdiff_t>(next), bytes.begin() + static_cast<ptrdiff_t>(next + valueBytes));
  next = align4(next + valueBytes);
  // The children fill the rest of the block; each one's length is its own first word, and the next
  // child starts at the 4-byte boundary after it.
  while (next < at + length) {
    block.children.push_back(parseBlock(bytes, next, at + length));
    next = align4(next + le16(bytes, next));
  }
  return block;
}

std::u16string textOf(const VersionBlock& block) {
  std::u16string text;
  // Reads whole 16-bit units only; a trailing odd byte is ignored.
  for (size_t i = 0; i + 1 < block.value.size(); i += 2) text.push_back(static_cast<char16_t>(le16(block.value, i)));
  EXPECT_FALSE(text.empty() || text.back() != u'\0') << "a text value without its terminating zero";
  if (!text.empty()) text.pop_back();
  return text;
}

struct ParsedVersion {
  uint32_t signature, fileMs, fileLs, productMs, productLs, fileType;
  std::u16string tableKey;
  std::map<std::u16string, std::u16string> strings;
  std::vector<uint8_t> translation;
};

ParsedVersion parseVersion(const std::vector<uint8_t>& bytes) {
  ParsedVersion parsed{};
  // The root's length word must equal the resource size, so that nothing follows the tree.
  EXPECT_EQ(le16(bytes, 0), bytes.size()) << "the root block is not the whole resource";
  const VersionBlock root = parseBlock(bytes, 0, bytes.size());
  EXPECT_EQ(root.key, u"VS_VERSION_INFO");
  // The fixed file information is 13 32-bit words; only those at offsets 0, 8, 12, 16, 20 and 36
  // are kept.
  EXPECT_EQ(root.value.size(), 52u);
  if (root.value.size() < 52) return parsed;
  parsed.signature = le32(root.value, 0);
  parsed.fileMs = le32(root.value, 8);
  parsed.fileLs = le32(root.value, 12);
  parsed.productMs = le32(root.value, 16);
  parsed.productLs = le32(root.value, 20);
  parsed.fileType = le32(root.value, 36);
  for (const VersionBlock& child : root.children) {
    // Only a single string table is accepted; its key names the language and code page as hex
    // text.
    if (child.key == u"StringFileInfo" && child.children.size() == 1) {
      parsed.tableKey = child.children[0].key;
      for (const VersionBlock& field : child.children[0].children) parsed.strings[field.key] = textOf(field);
    } else if (child.key == u"VarFileInfo" && child.children.size() == 1 && child.children[0].key == u"Translation") {
      // The raw Translation value: language, then code page, each as a little-endian 16-bit word.
      parsed.translation = child.children[0].value;
    }
  }
  return parsed;
}

TEST(VersionResource, HoldsTheFieldsAndNumbersAsWindowsReadsThem) {
  VersionFields fields;
  fields.companyName = u"星ソフト";
  fields.productName = u"星のゲーム";
  fields.productVersion = u"1.02";
  fields.fileDescription = u"星のゲーム アップデータ 1.02";
  const ParsedVersion parsed = parseVersion(buildVersionResource(fields));

  EXPECT_EQ(parsed.signature, 0xFEEF04BDu);
  // "1.02" gives the numbers 1 and 2, packed as 1 << 16 | 2.
  EXPECT_EQ(parsed.fileMs, 0x00010002u);
  EXPECT_EQ(parsed.fileLs, 0u);
  EXPECT_EQ(parsed.productMs, 0x00010002u);
  EXPECT_EQ(parsed.fileType, 1u);  // an application
  EXPECT_EQ(parsed.tableKey, u"041104B0");
  const std::map<std::u16string, std::u16string> expected = {{u"CompanyName", u"星ソフト"},
                                                             {u"FileDescription", u"星のゲーム アップデータ 1.02"},
                                                             {u"FileVersion", u"1.02"},
                                                             {u"ProductName", u"星のゲーム"},
                                                             {u"ProductVersion", u"1.02"}};
  EXPECT_TRUE(parsed.strings == expected);
  // The same pair as the table key, little-endian: 0x0411 as 11 04, then 0x04B0 as B0 04.
  EXPECT_EQ(parsed.translation, (std::vector<uint8_t>{0x11, 0x04, 0xB0, 0x04}));
}

TEST(VersionResource, LeavesEmptyFieldsOut) {
  VersionFields fields;
  fields.productName = u"Game";  // an odd number of units, to exercise the padding
  const ParsedVersion parsed = parseVersion(buildVersionResource(fields));
  EXPECT_TRUE((parsed.strings == std::map<std::u16string, std::u16string>{{u"ProductName", u"Game"}}));
  // With no version text every version number stays 0.
  EXPECT_EQ(parsed.fileMs, 0u);
  // The translation is written even when most fields are empty.
  EXPECT_EQ(parsed.translation.size(), 4u);
}

TEST(VersionResource, TakesTheNumbersAtTheStartOfTheVersionText) {
  struct Case {
    std::u16string text;
    std::array<uint16_t, 4> numbers;
  };
  // The numbers are decimal parts separated by dots, read from the start. Reading stops at the
  // first character that is not a digit or at an empty part, and a part over 65535 reads as 0 and
  // ends reading. At most four parts are taken.
  const Case cases[] = {
      {u"1.02", {1, 2, 0, 0}},       {u"2.1.3b", {2, 1, 3, 0}},   {u"1.2.3.4.5", {1, 2, 3, 4}},
      {u"3", {3, 0, 0, 0}},          {u"v1.0", {0, 0, 0, 0}},     {u"", {0, 0, 0, 0}},
      {u"1..2", {1, 0, 0, 0}},       {u"65535.1", {65535, 1, 0, 0}}, {u"1.65536", {1, 0, 0, 0}},
      {u"１.２", {0, 0, 0, 0}},  // full-width digits are no numbers
  };
  for (const Case& each : cases) {
    EXPECT_EQ(versionNumbersOf(each.text), each.numbers) << std::string(each.text.begin(), each.text.end());
  }
}

TEST(VersionFieldsOfAManifest, FollowTheCaptionTheUpdaterShows) {
  struct Case {
    const char* what;
    std::string manifest;  // code page 932, as in a package
    VersionFields fields;
    size_t notes;
  };
  const std::string setup = "[SETUP]\r\nCompanyName=星ソフト\r\nGameTitle=星のゲーム\r\nGameClass=W\r\nGameDir=G\r\n";
  // The description is GameTitle followed by " アップデータ" and the version if there is one, or
  // UpdaterTitle as it stands. Key names ignore case and values are trimmed. A text that does not
  // convert empties that field and adds one note, and with no [SETUP] section every field is
  // empty.
  const Case cases[] = {
      {"a version", setup + "UpdaterVersion=1.02\r\n",
       {u"星ソフト", u"星のゲーム", u"1.02", u"星のゲーム アップデータ 1.02"}, 0},
      {"no version", setup, {u"星ソフト", u"星のゲーム", u"", u"星のゲーム アップデータ"}, 0},
      {"a caption of its own", setup + "UpdaterTitle=星のゲーム 追加シナリオ\r\nUpdaterVersion=2\r\n",
       {u"星ソフト", u"星のゲーム", u"2", u"星のゲーム 追加シナリオ"}, 0},
      {"keys in another case, blanks around values", "[setup]\r\ncompanyname =  Maker \r\ngametitle=Game\r\n",
       {u"Maker", u"Game", u"", u"Game アップデータ"}, 0},
      {"a lead byte without its trail byte, read as \"・\"", "[SETUP]\r\nCompanyName=Maker\x82\r\nGameTitle=Game\r\n",
       {u"Maker・", u"Game", u"", u"Game アップデータ"}, 0},
      {"a character that code page 932 does not have", "[SETUP]\r\nCompanyName=Maker\x85\x40\r\nGameTitle=Game\r\n",
       {u"", u"Game", u"", u"Game アップデータ"}, 1},
      {"no section SETUP", "[UPDATE]\r\nUpdateFile00=A\r\n", {}, 0},
  };
  for (const Case& each : cases) {
    std::vector<std::string> notes;
    const VersionFields fields = readVersionFields(each.manifest, notes);
    EXPECT_TRUE(fields.companyName == each.fields.companyName) << each.what;
    EXPECT_TRUE(fields.productName == each.fields.productName) << each.what;
    EXPECT_TRUE(fields.productVersion == each.fields.productVersion) << each.what;
    EXPECT_TRUE(fields.fileDescription == each.fields.fileDescription) << each.what;
    EXPECT_EQ(notes.size(), each.notes) << each.what;
  }
}

// An icon file of the given images (the directory entries say 16x16).
std::vector<uint8_t> iconFile(const std::vector<std::vector<uint8_t>>& images) {
  // Reserved 0, type 1 for an icon, then the image count, which is stored in one byte and so must
  // stay below 256.
  std::vector<uint8_t> file = {0, 0, 1, 0, static_cast<uint8_t>(images.size()), 0};
  // The image data starts after the 6-byte header and one 16-byte entry per image.
  size_t offset = 6 + 16 * images.size();
  for (size_t i = 0; i < images.size(); ++i) {
    const uint32_t size = static_cast<uint32_t>(images[i].size());
    // Width and height 16, no palette, one plane and 32 bits, then size and offset with only their
    // low two bytes set, so both must stay below 65536.
    const std::vector<uint8_t> entry = {16, 16, 0, 0, 1, 0, 32, 0,
                                        static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8), 0, 0,
                                        static_cast<uint8_t>(offset), static_cast<uint8_t>(offset >> 8), 0, 0};
    file.insert(file.end(), entry.begin(), entry.end());
    offset += size;
  }
  // The images are appended in the same order as the offsets computed above.
  for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());
  return file;
}

std::vector<uint8_t> bitmapImage() {
  // A 40-byte header, a 16x16 image at 4 bytes a pixel, and a 64-byte mask of 16 rows of 4 bytes;
  // the first word is 40, the header's own size.
  std::vector<uint8_t> image(40 + 16 * 16 * 4 + 64, 0x77);
  image[0] = 40;
  image[1] = image[2] = image[3] = 0;
  return image;
}

std::vector<uint8_t> pngImage() {
  // The standard 8-byte PNG signature; the rest is filler.
  const std::array<uint8_t, 8> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> image(300, 0x55);
  std::copy(signature.begin(), signature.end(), image.begin());
  return image;
}

TEST(IconFile, BecomesIconsAndTheGroupThatListsThem) {
  const std::vector<uint8_t> file = iconFile({bitmapImage(), pngImage()});
  std::vector<NewResource> resources;
  std::string error;
  // The language given here goes onto each icon resource.
  ASSERT_EQ(readIconFile(file, 0x0411, resources, error), 1) << error;
  ASSERT_EQ(resources.size(), 3u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(resources[i].type.id, kIconResourceType);
    // The icons are numbered from 1 in the file's order.
    EXPECT_EQ(resources[i].name.id, i + 1);
    EXPECT_EQ(resources[i].language, 0x0411u);
  }
  EXPECT_EQ(resources[0].data, bitmapImage());
  EXPECT_EQ(resources[1].data, pngImage());
  const NewResource& group = resources[2];
  EXPECT_EQ(group.type.id, kIconGroupResourceType);
  EXPECT_EQ(group.name.id, kIconGroupResourceId);
  // The header, then each file entry without its offset but with the id.
  std::vector<uint8_t> expected(file.begin(), file.begin() + 6);
  for (size_t i = 0; i < 2; ++i) {
    // The first 12 bytes of each entry (dimensions through the image size), then the 16-bit icon
    // id in place of the 4-byte offset.
    expected.insert(expected.end(), file.begin() + 6 + 16 * i, file.begin() + 6 + 16 * i + 12);
    expected.push_back(static_cast<uint8_t>(i + 1));
    expected.push_back(0);
  }
  EXPECT_EQ(group.data, expected);
}

TEST(IconFile, RefusesWhatIsNoIconFile) {
  std::vector<uint8_t> cursor = iconFile({bitmapImage()});
  // Type 2 marks a cursor file.
  cursor[2] = 2;
  std::vector<uint8_t> cutList = iconFile({bitmapImage(), bitmapImage()});
  // 20 bytes hold the header but cut the first 16-byte entry, which ends at 22.
  cutList.resize(20);
  std::vector<uint8_t> outside = iconFile({bitmapImage()});
  // Dropping the last byte makes the image end one byte past the file's end.
  outside.resize(outside.size() - 1);
  std::vector<uint8_t> emptyImage = iconFile({bitmapImage()});
  // Bytes 8 and 9 of the entry are the low half of the image size, so the size becomes 0.
  emptyImage[6 + 8] = emptyImage[6 + 9] = 0;
  std::vector<uint8_t> farOffset = iconFile({bitmapImage()});
  farOffset[6 + 15] = 0xFF;  // an offset near 4 GiB: offset + size must not wrap
  const struct {
    const char* what;
    std::vector<uint8_t> file;
    const char* reason;
  } cases[] = {
      {"an empty file", {}, "not an icon file"},
      {"a cursor file", cursor, "not an icon file"},
      {"a bitmap file", bytesOf("BM and the rest of a bitmap"), "not an icon file"},
      {"no images", {0, 0, 1, 0, 0, 0}, "holds no image"},
      {"a cut list of images", cutList, "cut off"},
      {"an image past the end", outside, "image 1 of the icon file lies outside the file"},
      {"an image of no bytes", emptyImage, "lies outside the file"},
      {"an offset near 4 GiB", farOffset, "lies outside the file"},
      {"an image that is no picture", iconFile({bytesOf("GIF89a, not an icon image at all, but long enough")}),
       "neither a PNG image nor a bitmap"},
  };
  for (const auto& each : cases) {
    std::vector<NewResource> resources;
    std::string error;
    // 0 means refused; the error text must contain the case's reason.
    EXPECT_EQ(readIconFile(each.file, 0x0411, resources, error), 0) << each.what;
    EXPECT_NE(error.find(each.reason), std::string::npos) << each.what << ": " << error;
  }
}

}  // namespace
