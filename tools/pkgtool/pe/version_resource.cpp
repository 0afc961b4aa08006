/*
 * Serializes version information into the block tree described in the header. Blocks are appended
 * to one buffer: openBlock aligns, writes a header with a zero length and the key, and returns the
 * block's start. closeBlock later patches that length from the buffer's size, so children must be
 * closed before their parent and the root last. Padding aligns to the buffer's own start. The
 * fixed file and product versions both come from productVersion through versionNumbersOf.
 */
#include "pe/version_resource.h"

#include <algorithm>

#include "pe/pe_image.h"

namespace {

constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr uint32_t kFixedInfoVersion = 0x00010000;
constexpr uint32_t kFixedFlagsMask = 0x3F;
constexpr uint32_t kOsWindowsNt = 0x00040004;  // VOS_NT_WINDOWS32
constexpr uint32_t kFileTypeApplication = 1;    // VFT_APP
constexpr size_t kFixedInfoSize = 52;
constexpr uint16_t kBinaryValue = 0;
constexpr uint16_t kTextValue = 1;

void pad4(std::vector<uint8_t>& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}

void put16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
  put16(out, static_cast<uint16_t>(value));
  put16(out, static_cast<uint16_t>(value >> 16));
}

void putText(std::vector<uint8_t>& out, std::u16string_view text) {
  for (const char16_t unit : text) put16(out, unit);
  put16(out, 0);
}

// Opens a block: its header and key; the value and children follow, and
// closeBlock writes its length.
size_t openBlock(std::vector<uint8_t>& out, std::u16string_view key, uint16_t valueLength, uint16_t type) {
  // The padding before the block belongs to the parent and is counted in the parent's length when
  // it closes.
  pad4(out);
  const size_t start = out.size();
  put16(out, 0);
  put16(out, valueLength);
  put16(out, type);
  putText(out, key);
  pad4(out);
  return start;
}

void closeBlock(std::vector<uint8_t>& out, size_t start) {
  storeLe16(&out[start], static_cast<uint16_t>(out.size() - start));
}

void putStringField(std::vector<uint8_t>& out, std::u16string_view key, std::u16string_view value) {
  if (value.empty()) return;
  // The value length counts UTF-16 units including the terminator, so "1.0" gives 4. An empty
  // field writes no block at all.
  const size_t start = openBlock(out, key, static_cast<uint16_t>(value.size() + 1), kTextValue);
  putText(out, value);
  closeBlock(out, start);
}

// Numbers {1,2,3,4} give 0x00010002 here and 0x00030004 from lowPair.
uint32_t highPair(const std::array<uint16_t, 4>& numbers) { return uint32_t{numbers[0]} << 16 | numbers[1]; }
uint32_t lowPair(const std::array<uint16_t, 4>& numbers) { return uint32_t{numbers[2]} << 16 | numbers[3]; }

// A version block holds at most 64 KiB; a field is cut so that five of them
// always fit.
std::u16string_view limited(std::u16string_view text) { return text.substr(0, std::min<size_t>(text.size(), 4096)); }

// "041104B0": the language and code page of the string table in hex.
std::u16string translationKey() {
  const uint32_t pair = uint32_t{kVersionLanguage} << 16 | kVersionCodePage;
  std::u16string key;
  // Produces eight hex digits, most significant first, with the language in the high half and the
  // code page in the low half.
  for (int shift = 28; shift >= 0; shift -= 4) key.push_back(u"0123456789ABCDEF"[(pair >> shift) & 0xF]);
  return key;
}

}  // namespace

std::array<uint16_t, 4> versionNumbersOf(std::u16string_view text) {
  std::array<uint16_t, 4> numbers{};
  size_t at = 0;
  for (size_t part = 0; part < numbers.size(); ++part) {
    // Parts are read until one does not start with a digit or a number is not followed by '.'. So
    // "2.1.3b" stops at 'b' with {2,1,3,0}, and "1..2" stops at the second '.' with {1,0,0,0}.
    if (at >= text.size() || text[at] < u'0' || text[at] > u'9') break;
    uint32_t value = 0;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
      value = value * 10 + static_cast<uint32_t>(text[at] - u'0');
      // For example, "70000.1" gives {0,0,0,0} and "1.70000" gives {1,0,0,0}.
      if (value > 0xFFFF) return numbers;  // too large for a part: it and the rest stay 0
      ++at;
    }
    numbers[part] = static_cast<uint16_t>(value);
    if (at >= text.size() || text[at] != u'.') break;
    ++at;
  }
  return numbers;
}

std::vector<uint8_t> buildVersionResource(const VersionFields& fields) {
  const std::array<uint16_t, 4> numbers = versionNumbersOf(fields.productVersion);
  std::vector<uint8_t> out;
  // The value length of 52 bytes is the thirteen 32-bit words written below.
  const size_t root = openBlock(out, u"VS_VERSION_INFO", kFixedInfoSize, kBinaryValue);
  put32(out, kFixedInfoSignature);
  put32(out, kFixedInfoVersion);
  put32(out, highPair(numbers));  // file version
  put32(out, lowPair(numbers));
  put32(out, highPair(numbers));  // product version
  put32(out, lowPair(numbers));
  put32(out, kFixedFlagsMask);
  put32(out, 0);
  put32(out, kOsWindowsNt);
  put32(out, kFileTypeApplication);
  put32(out, 0);
  put32(out, 0);
  put32(out, 0);

  // Container blocks carry no value, so their value length is 0.
  const size_t strings = openBlock(out, u"StringFileInfo", 0, kTextValue);
  const size_t table = openBlock(out, translationKey(), 0, kTextValue);
  putStringField(out, u"CompanyName", limited(fields.companyName));
  putStringField(out, u"FileDescription", limited(fields.fileDescription));
  // The productVersion text also serves as FileVersion, matching the fixed versions above.
  putStringField(out, u"FileVersion", limited(fields.productVersion));
  putStringField(out, u"ProductName", limited(fields.productName));
  putStringField(out, u"ProductVersion", limited(fields.productVersion));
  closeBlock(out, table);
  closeBlock(out, strings);

  const size_t variables = openBlock(out, u"VarFileInfo", 0, kTextValue);
  // The 4-byte value is one language and code page pair, matching the single string table.
  const size_t translation = openBlock(out, u"Translation", 4, kBinaryValue);
  put16(out, kVersionLanguage);
  put16(out, kVersionCodePage);
  closeBlock(out, translation);
  closeBlock(out, variables);
  closeBlock(out, root);
  return out;
}
