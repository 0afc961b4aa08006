// Profile reading (readProfileString): one table of INI texts read by both
// implementations, the simulated Windows and GetPrivateProfileStringA under
// Wine, which must give the same bytes and results.
//
// Each case writes its file text, reads one key into a buffer filled with
// '#' and expects `expected` (a '#' in it is a byte the read left as it was),
// then a terminating zero, then '#' up to well past `size`.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "contract_env.h"
#include "platform/platform.h"

namespace {

using namespace std::literals;

struct ProfileCase {
  const char* what;
  std::string_view text;
  const char* section;
  const char* key;
  uint32_t size;
  std::string_view expected;
  uint32_t result;
  const char* defaultValue = "";
};

// clang-format off
const ProfileCase kCases[] = {
  // Line ends.
  {"CR LF", "[SETUP]\r\nCompanyName=Maker\r\n", "SETUP", "CompanyName", 260, "Maker", 5},
  {"LF, last line without end", "[S]\nk=v", "S", "k", 260, "v", 1},
  {"CR only", "[s]\rk=v\rj=w\r", "S", "j", 260, "w", 1},
  {"CR then CR LF", "[S]\rk=v\r\nj=w\r\n", "S", "k", 260, "v", 1},
  {"CR inside LF lines", "[S]\nk=v\rj=w\n", "S", "j", 260, "w", 1},
  {"blank lines", "[S]\r\n\r\n  \r\nk=v\r\n", "S", "k", 260, "v", 1},
  {"empty file", "", "S", "k", 260, "", 0},
  {"end-of-file byte after the last line", "[S]\r\nk=v\r\n\x1a", "S", "k", 260, "v", 1},

  // Section and key names.
  {"names without regard to case", "[setup]\nKEY=v\n", "SETUP", "key", 260, "v", 1},
  {"section name trimmed in its brackets", "[ \tS\t ]\nk=v\n", "S", "k", 260, "v", 1},
  {"blanks around lines, names and values", "  [S]  \n  k  =   v  w  \n", "S", "k", 260, "v  w", 4},
  {"tabs around the equals sign", "[S]\nk\t=\tv\t\n", "S", "k", 260, "v", 1},
  {"names asked for are trimmed", "[S]\nk=v\n", " S ", " k ", 260, "v", 1},
  {"text after the section's bracket ignored", "[S] junk\nk=v\n", "S", "k", 260, "v", 1},
  {"the last bracket closes the name", "[S]x]\nk=v\n", "S", "k", 260, "", 0},
  {"the last bracket closes the name, found", "[S]x]\nk=v\n", "S]x", "k", 260, "v", 1},
  {"a bracket line without ] is a key", "[S]\n[abc=def\n", "S", "[abc", 260, "def", 3},
  {"a bracket line without ] opens no section", "[S]\n[T\nk=v\n", "S", "k", 260, "v", 1},
  {"keys before any section", "k=v\n[S]\n", "", "k", 260, "v", 1},
  {"the empty name is the part before any section", "k=a\n[]\nk=v\n", "", "k", 260, "a", 1},
  {"a key name is matched whole", "[S]\nkey1=v\n", "S", "key", 260, "", 0},
  {"blanks inside a key name", "[S]\na b=v\n", "S", "a b", 260, "v", 1},
  {"quotes belong to a key name", "[S]\n\"k\"=v\n", "S", "k", 260, "", 0},
  {"a key of another section", "[S]\nk=v\n[T]\nj=w\n", "S", "j", 260, "", 0},
  {"the second of two sections", "[S]\nk=v\n[T]\nk=w\n", "T", "k", 260, "w", 1},
  {"an empty key name", "[S]\n=v\n", "S", "", 260, "v", 1, "d"},
  {"a blank key name is empty", "[S]\n\n=v\n", "S", "  ", 260, "v", 1, "d"},
  {"no key of the empty name", "[S]\nk=v\n", "S", "", 260, "d", 1, "d"},

  // Double-byte names: trail bytes and full-width letters are not folded.
  {"double-byte key name", "[S]\nアイ=v\n", "S", "アイ", 260, "v", 1},
  {"trail byte 0x41 is not 0x61", "[S]\nア=v\n", "S", "ヂ", 260, "", 0},
  {"full-width letters keep their case", "[S]\nＡ=v\n", "S", "ａ", 260, "", 0},
  {"trail byte ] in a section name", "[ゾ]\nk=v\n", "ゾ", "k", 260, "v", 1},
  {"trail byte ] after the section's bracket", "[S]ゾ\nk=v\n", "S", "k", 260, "v", 1},
  {"trail byte ] does not close a section", "[ゾ\nk=v\n", "", "k", 260, "v", 1},

  // Comments: a ';' line is a key like any other.
  {"comment line", "[S]\n;k=v\n", "S", "k", 260, "", 0},
  {"comment line read as a key", "[S]\n;k=v\n", "S", ";k", 260, "v", 1},
  {"text after ';' belongs to the value", "[S]\nk=v ;c\n", "S", "k", 260, "v ;c", 4},

  // Repeated keys and sections.
  {"the first of two keys", "[S]\nk=v\nK=w\n", "S", "k", 260, "v", 1},
  {"an empty first key wins", "[S]\nk=\nk=w\n", "S", "k", 260, "", 0},
  {"a repeated section is not searched", "[S]\nk=v\n[S]\nj=w\n", "S", "j", 260, "", 0},
  {"a repeated section's key", "[S]\nk=\n[S]\nk=w\n", "S", "k", 260, "", 0},

  // Values.
  {"empty value", "[S]\nk=\n", "S", "k", 260, "", 0},
  {"blank value", "[S]\nk=  \t \n", "S", "k", 260, "", 0},
  {"missing key", "[S]\nk=v\n", "S", "j", 260, "", 0},
  {"missing section", "[S]\nk=v\n", "T", "k", 260, "", 0},
  {"key without equals sign", "[S]\nk\n", "S", "k", 260, "", 0},
  {"equals sign in the value", "[S]\nk==v\n", "S", "k", 260, "=v", 2},
  {"tab inside a value", "[S]\nk=a\tb\n", "S", "k", 260, "a\tb", 3},
  {"end-of-file bytes trimmed", "[S]\nk=\x1a" "v\x1a\n", "S", "k", 260, "v", 1},
  {"vertical tab and form feed trimmed", "[S]\nk=\x0b" "v\x0c\n", "S", "k", 260, "v", 1},
  {"other control bytes kept", "[S]\nk=\x01" "a\x1f\x7f\n", "S", "k", 260, "\x01" "a\x1f\x7f", 4},
  {"a zero byte ends the value", "[S]\nk=v\0w\n"sv, "S", "k", 260, "v", 1},
  {"ideographic spaces are kept", "[S]\nk=　v　\n", "S", "k", 260, "　v　", 5},
  {"double-byte value", "[S]\nk=ゲーム\\表\n", "S", "k", 260, "ゲーム\\表", 9},
  {"half-width katakana", "[S]\nk=\xb1\xb2\n", "S", "k", 260, "\xb1\xb2", 2},

  // Quotes.
  {"double quotes removed", "[S]\nk=\"v w\"\n", "S", "k", 260, "v w", 3},
  {"single quotes removed", "[S]\nk='v w'\n", "S", "k", 260, "v w", 3},
  {"blanks inside quotes kept", "[S]\nk= \" a \" \n", "S", "k", 260, " a ", 3},
  {"unlike quotes kept", "[S]\nk=\"v w'\n", "S", "k", 260, "\"v w'", 5},
  {"one quote kept", "[S]\nk=\"\n", "S", "k", 260, "\"", 1},
  {"one single quote kept", "[S]\nk='\n", "S", "k", 260, "'", 1},
  {"two quotes are empty", "[S]\nk=\"\"\n", "S", "k", 260, "", 0},
  {"quotes inside a value kept", "[S]\nk=a\"b\"\n", "S", "k", 260, "a\"b\"", 4},
  {"outer quotes only", "[S]\nk=\"a\"b\"\n", "S", "k", 260, "a\"b", 3},

  // Cuts to the buffer and the result count.
  {"cut to size - 1", "[S]\nk=abcdef\n", "S", "k", 4, "abc", 3},
  {"size 2", "[S]\nk=abcdef\n", "S", "k", 2, "a", 1},
  {"size 1", "[S]\nk=abcdef\n", "S", "k", 1, "", 0},
  {"size 0 writes nothing", "[S]\nk=abcdef\n", "S", "k", 0, "", 0},
  {"value that fills the buffer", "[S]\nk=abc\n", "S", "k", 4, "abc", 3},
  {"quoted, cut before the closing quote", "[S]\nk=\"abcdef\"\n", "S", "k", 4, "abc", 3},
  {"quoted, room for the closing quote", "[S]\nk=\"abc\"\n", "S", "k", 5, "abc", 3},
  {"quoted, cut on the closing quote", "[S]\nk=\"abc\"\n", "S", "k", 4, "ab", 2},
  {"quoted, cut before the last letter", "[S]\nk=\"abc\"\n", "S", "k", 3, "ab", 2},
  {"quoted, two letters in 3 bytes", "[S]\nk=\"ab\"\n", "S", "k", 3, "a", 1},
  {"double-byte value that fits", "[S]\nk=アイウ\n", "S", "k", 7, "アイウ", 6},
  {"double-byte cut between characters", "[S]\nk=アイウ\n", "S", "k", 5, "アイ", 4},
  {"double-byte cut inside a character", "[S]\nk=アイウ\n", "S", "k", 4, "ア#", 3},
  {"double-byte cut inside the last character", "[S]\nk=アイウ\n", "S", "k", 6, "アイ#", 5},
  {"double-byte character that does not fit at all", "[S]\nk=ア\n", "S", "k", 2, "#", 1},
  {"single bytes before a cut character", "[S]\nk=abア\n", "S", "k", 4, "ab#", 3},
  {"double-byte character before single bytes", "[S]\nk=アabcd\n", "S", "k", 4, "アa", 3},
  {"half-width katakana cut", "[S]\nk=\xb1\xb2\xb3\n", "S", "k", 3, "\xb1\xb2", 2},
  {"quoted double-byte value cut", "[S]\nk=\"アイ\"\n", "S", "k", 4, "ア#", 3},
  {"quoted double-byte value, quote dropped", "[S]\nk=\"アイ\"\n", "S", "k", 3, "ア", 2},
  {"quoted double-byte value that fits", "[S]\nk=\"アイ\"\n", "S", "k", 5, "アイ", 4},

  // Bytes that are no code page 932 character read as 0x81 0x45.
  {"lead byte at the end of the file", "[S]\nk=a\x81", "S", "k", 260, "a\x81\x45", 3},
  {"lead byte before a blank", "[S]\nk=\x81 x\n", "S", "k", 260, "\x81\x45x", 3},
  {"lead byte before a zero byte", "[S]\nk=\x81\0z\n"sv, "S", "k", 260, "\x81\x45", 2},
  {"lead byte takes the line feed with it", "[S]\nk=\x81\nj=w\n", "S", "j", 260, "", 0},
  {"lead byte takes a carriage return with it", "[S]\nk=\x81\r\nj=w\r\n", "S", "j", 260, "w", 1},
  {"lead byte takes the equals sign with it", "[S]\nk\x81=v\n", "S", "k", 260, "", 0},

  // Byte-order marks: UTF-8 and UTF-16 text is read converted to code page
  // 932; a character without a form becomes a best-fit one or '?'.
  {"UTF-8 mark", "\xEF\xBB\xBF[S]\r\nk=v\r\n", "S", "k", 260, "v", 1},
  {"UTF-8 mark, Japanese value", "\xEF\xBB\xBF[S]\r\nk=\xE3\x82\xA2\xE8\xA1\xA8\r\n", "S", "k", 260, "ア表", 4},
  {"UTF-8 mark, Japanese key", "\xEF\xBB\xBF[S]\r\n\xE3\x82\xA2=v\r\n", "S", "ア", 260, "v", 1},
  {"UTF-8 mark, cut inside a double-byte character",
   "\xEF\xBB\xBF[S]\r\nk=\xE3\x82\xA2\xE3\x82\xA4\xE3\x82\xA6\r\n", "S", "k", 4, "ア#", 3},
  {"UTF-8 mark, characters without a form", "\xEF\xBB\xBF[S]\nk=a\xF0\x9F\x98\x80" "b\xE3\x80\x9C\xC3\xA9\n",
   "S", "k", 260, "a??b?e", 6},
  {"UTF-8 mark, broken sequences", "\xEF\xBB\xBF[S]\nk=a\xE3\x82" "b\xC0\x80" "c\xE0\x80\x80" "d\xFF\n",
   "S", "k", 260, "a?b??c??d?", 10},
  {"UTF-8 mark, a sequence cut by the line end", "\xEF\xBB\xBF[S]\nk=a\xE3\nj=w\n", "S", "j", 260, "w", 1},
  {"UTF-8 mark, code page bytes", "\xEF\xBB\xBF[S]\nk=\x83\x41\n", "S", "k", 260, "?A", 2},
  {"a second UTF-8 mark is text", "\xEF\xBB\xBF\xEF\xBB\xBF[S]\r\nk=v\r\n", "S", "k", 260, "", 0},
  {"part of a UTF-8 mark is code page text", "\xEF\xBB[S]\r\nk=v\r\n", "S", "k", 260, "", 0},
  {"UTF-16 LE mark", "\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0v\0\r\0\n\0"sv, "S", "k", 260, "v", 1},
  {"UTF-16 LE, Japanese value", "\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0\xA2\x30\x68\x88\r\0\n\0"sv, "S", "k", 260, "ア表", 4},
  {"UTF-16 LE, last odd byte dropped", "\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0v\0\r\0\n\0x"sv, "S", "k", 260, "v", 1},
  {"UTF-16 LE, surrogates", "\xFF\xFE[\0S\0]\0\n\0k\0=\0a\0\x3D\xD8\x00\xDE" "b\0\x3D\xD8" "c\0\n\0"sv,
   "S", "k", 260, "a??b?c", 6},
  {"UTF-16 LE, a zero unit ends the value", "\xFF\xFE[\0S\0]\0\n\0k\0=\0a\0\0\0b\0\n\0"sv, "S", "k", 260, "a", 1},
  {"UTF-16 LE, CR line ends", "\xFF\xFE[\0S\0]\0\r\0k\0=\0v\0"sv, "S", "k", 260, "v", 1},
  {"UTF-16 LE, quoted value cut", "\xFF\xFE[\0S\0]\0\n\0k\0=\0\"\0a\0b\0c\0\"\0\n\0"sv, "S", "k", 4, "ab", 2},
  {"UTF-16 LE, default for a missing key", "\xFF\xFE[\0S\0]\0\n\0k\0=\0v\0\n\0"sv, "S", "j", 260, "dd", 2, "dd"},
  {"UTF-16 BE mark", "\xFE\xFF\0[\0S\0]\0\r\0\n\0k\0=\0v\0\r\0\n"sv, "S", "k", 260, "v", 1},
  {"UTF-16 BE, Japanese value", "\xFE\xFF\0[\0S\0]\0\n\0k\0=\x30\xA2\x88\x68\0\n"sv, "S", "k", 260, "ア表", 4},
  {"UTF-16 without a mark is code page text", "[\0S\0]\0\r\0\n\0k\0=\0v\0\r\0\n\0"sv, "S", "k", 260, "", 0},
  {"a UTF-16 mark before code page text", "\xFF\xFE[S]\r\nk=v\r\n", "S", "k", 260, "", 0},

  // Defaults.
  {"default for a missing key", "[S]\nk=v\n", "S", "j", 260, "dd", 2, "dd"},
  {"default without its trailing spaces", "[S]\nk=v\n", "S", "j", 260, "dd", 2, "dd  "},
  {"default keeps its leading spaces", "[S]\nk=v\n", "S", "j", 260, "  dd", 4, "  dd"},
  {"quoted default", "[S]\nk=v\n", "S", "j", 260, "dd", 2, "\"dd\""},
  {"default for a key without equals sign", "[S]\nk\n", "S", "k", 260, "dd", 2, "dd"},
  {"an empty value is no default", "[S]\nk=\n", "S", "k", 260, "", 0, "dd"},
  {"default cut", "[S]\n", "S", "k", 3, "dd", 2, "ddd"},
};
// clang-format on

constexpr size_t kBufferSize = 1100;
constexpr size_t kCanaryBytes = 16;

// The buffer as the case expects it: value, terminator (when anything is
// written), then the untouched fill.
std::string expectedBuffer(std::string_view expected, uint32_t size) {
  std::string bytes(expected);
  if (size > 0) bytes += '\0';
  bytes.resize(size + kCanaryBytes, '#');
  return bytes;
}

void writeTextFile(const std::string& path, std::string_view text) {
  plat::File file = plat::createFileForWrite(path.c_str());
  ASSERT_NE(file, nullptr) << path;
  uint32_t done = 0;
  if (!text.empty()) {
    EXPECT_EQ(plat::writeFileBytes(file, text.data(), static_cast<uint32_t>(text.size()), &done), 1);
    EXPECT_EQ(done, text.size());
  }
  plat::closeFile(file);
}

struct ReadResult {
  uint32_t result;
  std::string bytes;
};

ReadResult readKey(const std::string& path, const char* section, const char* key, const char* defaultValue,
                   uint32_t size) {
  std::array<char, kBufferSize> buffer;
  buffer.fill('#');
  const uint32_t result = plat::readProfileString(section, key, defaultValue, buffer.data(), size, path.c_str());
  return {result, std::string(buffer.data(), size + kCanaryBytes)};
}

class ProfileContract : public ::testing::Test {
 protected:
  void SetUp() override {
    contractReset();
    folder_ = contractScratchFolder();
  }

  // A file of its own for every text, so that no case can see the platform's
  // cached copy of another.
  std::string writeProfile(std::string_view text) {
    const std::string path = folder_ + "\\p" + std::to_string(++files_) + ".ini";
    writeTextFile(path, text);
    return path;
  }

  std::string folder_;
  int files_ = 0;
};

TEST_F(ProfileContract, ReadsEveryCaseOfTheTable) {
  for (const ProfileCase& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_LE(c.size + kCanaryBytes, kBufferSize);
    const std::string path = writeProfile(c.text);
    const ReadResult read = readKey(path, c.section, c.key, c.defaultValue, c.size);
    EXPECT_EQ(read.result, c.result);
    EXPECT_EQ(read.bytes, expectedBuffer(c.expected, c.size));
    plat::removeFile(path.c_str());
  }
}

TEST_F(ProfileContract, CutsLongValuesToTheBuffer) {
  const std::string ascii(1500, 'x');
  std::string japanese;
  for (int i = 0; i < 600; ++i) japanese += "表";
  const std::string path = writeProfile("[UPDATE]\r\nLong=" + ascii + "\r\nWide=" + japanese + "\r\n");

  ReadResult read = readKey(path, "UPDATE", "Long", "", 1024);
  EXPECT_EQ(read.result, 1023u);
  EXPECT_EQ(read.bytes, expectedBuffer(ascii.substr(0, 1023), 1024));

  // 1023 characters do not fit into 1023 bytes: 511 whole characters, one
  // untouched byte, and the full size as the result.
  read = readKey(path, "UPDATE", "Wide", "", 1024);
  EXPECT_EQ(read.result, 1023u);
  EXPECT_EQ(read.bytes, expectedBuffer(japanese.substr(0, 1022) + "#", 1024));

  read = readKey(path, "UPDATE", "Wide", "", 260);
  EXPECT_EQ(read.result, 259u);
  EXPECT_EQ(read.bytes, expectedBuffer(japanese.substr(0, 258) + "#", 260));
}

TEST_F(ProfileContract, ReadsAnAbsentFileAsEmptyAndAnUnreadableOneAsTheDefault) {
  // No file in an existing folder: an empty profile, so the default loses
  // its quotes like a value would.
  const std::string absent = folder_ + "\\absent.ini";
  ReadResult read = readKey(absent, "S", "k", "", 260);
  EXPECT_EQ(read.result, 0u);
  EXPECT_EQ(read.bytes, expectedBuffer("", 260));
  read = readKey(absent, "S", "k", "\"dd\"  ", 260);
  EXPECT_EQ(read.result, 2u);
  EXPECT_EQ(read.bytes, expectedBuffer("dd", 260));

  // No such folder, or a folder named as the file: the default as it is,
  // without its trailing spaces.
  for (const std::string& path : {folder_ + "\\no-such-folder\\x.ini", folder_}) {
    SCOPED_TRACE(path);
    read = readKey(path, "S", "k", "\"dd\"  ", 260);
    EXPECT_EQ(read.result, 4u);
    EXPECT_EQ(read.bytes, expectedBuffer("\"dd\"", 260));
    read = readKey(path, "S", "k", "", 260);
    EXPECT_EQ(read.result, 0u);
    EXPECT_EQ(read.bytes, expectedBuffer("", 260));
  }
}

}  // namespace
