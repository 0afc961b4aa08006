/*
 * Writes and checks the PACKAGE.sha256 file that sits beside a bare package. formatDigestLine
 * hashes the image and builds one line, escaping the file name with escapeName; writeDigestFile
 * then writes that line atomically. checkDigestFile reads the file back whole and splits it into
 * lines, and parseDigestLine parses each one and undoes the escaping. It keeps the first line
 * naming the package's file name and compares that line's digest with a fresh hash of the image.
 * Any malformed line fails the whole check, even a line for another file.
 */
#include "archive/digest_file.h"

#include <cstring>
#include <optional>
#include <vector>

#include "platform/platform.h"
#include "system/file_io.h"
#include "system/os_services.h"

namespace {

// Two hex digits per digest byte, so a 32-byte SHA-256 digest takes 64 digits.
constexpr size_t kHexDigits = 2 * plat::kSha256Size;

// Writes lower case, high nibble first: the byte 0xA7 becomes "a7".
std::string hexOf(const uint8_t (&digest)[plat::kSha256Size]) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// Reads both cases, though hexOf writes only lower case. The -1 makes parseDigestLine refuse the
// line.
int hexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return -1;
}

// The name as sha256sum writes it, and whether it needed escaping.
std::string escapeName(const std::string& name, bool& escaped) {
  std::string text;
  escaped = false;
  for (const char c : name) {
    // Only these three characters are escaped, and every other byte, a tab included, passes
    // through unchanged. For example, "a\nb" becomes a, backslash, n, b, with escaped set so that
    // the line gets its leading backslash.
    if (c == '\\' || c == '\n' || c == '\r') {
      escaped = true;
      text += '\\';
      text += c == '\\' ? '\\' : c == '\n' ? 'n' : 'r';
    } else {
      text += c;
    }
  }
  return text;
}

// Undoes escapeName. It returns false for a backslash at the very end or a backslash followed by
// anything but \, n or r.
bool unescapeName(std::string_view text, std::string& name) {
  name.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      name += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    if (text[i] == '\\') name += '\\';
    else if (text[i] == 'n') name += '\n';
    else if (text[i] == 'r') name += '\r';
    else return false;
  }
  return true;
}

struct DigestLine {
  uint8_t digest[plat::kSha256Size];
  std::string name;
};

// One line without its line end: [\]<64 hex><blank><blank or *><name>.
bool parseDigestLine(std::string_view line, DigestLine& parsed) {
  // A name is unescaped only when the line starts with a backslash, so a backslash in an unmarked
  // name is kept literally.
  const bool escaped = !line.empty() && line.front() == '\\';
  if (escaped) line.remove_prefix(1);
  // Needs the 64 digits, the blank, the mode character and at least one name byte (kHexDigits +
  // 3), so a line with an empty name is refused.
  if (line.size() < kHexDigits + 3 || line[kHexDigits] != ' ') return false;
  // '*' is sha256sum's binary-mode marker. Both are read, but formatDigestLine writes only two
  // blanks.
  if (line[kHexDigits + 1] != ' ' && line[kHexDigits + 1] != '*') return false;
  for (size_t i = 0; i < plat::kSha256Size; ++i) {
    const int high = hexValue(line[2 * i]);
    const int low = hexValue(line[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    // For the digits "a7", high is 10 and low is 7, giving 0xA7.
    parsed.digest[i] = static_cast<uint8_t>(high << 4 | low);
  }
  // Everything after the mode character is the name, including leading or trailing blanks.
  const std::string_view name = line.substr(kHexDigits + 2);
  if (!escaped) {
    parsed.name.assign(name);
    return true;
  }
  return unescapeName(name, parsed.name);
}

}  // namespace

// Appends to the whole name instead of replacing the extension: "x.pkg" becomes "x.pkg.sha256".
std::filesystem::path digestFilePath(const std::filesystem::path& package) {
  std::filesystem::path path = package;
  path += ".sha256";
  return path;
}

std::string formatDigestLine(std::span<const uint8_t> image, const std::filesystem::path& package) {
  uint8_t digest[plat::kSha256Size];
  // An empty string is the failure signal writeDigestFile tests for. A built line is never empty,
  // since it ends in '\n'.
  if (!plat::computeSha256(image.data(), image.size(), digest)) return {};
  bool escaped = false;
  // Only the file name goes into the line, with no folder part.
  const std::string name = escapeName(pathText(package.filename()), escaped);
  std::string line = escaped ? "\\" : "";
  line += hexOf(digest);
  line += "  ";
  line += name;
  line += '\n';
  return line;
}

int writeDigestFile(const std::filesystem::path& package, std::span<const uint8_t> image, std::string& error) {
  const std::string line = formatDigestLine(image, package);
  if (line.empty()) {
    error = "cannot compute the SHA-256 digest of " + pathText(package);
    return 0;
  }
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(line.data()), line.size());
  return writeFileAtomically(digestFilePath(package), bytes, nullptr, error);
}

DigestFileCheck checkDigestFile(const std::filesystem::path& package, std::span<const uint8_t> image,
                                std::string& error) {
  const std::filesystem::path path = digestFilePath(package);
  std::error_code code;
  // symlink_status counts a dangling link as present, so the read below then fails instead of
  // returning Absent. A status that cannot be read at all yields Absent.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, code))) return DigestFileCheck::Absent;
  std::vector<uint8_t> bytes;
  if (!readWholeFile(path, bytes, error, 1 << 20)) return DigestFileCheck::Fails;

  const std::string name = pathText(package.filename());
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::optional<DigestLine> mine;
  size_t lineNumber = 0;
  // A last line without '\n' is still read. A trailing '\n' makes no extra line, because start
  // then equals text.size().
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view each = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    // Accepts CRLF line ends and skips blank lines, though lineNumber still counts them, starting
    // at 1.
    if (!each.empty() && each.back() == '\r') each.remove_suffix(1);
    if (each.empty()) continue;
    DigestLine parsed;
    if (!parseDigestLine(each, parsed)) {
      error = pathText(path) + ":" + std::to_string(lineNumber) +
              ": not a line as sha256sum writes it (64 hex digits, two blanks, the file name)";
      return DigestFileCheck::Fails;
    }
    // The first exact byte match wins, so a name differing only in case does not match, and later
    // lines for the same name are parsed but ignored.
    if (!mine && parsed.name == name) mine = parsed;
  }
  if (!mine) {
    error = pathText(path) + " holds no digest for \"" + name + "\"";
    return DigestFileCheck::Fails;
  }
  uint8_t actual[plat::kSha256Size];
  // Hashing comes after the whole file is parsed, so a malformed file is reported without hashing
  // the image.
  if (!plat::computeSha256(image.data(), image.size(), actual)) {
    error = "cannot compute the SHA-256 digest of " + pathText(package);
    return DigestFileCheck::Fails;
  }
  if (std::memcmp(actual, mine->digest, sizeof actual) != 0) {
    error = pathText(package) + ": the package does not match its SHA-256 digest in " + pathText(path) +
            ": it is damaged, or the digest is from another package";
    return DigestFileCheck::Fails;
  }
  return DigestFileCheck::Matches;
}
