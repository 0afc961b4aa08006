// The package's SHA-256 digest in pkgtool: embed writes it beside the
// package, every command that reads an executable checks it first, and pack
// --sha256 writes PACKAGE.sha256, which the commands check when it is there.
#include <gtest/gtest.h>

#include <algorithm>

#include "archive/digest_file.h"
#include "package/package_digest.h"
#include "pe_fixture.h"
#include "support/package_fixture.h"
#include "system/file_io.h"
#include "tool_fixture.h"

namespace {

const std::string kManifest =
    "[SETUP]\r\nCompanyName=Maker\r\nGameTitle=Game\r\nGameClass=GameWindow\r\nGameDir=Game\r\n"
    "[UPDATE]\r\nUpdateFile00=GAME.EXE\r\nUpdateFile01=DATA.BIN\r\n";

// A package with a compressed and a stored entry and a compressed index.
std::filesystem::path packGame(const ScratchFolder& scratch, std::vector<std::string> options = {}) {
  // Every file gets a fixed modification time from ticksAt, so packing the same folder again gives
  // the same package bytes. PackWithoutTheOptionNotesAStaleDigestFile relies on this when it
  // repacks and expects the digest file to still match.
  const std::filesystem::path folder = scratch.path / "game";
  std::filesystem::create_directories(folder);
  // GAME.EXE is the compressible entry and DATA.BIN the 301 noise bytes that stay stored.
  // PackWritesItAndEveryCommandChecksIt later finds those same noise bytes verbatim inside the
  // package.
  writeTimedFile(folder / "GAME.EXE", compressibleBytes(3000), ticksAt(2024, 2, 29, 12, 0, 0));
  writeTimedFile(folder / "DATA.BIN", noiseBytes(301), ticksAt(2024, 3, 1, 0, 0, 0));
  writeTimedFile(folder / "UPDATE.INI", kManifest, ticksAt(2024, 3, 1, 0, 0, 0));
  const std::filesystem::path package = scratch.path / "update.pkg";
  std::vector<std::string> arguments = {"pack", pathArgument(folder), "-o", pathArgument(package)};
  // Extra options such as --sha256 are appended after the output path.
  arguments.insert(arguments.end(), options.begin(), options.end());
  const ToolRun pack = runTool(arguments);
  // EXPECT rather than ASSERT, because gtest's ASSERT cannot return from a function that returns a
  // value; a failed pack still returns the path, and the caller's later reads fail.
  EXPECT_EQ(pack.code, 0) << pack.err;
  return package;
}

void writeText(const std::filesystem::path& path, std::string_view text) {
  // Each char becomes one byte with no line-end translation, so CR LF and missing-newline cases
  // reach the digest file exactly as written.
  writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

ToolRun embedInto(const std::filesystem::path& stub, const std::filesystem::path& package,
                  const std::filesystem::path& output) {
  return runTool({"embed", "--stub", pathArgument(stub), "--package", pathArgument(package), "-o", pathArgument(output)});
}

std::optional<FoundResource> digestIn(const std::vector<uint8_t>& image) {
  // Only the digest in language 0x0411 is looked up, which is the language fixtureDigest uses by
  // default. A record planted under another language, such as the stale 0x0409 one, is not
  // returned here.
  return lookupResource(image, u"UPDATE", 0, u"", kDigestResourceId, 0x0411);
}

std::string hexDigestOf(const std::vector<uint8_t>& bytes) {
  // plat::computeSha256 reports success with 1. Each of the 32 digest bytes is spelled as two
  // lower-case hex digits, high nibble first (byte 0x3a gives "3a"), for a 64-character result
  // like sha256sum prints.
  uint8_t digest[plat::kSha256Size];
  EXPECT_EQ(plat::computeSha256(bytes.data(), bytes.size(), digest), 1);
  std::string text;
  for (const uint8_t byte : digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// Puts the package in an executable as an UPDATE resource with id 102 and no digest beside it, as
// another tool's output might look.
FixtureResource fixturePackage(const std::vector<uint8_t>& package) {
  FixtureResource resource;
  resource.typeName = u"UPDATE";
  resource.nameId = 102;
  resource.language = 0x0411;
  resource.data = package;
  return resource;
}

std::vector<uint8_t> fixtureWith(std::vector<FixtureResource> resources) {
  FixtureOptions options;
  options.resources = std::move(resources);
  return makeFixtureImage(options);
}

// Stores any bytes under the digest resource id, so tests can plant malformed, foreign or stale
// records; the language can be changed to one digestIn does not read.
FixtureResource fixtureDigest(std::vector<uint8_t> record, uint32_t language = 0x0411) {
  FixtureResource resource;
  resource.typeName = u"UPDATE";
  resource.nameId = kDigestResourceId;
  resource.language = language;
  resource.data = std::move(record);
  return resource;
}

TEST(EmbedDigest, EmbedWritesTheDigestOfThePackageBesideIt) {
  ScratchFolder scratch;
  const std::filesystem::path package = packGame(scratch);
  const std::filesystem::path stub = scratch.path / "updater.exe";
  // A stale digest in another language, as an older embedding might leave.
  writeBytes(stub, fixtureWith({fixtureDigest(bytesOf("stale"), 0x0409)}));
  const std::filesystem::path exe = scratch.path / "update.exe";
  // ASSERT, because every later step reads the output executable.
  ASSERT_EQ(embedInto(stub, package, exe).code, 0);

  const std::vector<uint8_t> image = readBytes(exe);
  const auto digest = digestIn(image);
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(digest->data.size(), kDigestRecordSize);
  EXPECT_EQ(checkPackageDigest(digest->data, readBytes(package)), DigestCheck::Matches);
  // After embedding, exactly one language of the digest resource remains, so the stale 0x0409
  // record was removed rather than kept beside the new one.
  EXPECT_EQ(languagesOf(image, u"UPDATE", 0, kDigestResourceId), std::vector<uint32_t>{0x0411});

  const ToolRun verify = runTool({"verify", pathArgument(exe)});
  EXPECT_EQ(verify.code, 0) << verify.out;
  EXPECT_TRUE(verify.out.ends_with("; matches the SHA-256 digest embedded beside it\n")) << verify.out;

  // Embedding another package into the result replaces the digest too.
  writeTimedFile(scratch.path / "game" / "EXTRA.TXT", "more", ticksAt(2024, 3, 2, 0, 0, 0));
  const std::filesystem::path second = scratch.path / "second.pkg";
  // This second package holds EXTRA.TXT as well, so its digest differs from the first.
  ASSERT_EQ(runTool({"pack", pathArgument(scratch.path / "game"), "-o", pathArgument(second)}).code, 0);
  const std::filesystem::path again = scratch.path / "again.exe";
  // The input is the already embedded executable, which tests that embed replaces an existing
  // package and digest.
  ASSERT_EQ(embedInto(exe, second, again).code, 0);
  const auto replaced = digestIn(readBytes(again));
  ASSERT_TRUE(replaced.has_value());
  // Checked against the second package, so a digest left over from the first package would fail
  // here.
  EXPECT_EQ(checkPackageDigest(replaced->data, readBytes(second)), DigestCheck::Matches);
  EXPECT_EQ(runTool({"verify", pathArgument(again)}).code, 0);
}

// One bit flipped in every byte of the package inside an executable:
// verify refuses each one and names the mismatch; list, check and extract
// refuse a sample of them the same way, and extract writes nothing.
TEST(EmbedDigest, EveryCommandRefusesAFlippedBitOfTheEmbeddedPackage) {
  ScratchFolder scratch;
  const std::vector<uint8_t> package = readBytes(packGame(scratch));
  const std::filesystem::path stub = scratch.path / "updater.exe";
  // A stub with no resources; embed supplies both the package and its digest.
  writeBytes(stub, makeFixtureImage({}));
  const std::filesystem::path exe = scratch.path / "update.exe";
  ASSERT_EQ(embedInto(stub, scratch.path / "update.pkg", exe).code, 0);
  const std::vector<uint8_t> good = readBytes(exe);
  // The package is embedded verbatim, so its position in the executable maps package byte at to
  // image byte packageAt + at.
  const auto found = std::search(good.begin(), good.end(), package.begin(), package.end());
  ASSERT_NE(found, good.end());
  const size_t packageAt = static_cast<size_t>(found - good.begin());
  // At least 300 bytes, so the every-97th sample below covers bytes 0, 97, 194 and 291 at least.
  ASSERT_GE(package.size(), 300u);

  const std::filesystem::path damaged = scratch.path / "damaged.exe";
  const std::filesystem::path out = scratch.path / "out";
  for (size_t at = 0; at < package.size(); ++at) {
    std::vector<uint8_t> image = good;
    // The flipped bit rotates with position: byte 9 gets mask 1 << 1 = 0x02, and byte 16 gets
    // 0x01.
    image[packageAt + at] ^= static_cast<uint8_t>(1u << (at % 8));
    writeBytes(damaged, image);
    const ToolRun verify = runTool({"verify", pathArgument(damaged)});
    // ASSERT stops at the first failing byte instead of reporting one failure for each of
    // thousands of bytes.
    ASSERT_EQ(verify.code, 1) << "byte " << at << ": " << verify.out;
    ASSERT_EQ(verify.out, pathText(damaged) + ": the package does not match its SHA-256 digest: the executable is damaged\n")
        << "byte " << at;
    // The other three commands run only on every 97th byte to keep the tool runs down.
    if (at % 97 != 0) continue;
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"list", pathArgument(damaged)}, {"check", pathArgument(damaged)},
          {"extract", pathArgument(damaged), "-C", pathArgument(out)}}) {
      const ToolRun run = runTool(command);
      EXPECT_EQ(run.code, 1) << command[0] << " byte " << at;
      EXPECT_NE(run.err.find("does not match its SHA-256 digest"), std::string::npos) << command[0] << ": " << run.err;
      // Empty output means list and check print nothing before refusing.
      EXPECT_EQ(run.out, "") << command[0];
    }
    // extract refuses before creating the destination folder.
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

TEST(EmbedDigest, AnExecutableWithoutADigestIsReadAndVerifySaysSo) {
  ScratchFolder scratch;
  const std::vector<uint8_t> package = readBytes(packGame(scratch));
  const std::filesystem::path exe = scratch.path / "other-tool.exe";
  // A package resource with no digest resource beside it.
  writeBytes(exe, fixtureWith({fixturePackage(package)}));

  const ToolRun verify = runTool({"verify", pathArgument(exe)});
  // A missing digest is not an error: verify exits 0 and only notes it in the message.
  EXPECT_EQ(verify.code, 0) << verify.out;
  EXPECT_TRUE(verify.out.ends_with("; the executable carries no SHA-256 digest of its package (embed it again to add one)\n"))
      << verify.out;
  EXPECT_EQ(runTool({"list", pathArgument(exe)}).code, 0);
  EXPECT_EQ(runTool({"check", pathArgument(exe)}).code, 0);
}

TEST(EmbedDigest, AMalformedOrForeignDigestIsNamed) {
  ScratchFolder scratch;
  const std::vector<uint8_t> package = readBytes(packGame(scratch));
  std::vector<uint8_t> longer = package;
  // One extra zero byte, so the record below describes a package exactly one byte longer. For a
  // 2000-byte package the message reads "has 2000 bytes, but its SHA-256 digest is of 2001 bytes".
  longer.push_back(0);
  DigestRecord ofLonger{};
  // makePackageDigest reports success with 1.
  ASSERT_EQ(makePackageDigest(longer, ofLonger), 1);
  struct Case {
    const char* what;
    std::vector<uint8_t> record;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"not a record", bytesOf("junk"), "the digest resource (\"UPDATE\" 103) is not a SHA-256 digest record"},
      {"the digest of a longer package", std::vector<uint8_t>(ofLonger.begin(), ofLonger.end()),
       "the package has " + std::to_string(package.size()) + " bytes, but its SHA-256 digest is of " +
           std::to_string(longer.size()) + " bytes"},
  };
  for (const Case& each : cases) {
    const std::filesystem::path exe = scratch.path / "odd.exe";
    // The same path is overwritten for each case.
    writeBytes(exe, fixtureWith({fixturePackage(package), fixtureDigest(each.record)}));
    const ToolRun verify = runTool({"verify", pathArgument(exe)});
    EXPECT_EQ(verify.code, 1) << each.what;
    EXPECT_NE(verify.out.find(each.message), std::string::npos) << each.what << ": " << verify.out;
  }
}

TEST(DigestFile, PackWritesItAndEveryCommandChecksIt) {
  ScratchFolder scratch;
  // --sha256 makes pack also write update.pkg.sha256 beside the package.
  const std::filesystem::path package = packGame(scratch, {"--sha256"});
  const std::vector<uint8_t> good = readBytes(package);
  const std::filesystem::path digestFile = scratch.path / "update.pkg.sha256";
  const std::vector<uint8_t> line = readBytes(digestFile);
  // The sha256sum text-mode form: digest, two spaces, the package's bare file name, then LF.
  EXPECT_EQ(std::string(line.begin(), line.end()), hexDigestOf(good) + "  update.pkg\n");

  const ToolRun verify = runTool({"verify", pathArgument(package)});
  EXPECT_EQ(verify.code, 0) << verify.out;
  EXPECT_TRUE(verify.out.ends_with("; matches the SHA-256 digest in update.pkg.sha256\n")) << verify.out;

  // A damaged byte in the stored entry, which decodes as well as before.
  std::vector<uint8_t> damaged = good;
  // noiseBytes(301) must give the same bytes as in packGame, or this search cannot find the stored
  // entry.
  const std::vector<uint8_t> noise = noiseBytes(301);
  const auto stored = std::search(damaged.begin(), damaged.end(), noise.begin(), noise.end());
  ASSERT_NE(stored, damaged.end());
  // Flips bit 2 of byte 100 of the stored data. Stored bytes are not decoded, so only the digest
  // can detect this.
  stored[100] ^= 0x04;
  writeBytes(package, damaged);
  const std::string mismatch = pathText(package) + ": the package does not match its SHA-256 digest in " +
                               pathText(digestFile) + ": it is damaged, or the digest is from another package";
  const ToolRun refused = runTool({"verify", pathArgument(package)});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.out, mismatch + "\n");
  const std::filesystem::path out = scratch.path / "out";
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"list", pathArgument(package)}, {"check", pathArgument(package)},
        {"extract", pathArgument(package), "-C", pathArgument(out)}}) {
    const ToolRun run = runTool(command);
    EXPECT_EQ(run.code, 1) << command[0];
    EXPECT_NE(run.err.find(mismatch), std::string::npos) << command[0] << ": " << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(out));

  // embed would vouch for the damage with a digest of its own: it refuses.
  const std::filesystem::path stub = scratch.path / "updater.exe";
  writeBytes(stub, makeFixtureImage({}));
  // The package is damaged and its digest file says so, so embed fails and writes no executable.
  const ToolRun embed = embedInto(stub, package, scratch.path / "update.exe");
  EXPECT_EQ(embed.code, 1);
  EXPECT_NE(embed.err.find(mismatch), std::string::npos) << embed.err;
  EXPECT_FALSE(std::filesystem::exists(scratch.path / "update.exe"));

  // Without the digest file the same bytes verify: the format alone cannot
  // tell this damage.
  std::filesystem::remove(digestFile);
  // verify exits 0 here, so the mismatch above came only from the digest file.
  EXPECT_EQ(runTool({"verify", pathArgument(package)}).code, 0);
}

TEST(DigestFile, ReadsTheFormsThatSha256sumWritesAndNamesEveryOther) {
  ScratchFolder scratch;
  const std::filesystem::path package = packGame(scratch);
  const std::string hex = hexDigestOf(readBytes(package));
  std::string upper = hex;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
  std::string wrong = hex;
  // Changes the hex digit at index 10 to a different value ('0' becomes '1', anything else becomes
  // '0'), which gives a digest of the right form that cannot match.
  wrong[10] = wrong[10] == '0' ? '1' : '0';
  struct Case {
    const char* what;
    std::string text;
    const char* message;  // empty: the package matches
  };
  const std::vector<Case> cases = {
      {"text mode", hex + "  update.pkg\n", ""},
      {"binary mode", hex + " *update.pkg\n", ""},
      {"upper-case digits and CR LF", upper + "  update.pkg\r\n", ""},
      {"no line end", hex + "  update.pkg", ""},
      {"a list of several files", "\n" + wrong + "  other.pkg\n" + hex + "  update.pkg\n", ""},
      {"another digest", wrong + "  update.pkg\n", "does not match its SHA-256 digest in"},
      {"only another file's line", hex + "  other.pkg\n", "holds no digest for \"update.pkg\""},
      {"an empty file", "", "holds no digest for \"update.pkg\""},
      {"a short digest", hex.substr(2) + "  update.pkg\n", ":1: not a line as sha256sum writes it"},
      {"one blank only", "\n" + hex + " update.pkg\n", ":2: not a line as sha256sum writes it"},
      {"a stray escape", "\\" + hex + "  update\\x.pkg\n", ":1: not a line as sha256sum writes it"},
  };
  for (const Case& each : cases) {
    // digestFilePath gives update.pkg.sha256, the name verify reports below.
    writeText(digestFilePath(package), each.text);
    const ToolRun verify = runTool({"verify", pathArgument(package)});
    // An empty message marks a case that must match.
    if (*each.message == '\0') {
      EXPECT_EQ(verify.code, 0) << each.what << ": " << verify.out;
      EXPECT_NE(verify.out.find("matches the SHA-256 digest in update.pkg.sha256"), std::string::npos) << each.what;
    } else {
      EXPECT_EQ(verify.code, 1) << each.what;
      EXPECT_NE(verify.out.find(each.message), std::string::npos) << each.what << ": " << verify.out;
    }
  }
}

#ifndef _WIN32
// A name with a backslash: sha256sum escapes it and marks the line.
TEST(DigestFile, EscapesANameAsSha256sumDoes) {
  ScratchFolder scratch;
  // The backslash is a plain name character here; on Windows it would separate paths, so this test
  // is skipped there.
  const std::filesystem::path package = scratch.path / "a\\b.pkg";
  std::filesystem::copy_file(packGame(scratch), package);
  const std::vector<uint8_t> bytes = readBytes(package);
  // The line starts with a backslash and the name's backslash is doubled, so the name reads as
  // a\\b.pkg.
  EXPECT_EQ(formatDigestLine(bytes, package), "\\" + hexDigestOf(bytes) + "  a\\\\b.pkg\n");
  std::string error;
  // writeDigestFile returns 1 on success and otherwise fills error. Reading the file back with
  // checkDigestFile proves the escaped form round-trips.
  ASSERT_EQ(writeDigestFile(package, bytes, error), 1) << error;
  EXPECT_EQ(checkDigestFile(package, bytes, error), DigestFileCheck::Matches) << error;
}
#endif

TEST(DigestFile, PackWithoutTheOptionNotesAStaleDigestFile) {
  ScratchFolder scratch;
  const std::filesystem::path package = packGame(scratch, {"--sha256"});
  const std::vector<std::string> repack = {"pack", pathArgument(scratch.path / "game"), "-o", pathArgument(package)};
  // An identical repack leaves the existing digest file valid, so pack writes nothing to stderr.
  EXPECT_EQ(runTool(repack).err, "");  // the same package: the file still matches

  // The new file changes the package, so update.pkg.sha256 no longer matches it.
  writeTimedFile(scratch.path / "game" / "EXTRA.TXT", "more", ticksAt(2024, 3, 2, 0, 0, 0));
  const ToolRun stale = runTool(repack);
  // A stale digest file does not make pack fail; pack only adds a note on stderr.
  EXPECT_EQ(stale.code, 0);
  EXPECT_NE(stale.err.find("note: " + pathText(digestFilePath(package)) + " is not this package's digest"),
            std::string::npos)
      << stale.err;
}

}  // namespace
