// Reading one key of a profile (INI) file from the file's text, with the
// rules of the platform's GetPrivateProfileStringA in code page 932. A seam
// implementation that reads profile files itself (the simulated Windows) uses
// it; the Win32 build calls the real function.
//
// The rules, as the platform applies them:
// - Encoding: a file that starts with a UTF-8 byte-order mark (EF BB BF) is
//   UTF-8, one that starts with FF FE is UTF-16 little-endian and one that
//   starts with FE FF UTF-16 big-endian; the mark is dropped and the text is
//   converted to code page 932 unit by unit (plat::narrowUnicodeUnit: best-fit
//   characters or '?' where the code page has no form, one '?' for each
//   half of a surrogate pair), before any of the rules below. A UTF-8 byte
//   that cannot start or continue a sequence reads as U+FFFD; a sequence cut
//   short, or broken at its second byte, reads as one U+FFFD for the bytes
//   up to and including that second byte. A last odd byte of UTF-16 text is
//   dropped. Any other file, UTF-16 without a mark too, is code page 932.
//   (Windows itself recognises only the UTF-16 little-endian mark; this is
//   the reading of the platform the parity table is measured on.)
// - Lines end at a carriage return or a line feed (CR LF, LF, CR or the end of
//   the text); blank lines are skipped. Each line is trimmed of white space
//   (tab, line feed, vertical tab, form feed, carriage return, space and the
//   end-of-file byte 0x1A) at both ends. The ideographic space (0x81 0x40) is
//   no white space.
// - A line that starts with '[' and has a ']' after it begins a section; the
//   name is the text up to the last ']', trimmed. Text after that ']' is
//   ignored. A '[' line without ']' is an ordinary key line.
// - Any other line is a key: the name before the first '=', trimmed, and the
//   value after it, trimmed. A line without '=' is a key without a value (it
//   reads as the default). There are no comment lines: ";x=1" is a key named
//   ";x".
// - Keys before the first section belong to a section with the empty name.
// - Section and key names match without regard to the case of ASCII letters;
//   double-byte characters match only byte for byte (full-width letters are
//   not folded, and a trail byte is never folded). Only the first section of
//   a name is searched, and in it the first key of a name counts, even when
//   its value is empty.
// - A value that both starts and ends with the same quote character (" or ')
//   and is at least two bytes long loses both quotes.
// - A zero byte ends a value or a name.
// - Code page 932: a lead byte followed by a byte that is no trail byte
//   (which is then taken with it), or by nothing, or by a zero byte (which
//   stays), reads as the character 0x81 0x45. Codes that are well formed but
//   unassigned, and the codes the platform's conversion writes back in
//   another form (the duplicates of the extension rows), keep their bytes
//   here; the platform would rewrite them.
// - Result: the value is cut to size - 1 characters, then to size - 1 bytes.
//   When its bytes fit into size - 1, they are stored with a terminating zero
//   and their count is returned. Otherwise as many whole characters as fit
//   are stored, the bytes after them up to size - 2 are left as they were,
//   a zero goes to buffer[size - 1] and size - 1 is returned. (A quoted value
//   whose length after the opening quote is at most size - 1 characters
//   loses its last character, which is normally the closing quote, even when
//   the cut already removed that quote: "abc" in 4 bytes reads ab.)
// - Default: used when the section or the key is missing or the key has no
//   '='; its trailing spaces are dropped and it loses its quotes like a
//   value. A file that does not exist in an existing folder reads as an
//   empty text; when the file cannot be read otherwise (no such folder, a
//   folder, a file held open against reading), the default is stored
//   without removing quotes.
//
// Section and key lists (a null section or key) are not supported: the
// updater never asks for them, and they read as an empty result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// GetPrivateProfileStringA for a file whose bytes are fileText.
uint32_t readProfileText(std::string_view fileText, const char* section, const char* key, const char* defaultValue,
                         char* buffer, uint32_t size);

// The encoding the reader takes a file to be in, by its byte-order mark.
enum class ProfileEncoding { CodePage, Utf8, Utf16Le, Utf16Be };
ProfileEncoding detectProfileEncoding(std::string_view fileText);

// The UTF-16 units of a file with a byte-order mark (the mark dropped), as
// the reader decodes them; empty for a code page file.
std::u16string decodeUnicodeProfile(std::string_view fileText);

// The code page 932 text the reader finds sections and keys in: the file
// converted by its encoding, and every byte sequence that is no code page 932
// character replaced as described above.
std::string decodeProfileText(std::string_view fileText);

// readProfileText for a text that decodeProfileText gave.
uint32_t readDecodedProfileText(std::string_view decodedText, const char* section, const char* key,
                                const char* defaultValue, char* buffer, uint32_t size);

// One line of decoded text that the reader takes for a section or a key;
// blank lines are not listed. The views point into the decoded text.
struct ProfileLine {
  uint32_t number = 0;  // from 1; CR LF, LF and CR each end one line
  bool isSection = false;
  std::string_view name;                  // trimmed, up to a zero byte
  std::optional<std::string_view> value;  // a key's value; none without '='
};
std::vector<ProfileLine> listProfileLines(std::string_view decodedText);

// Whether two section or key names, as listProfileLines gives them (or plain
// ASCII), are the same name to the reader.
bool profileNamesMatch(std::string_view a, std::string_view b);

// GetPrivateProfileStringA for a file that cannot be read (not one that is
// merely absent: that reads as an empty text): the default as it is.
uint32_t readProfileDefault(const char* defaultValue, char* buffer, uint32_t size);

}  // namespace plat
