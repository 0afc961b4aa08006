// Text services of the simulated Windows.
#include <iconv.h>

#include <array>
#include <cstring>

#include "platform/host/host_world.h"

namespace plat {
namespace {

// One UTF-16 unit in code page 932, as the platform converts it.
struct NarrowedUnit {
  char bytes[2];
  uint8_t length;
  uint8_t exact;
};

// Where the platform's conversion differs from the C library's CP932 table:
// best-fit characters (marked 0), the code page's own forms of U+0080 and
// U+F8F0-U+F8F3 (marked 1), and characters the C library maps that the
// platform turns into '?'. Measured with WideCharToMultiByte(932) under Wine.
struct UnitOverride {
  uint16_t unit;
  const char* bytes;
  uint8_t exact;
};
// clang-format off
constexpr UnitOverride kOverrides[] = {
    {0x0080, "\x80", 1}, {0x00A1, "\x21", 0}, {0x00A2, "\x81\x91", 0}, {0x00A3, "\x81\x92", 0},
    {0x00A5, "\x5C", 0}, {0x00A6, "\x7C", 0}, {0x00A9, "\x63", 0}, {0x00AA, "\x61", 0}, {0x00AB, "\x81\xE1", 0},
    {0x00AC, "\x81\xCA", 0}, {0x00AD, "\x2D", 0}, {0x00AE, "\x52", 0}, {0x00AF, "\x81\x50", 0}, {0x00B2, "\x32", 0},
    {0x00B3, "\x33", 0}, {0x00B5, "\x83\xCA", 0}, {0x00B7, "\x81\x45", 0}, {0x00B8, "\x81\x43", 0},
    {0x00B9, "\x31", 0}, {0x00BA, "\x6F", 0}, {0x00BB, "\x81\xE2", 0}, {0x00C0, "\x41", 0}, {0x00C1, "\x41", 0},
    {0x00C2, "\x41", 0}, {0x00C3, "\x41", 0}, {0x00C4, "\x41", 0}, {0x00C5, "\x41", 0}, {0x00C6, "\x41", 0},
    {0x00C7, "\x43", 0}, {0x00C8, "\x45", 0}, {0x00C9, "\x45", 0}, {0x00CA, "\x45", 0}, {0x00CB, "\x45", 0},
    {0x00CC, "\x49", 0}, {0x00CD, "\x49", 0}, {0x00CE, "\x49", 0}, {0x00CF, "\x49", 0}, {0x00D0, "\x44", 0},
    {0x00D1, "\x4E", 0}, {0x00D2, "\x4F", 0}, {0x00D3, "\x4F", 0}, {0x00D4, "\x4F", 0}, {0x00D5, "\x4F", 0},
    {0x00D6, "\x4F", 0}, {0x00D8, "\x4F", 0}, {0x00D9, "\x55", 0}, {0x00DA, "\x55", 0}, {0x00DB, "\x55", 0},
    {0x00DC, "\x55", 0}, {0x00DD, "\x59", 0}, {0x00DE, "\x54", 0}, {0x00DF, "\x73", 0}, {0x00E0, "\x61", 0},
    {0x00E1, "\x61", 0}, {0x00E2, "\x61", 0}, {0x00E3, "\x61", 0}, {0x00E4, "\x61", 0}, {0x00E5, "\x61", 0},
    {0x00E6, "\x61", 0}, {0x00E7, "\x63", 0}, {0x00E8, "\x65", 0}, {0x00E9, "\x65", 0}, {0x00EA, "\x65", 0},
    {0x00EB, "\x65", 0}, {0x00EC, "\x69", 0}, {0x00ED, "\x69", 0}, {0x00EE, "\x69", 0}, {0x00EF, "\x69", 0},
    {0x00F0, "\x64", 0}, {0x00F1, "\x6E", 0}, {0x00F2, "\x6F", 0}, {0x00F3, "\x6F", 0}, {0x00F4, "\x6F", 0},
    {0x00F5, "\x6F", 0}, {0x00F6, "\x6F", 0}, {0x00F8, "\x6F", 0}, {0x00F9, "\x75", 0}, {0x00FA, "\x75", 0},
    {0x00FB, "\x75", 0}, {0x00FC, "\x75", 0}, {0x00FD, "\x79", 0}, {0x00FE, "\x74", 0}, {0x00FF, "\x79", 0},
    {0x2014, "?", 0}, {0x2016, "?", 0}, {0x203E, "?", 0}, {0x2212, "?", 0}, {0x3094, "\x83\x94", 0},
    {0x301C, "?", 0}, {0xF8F0, "\xA0", 1}, {0xF8F1, "\xFD", 1}, {0xF8F2, "\xFE", 1}, {0xF8F3, "\xFF", 1},
};
// clang-format on

using UnitTable = std::array<NarrowedUnit, 0x10000>;

NarrowedUnit unknownUnit() { return {{'?', '\0'}, 1, 0}; }

// Every unit that the C library's CP932 table has a form for; the others
// are left as they are.
void convertWithLibrary(UnitTable& table) {
  iconv_t converter = iconv_open("CP932", "UTF-16LE");
  if (converter == reinterpret_cast<iconv_t>(-1)) return;
  for (uint32_t unit = 0; unit < 0x10000; ++unit) {
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;
    char input[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    char output[8];
    char* in = input;
    char* out = output;
    size_t inLeft = sizeof input;
    size_t outLeft = sizeof output;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    const size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
    const size_t length = sizeof output - outLeft;
    if (done == static_cast<size_t>(-1) || length == 0 || length > 2) continue;
    NarrowedUnit& entry = table[unit];
    std::memcpy(entry.bytes, output, length);
    entry.length = static_cast<uint8_t>(length);
    entry.exact = 1;
  }
  iconv_close(converter);
}

// Every unit converted once with the C library, then the overrides.
UnitTable buildUnitTable() {
  UnitTable table;
  table.fill(unknownUnit());
  convertWithLibrary(table);
  for (const UnitOverride& override : kOverrides) {
    NarrowedUnit& entry = table[override.unit];
    entry.length = static_cast<uint8_t>(std::strlen(override.bytes));
    std::memcpy(entry.bytes, override.bytes, entry.length);
    entry.exact = override.exact;
  }
  return table;
}

const UnitTable& unitTable() {
  static const UnitTable table = buildUnitTable();
  return table;
}

}  // namespace

// Equality without regard to ASCII case; bytes of 0x80 and above compare
// exactly, and the trail byte of a double-byte character is never folded.
int compareNoCase(const char* a, const char* b) {
  return hostsim::detail::compareFolded(a ? a : "", b ? b : "");
}

uint32_t narrowUnicodeUnit(uint16_t unit, char (&out)[2], int* exact) {
  const NarrowedUnit& entry = unitTable()[unit];
  std::memcpy(out, entry.bytes, entry.length);
  if (exact != nullptr) *exact = entry.exact;
  return entry.length;
}

}  // namespace plat
