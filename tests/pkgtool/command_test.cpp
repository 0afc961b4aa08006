// pkgtool's commands run in-process, as main() runs them: pack, list,
// extract, verify, check and embed, and the command line itself.
#include <gtest/gtest.h>

#include <sstream>

#include "system/file_io.h"
#include "pe_fixture.h"
#include "system/progress.h"
#include "support/package_fixture.h"
#include "tool_fixture.h"

namespace {

// CRLF lines with a [SETUP] and an [UPDATE] section that name three of the folder's files, the
// second with a d, prefix. Later tests append UpdateFile03 or UpdateFile04 lines to provoke
// findings, and the list test takes its size for the manifest's entry.
const std::string kManifest =
    "[SETUP]\r\nCompanyName=Maker\r\nGameTitle=Game\r\nGameClass=GameWindow\r\nGameDir=Game\r\n"
    "[UPDATE]\r\nUpdateFile00=GAME.EXE\r\nUpdateFile01=d,DATA.BIN\r\nUpdateFile02=日本語.txt\r\n";

// The four file times, two of them with sub-second parts down to the seventh fractional digit.
// Pack, list and extract must carry each time unrounded, and list prints seven fractional digits.
const FileTicks kDataTime = ticksAt(2026, 12, 11, 18, 20, 0);
const FileTicks kGameTime = ticksAt(2024, 2, 29, 12, 34, 56, 7654321);
const FileTicks kManifestTime = ticksAt(2001, 1, 1, 0, 0, 0, 1);
const FileTicks kTextTime = ticksAt(1999, 12, 31, 23, 59, 59, 9999999);

// A publisher's folder: the manifest, a compressible program, data that does
// not compress, and a file with a Japanese name.
std::filesystem::path makeGameFolder(const ScratchFolder& scratch) {
  const std::filesystem::path folder = scratch.path / "game";
  std::filesystem::create_directories(folder);
  // DATA.BIN is noise and GAME.EXE is compressible, so a default pack stores one and compresses
  // the other, as CompressesAsAsked expects for every set of options.
  writeTimedFile(folder / "DATA.BIN", noiseBytes(20000), kDataTime);
  writeTimedFile(folder / "GAME.EXE", compressibleBytes(100000), kGameTime);
  writeTimedFile(folder / "UPDATE.INI", kManifest, kManifestTime);
  writeTimedFile(folder / utf8Path(u8"日本語.txt"), "abc", kTextTime);
  return folder;
}

ToolRun packFolder(const std::filesystem::path& folder, const std::filesystem::path& package,
                   std::vector<std::string> options = {}) {
  // Extra options go after the fixed pack arguments; the command line accepts options in any
  // position.
  std::vector<std::string> arguments = {"pack", pathArgument(folder), "-o", pathArgument(package)};
  arguments.insert(arguments.end(), options.begin(), options.end());
  return runTool(arguments);
}

TEST(PackCommand, RoundTripsBytesNamesAndTimes) {
  ScratchFolder scratch;
  const std::filesystem::path folder = makeGameFolder(scratch);
  const std::filesystem::path package = scratch.path / "update.pkg";

  // Packing must succeed with nothing on stderr and report all four files, the manifest among
  // them.
  const ToolRun pack = packFolder(folder, package);
  ASSERT_EQ(pack.code, 0) << pack.err;
  EXPECT_EQ(pack.err, "");
  EXPECT_NE(pack.out.find("packed 4 files"), std::string::npos) << pack.out;

  // verify must accept the fresh package and count its four entries, and check must find nothing
  // in its manifest.
  const ToolRun verify = runTool({"verify", pathArgument(package)});
  EXPECT_EQ(verify.code, 0) << verify.out;
  EXPECT_NE(verify.out.find("sound, 4 entries"), std::string::npos) << verify.out;
  EXPECT_EQ(runTool({"check", pathArgument(package)}).code, 0);

  const std::filesystem::path out = scratch.path / "out";
  const ToolRun extract = runTool({"extract", pathArgument(package), "-C", pathArgument(out)});
  ASSERT_EQ(extract.code, 0) << extract.err;
  // The same names in both folders: nothing is missing, nothing is added, and no leftover file
  // remains in out.
  EXPECT_EQ(namesIn(out), namesIn(folder));
  for (const std::string& name : namesIn(folder)) {
    EXPECT_EQ(readBytes(out / pathFromUtf8(name)), readBytes(folder / pathFromUtf8(name))) << name;
    EXPECT_EQ(lastWriteOf(out / pathFromUtf8(name)), lastWriteOf(folder / pathFromUtf8(name))) << name;
  }
  // One time is checked against the constant itself, so a shift that both extract and lastWriteOf
  // made alike would still be caught.
  EXPECT_EQ(lastWriteOf(out / "GAME.EXE"), kGameTime);
}

TEST(ListCommand, ShowsEveryFieldExactly) {
  ScratchFolder scratch;
  const std::filesystem::path package = scratch.path / "update.pkg";
  // With --store every entry is stored, so each line's two sizes are equal.
  ASSERT_EQ(packFolder(makeGameFolder(scratch), package, {"--store"}).code, 0);

  const ToolRun list = runTool({"list", pathArgument(package)});
  ASSERT_EQ(list.code, 0) << list.err;
  const std::string manifestSize = std::to_string(kManifest.size());
  // The expected text fixes the tab-separated columns (name, storage, the two sizes, time), one
  // line per entry in the order shown, with the Japanese name in UTF-8.
  EXPECT_EQ(list.out, "DATA.BIN\tstored\t20000\t20000\t2026-12-11T18:20:00.0000000Z\n"
                      "GAME.EXE\tstored\t100000\t100000\t2024-02-29T12:34:56.7654321Z\n"
                      "UPDATE.INI\tstored\t" + manifestSize + "\t" + manifestSize + "\t2001-01-01T00:00:00.0000001Z\n" +
                      utf8(u8"日本語.txt") + "\tstored\t3\t3\t1999-12-31T23:59:59.9999999Z\n");
}

TEST(PackCommand, CompressesAsAsked) {
  ScratchFolder scratch;
  const std::filesystem::path folder = makeGameFolder(scratch);
  struct Case {
    std::vector<std::string> options;
    bool indexCompressed;
    const char* gameStorage;
  };
  const Case cases[] = {
      {{}, true, "compressed"},
      {{"--store"}, true, "stored"},
      {{"--store-index"}, false, "compressed"},
      {{"--best", "--store-index"}, false, "compressed"},
  };
  size_t defaultSize = 0;
  // Each case packs into the same p.pkg, overwriting the package from the case before.
  for (const Case& each : cases) {
    const std::filesystem::path package = scratch.path / "p.pkg";
    ASSERT_EQ(packFolder(folder, package, each.options).code, 0);
    const std::vector<uint8_t> image = readBytes(package);
    ASSERT_GE(image.size(), 16u);
    // Bit 0 of byte 4 of the package is set exactly when the index is compressed; --store-index
    // clears it whatever the level used for the entries.
    EXPECT_EQ(image[4] & 1, each.indexCompressed ? 1 : 0);
    const std::string list = runTool({"list", pathArgument(package)}).out;
    EXPECT_NE(list.find("GAME.EXE\t" + std::string(each.gameStorage)), std::string::npos) << list;
    EXPECT_NE(list.find("DATA.BIN\tstored"), std::string::npos) << list;  // noise never compresses
    EXPECT_EQ(runTool({"verify", pathArgument(package)}).code, 0);
    // defaultSize is set by the options-free case, which must come before the two-option case in
    // the array.
    if (each.options.empty()) defaultSize = image.size();
    if (each.options.size() == 2) {
      // --best with a stored index against the default with a compressed one:
      // the entries alone must more than make up for the index.
      const ToolRun bestOnly = packFolder(folder, scratch.path / "b.pkg", {"--best"});
      ASSERT_EQ(bestOnly.code, 0);
      EXPECT_LE(readBytes(scratch.path / "b.pkg").size(), defaultSize);
    }
  }
}

// The same folder gives the same package, whatever the number of threads
// that compress it (here one entry of several segments among small ones).
TEST(PackCommand, GivesTheSamePackageForTheSameFolder) {
  ScratchFolder scratch;
  const std::filesystem::path folder = makeGameFolder(scratch);
  writeTimedFile(folder / "MOVIE.DAT", compressibleBytes(700000), kDataTime);
  // Packs with one thread, with four, and with the tool's own choice; all three packages must be
  // equal byte for byte.
  ASSERT_EQ(packFolder(folder, scratch.path / "1.pkg", {"-j", "1"}).code, 0);
  ASSERT_EQ(packFolder(folder, scratch.path / "4.pkg", {"-j", "4"}).code, 0);
  ASSERT_EQ(packFolder(folder, scratch.path / "all.pkg").code, 0);
  EXPECT_EQ(readBytes(scratch.path / "1.pkg"), readBytes(scratch.path / "4.pkg"));
  EXPECT_EQ(readBytes(scratch.path / "1.pkg"), readBytes(scratch.path / "all.pkg"));
  // Besides being equal to the others, the package made with four threads must also pass verify.
  EXPECT_EQ(runTool({"verify", pathArgument(scratch.path / "4.pkg")}).code, 0);
}

TEST(PackCommand, RefusesFoldersItCannotPackWhole) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::u8string, std::string>> files;
    const char* message;
  };
  const std::string ini = kManifest;
  const std::vector<Case> cases = {
      {"no files", {}, "has no files"},
      {"no manifest", {{u8"GAME.EXE", "x"}}, "has no UPDATE.INI"},
      {"an emoji name", {{u8"UPDATE.INI", ini}, {u8"😀.txt", "x"}}, "U+1F600"},
#ifndef _WIN32
      // Names that only other file systems can hold.
      {"names equal but for case", {{u8"UPDATE.INI", ini}, {u8"a.txt", "1"}, {u8"A.TXT", "2"}}, "differ only in case"},
      {"a name Windows refuses", {{u8"UPDATE.INI", ini}, {u8"a?b.txt", "1"}}, "Windows does not allow"},
      {"a device name", {{u8"UPDATE.INI", ini}, {u8"CON.txt", "1"}}, "device name"},
      {"a backslash in a name", {{u8"UPDATE.INI", ini}, {u8"a\\b.txt", "1"}}, "folder part"},
#endif
  };
  // Each case packs a fresh folder and must fail with exit code 1, show the expected message on
  // stderr and leave no package behind.
  for (const Case& each : cases) {
    ScratchFolder scratch;
    const std::filesystem::path folder = scratch.path / "game";
    std::filesystem::create_directories(folder);
    // Each file is created under its UTF-8 name. The emoji case expects the message to name the
    // code point.
    for (const auto& [name, bytes] : each.files) writeTimedFile(folder / utf8Path(name), bytes, kDataTime);
    const std::filesystem::path package = scratch.path / "update.pkg";
    const ToolRun run = packFolder(folder, package);
    EXPECT_EQ(run.code, 1) << each.what;
    EXPECT_NE(run.err.find(each.message), std::string::npos) << each.what << ": " << run.err;
    EXPECT_FALSE(std::filesystem::exists(package)) << each.what;
  }
}

TEST(PackCommand, RefusesAMissingFolderAndAnOutputInsideIt) {
  ScratchFolder scratch;
  const std::filesystem::path folder = makeGameFolder(scratch);
  // A folder that does not exist is refused before anything is written.
  const ToolRun missing = packFolder(scratch.path / "nope", scratch.path / "x.pkg");
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("no such folder"), std::string::npos) << missing.err;
  // A file given as the folder is refused, and the message quotes its path as given.
  const ToolRun file = packFolder(folder / "GAME.EXE", scratch.path / "x.pkg");
  EXPECT_EQ(file.code, 1);
  EXPECT_NE(file.err.find("not a folder: " + pathArgument(folder / "GAME.EXE")), std::string::npos) << file.err;
  EXPECT_FALSE(std::filesystem::exists(scratch.path / "x.pkg"));
  std::filesystem::create_directories(folder / "sub");
  // Output paths directly inside the folder, in a subfolder of it, and reached through ".." all
  // count as inside. Each must fail without creating the file, so the ".." form must not hide
  // where the path lands.
  for (const std::filesystem::path& inside : {folder / "x.pkg", folder / "sub" / "x.pkg", folder / ".." / "game" / "y.pkg"}) {
    const ToolRun run = packFolder(folder, inside);
    EXPECT_EQ(run.code, 1) << pathText(inside);
    EXPECT_NE(run.err.find("inside the folder"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(inside));
  }
}

TEST(PackCommand, SkipsSubfoldersWithANote) {
  ScratchFolder scratch;
  const std::filesystem::path folder = makeGameFolder(scratch);
  std::filesystem::create_directories(folder / "movies");
  // Subfolders are not packed. pack still exits 0 and names each skipped one on stderr.
  const ToolRun run = packFolder(folder, scratch.path / "p.pkg");
  EXPECT_EQ(run.code, 0);
  EXPECT_NE(run.err.find("skipping \"movies\""), std::string::npos) << run.err;
}

TEST(PackCommand, WarnsAboutTheManifestButStillPacks) {
  ScratchFolder scratch;
  const std::filesystem::path folder = makeGameFolder(scratch);
  writeTimedFile(folder / "UPDATE.INI", kManifest + "UpdateFile04=GAME.EXE\r\n", kManifestTime);
  const ToolRun run = packFolder(folder, scratch.path / "p.pkg");
  EXPECT_EQ(run.code, 0);
  // The finding goes to stderr under the manifest's path, followed by a note that the package is
  // written anyway. pack still exits 0.
  EXPECT_EQ(run.err, pathText(folder / "UPDATE.INI") +
                         ":10: error: [UPDATE] UpdateFile03: missing or empty: the updater stops reading "
                         "UpdateFile lines here and never reads UpdateFile04\n"
                         "pkgtool pack: the check of UPDATE.INI found 1 error; the package is written all the same\n");
  EXPECT_TRUE(std::filesystem::exists(scratch.path / "p.pkg"));
}

// The package's bytes with the first entry's stored data zeroed: a stream
// that now starts with a match before any output.
TEST(VerifyCommand, NamesTheEntryWhoseStreamIsDamaged) {
  ScratchFolder scratch;
  const std::filesystem::path folder = scratch.path / "game";
  std::filesystem::create_directories(folder);
  writeTimedFile(folder / "A.TXT", compressibleBytes(50000), kDataTime);
  writeTimedFile(folder / "UPDATE.INI", kManifest, kManifestTime);
  const std::filesystem::path package = scratch.path / "update.pkg";
  ASSERT_EQ(packFolder(folder, package).code, 0);
  std::vector<uint8_t> image = readBytes(package);
  const std::string list = runTool({"list", pathArgument(package)}).out;
  // In list's line for the entry, the stored size follows the unpacked size. The +7 skips the tab,
  // the five digits of 50000 and the next tab, and stoul stops at the tab after the number.
  const size_t storedSize = std::stoul(list.substr(list.find("\t50000\t") + 7));
  // Zeroes A.TXT's stored bytes, which the test takes to begin at offset 16 of the image. The
  // package's length and index are left as they were.
  std::fill(image.begin() + 16, image.begin() + 16 + static_cast<ptrdiff_t>(storedSize), uint8_t{0});
  writeBytes(package, image);

  const ToolRun verify = runTool({"verify", pathArgument(package)});
  EXPECT_EQ(verify.code, 1);
  EXPECT_TRUE(verify.out.starts_with("A.TXT: the compressed data is damaged")) << verify.out;
  // Exactly one line of output, so verify reports only the damaged entry and nothing about the
  // sound one.
  EXPECT_EQ(std::count(verify.out.begin(), verify.out.end(), '\n'), 1) << verify.out;

  // Extraction writes the sound entry and no part of the damaged one.
  const std::filesystem::path out = scratch.path / "out";
  const ToolRun extract = runTool({"extract", pathArgument(package), "-C", pathArgument(out)});
  EXPECT_EQ(extract.code, 1);
  EXPECT_NE(extract.err.find("A.TXT"), std::string::npos) << extract.err;
  // Only UPDATE.INI lands in out; no part of A.TXT is left there, not even a partial file.
  EXPECT_EQ(namesIn(out), std::vector<std::string>{"UPDATE.INI"});
}

TEST(VerifyCommand, RefusesFilesThatAreNoPackage) {
  ScratchFolder scratch;
  const std::filesystem::path package = scratch.path / "update.pkg";
  ASSERT_EQ(packFolder(makeGameFolder(scratch), package).code, 0);
  std::vector<uint8_t> image = readBytes(package);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"cut short", std::vector<uint8_t>(image.begin(), image.begin() + 100), "damaged package"},
      {"no header", bytesOf("a text file, not a package"), "no \"FA2\" header"},
      {"tiny", bytesOf("FA2"), "shorter than"},
  };
  for (const Case& each : cases) {
    writeBytes(package, each.bytes);
    const ToolRun verify = runTool({"verify", pathArgument(package)});
    EXPECT_EQ(verify.code, 1) << each.what;
    EXPECT_NE(verify.out.find(each.message), std::string::npos) << each.what << ": " << verify.out;
  }
  // A missing file is reported on stderr, unlike the damage findings, which verify prints on
  // stdout.
  const ToolRun missing = runTool({"verify", pathArgument(scratch.path / "nope.pkg")});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("no such file"), std::string::npos) << missing.err;
}

TEST(VerifyCommand, ReportsNamesTheUpdaterCannotUse) {
  ScratchFolder scratch;
  const std::filesystem::path package = scratch.path / "odd.pkg";
  // A hand-built package holding two names that differ only in case, a name with a slash, and no
  // UPDATE.INI. verify must report all three problems in one run.
  writeBytes(package, makePackage({{"a.txt", bytesOf("1"), 1}, {"A.TXT", bytesOf("2"), 1}, {"x/y", bytesOf("3"), 1}}));
  const ToolRun verify = runTool({"verify", pathArgument(package)});
  EXPECT_EQ(verify.code, 1);
  EXPECT_NE(verify.out.find("A.TXT: a second entry"), std::string::npos) << verify.out;
  EXPECT_NE(verify.out.find("x/y: the name has a folder part"), std::string::npos) << verify.out;
  EXPECT_NE(verify.out.find("UPDATE.INI: missing"), std::string::npos) << verify.out;
}

TEST(ExtractCommand, RefusesNamesThatWouldLeaveTheFolder) {
  // Each name either steps out of the folder with either slash, has a folder part, is rooted or
  // drive-relative, is a device, holds a '?', is "..", or ends in a space.
  for (const char* name : {"..\\evil.txt", "../evil.txt", "sub/evil.txt", "\\evil.txt", "C:evil.txt", "CON", "a?b",
                           "..", "evil.txt "}) {
    ScratchFolder scratch;
    const std::filesystem::path package = scratch.path / "evil.pkg";
    writeBytes(package, makePackage({{"UPDATE.INI", bytesOf(kManifest), 1}, {name, bytesOf("owned"), 1}}));
    // The output is two levels deep, so checking that out is absent shows that extraction refused
    // the package before creating any folder.
    const std::filesystem::path out = scratch.path / "out" / "inner";
    const ToolRun extract = runTool({"extract", pathArgument(package), "-C", pathArgument(out)});
    EXPECT_EQ(extract.code, 1) << name;
    EXPECT_NE(extract.err.find("refusing the entry"), std::string::npos) << name << ": " << extract.err;
    EXPECT_NE(extract.err.find("nothing was written"), std::string::npos) << extract.err;
    EXPECT_FALSE(std::filesystem::exists(scratch.path / "out")) << name;
    EXPECT_FALSE(std::filesystem::exists(scratch.path / "evil.txt")) << name;
  }
}

TEST(ExtractCommand, WritesOnlyTheNamedEntriesMatchedWithoutCase) {
  ScratchFolder scratch;
  const std::filesystem::path package = scratch.path / "update.pkg";
  ASSERT_EQ(packFolder(makeGameFolder(scratch), package).code, 0);
  const std::filesystem::path out = scratch.path / "out";

  // Names are matched without regard to case, and update.ini and UPDATE.INI pick the same entry,
  // which is written once. Files keep the package's own spelling.
  const ToolRun some = runTool({"extract", pathArgument(package), "-C", pathArgument(out), "update.ini",
                                utf8(u8"日本語.TXT"), "UPDATE.INI"});
  ASSERT_EQ(some.code, 0) << some.err;
  EXPECT_EQ(namesIn(out), (std::vector<std::string>{"UPDATE.INI", utf8(u8"日本語.txt")}));

  // One unknown name fails the whole command: o2 is not even created, so the valid GAME.EXE is not
  // written either.
  const ToolRun missing = runTool({"extract", pathArgument(package), "-C", pathArgument(scratch.path / "o2"), "GAME.EXE",
                                   "nope.dat"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("no entry \"nope.dat\""), std::string::npos) << missing.err;
  EXPECT_FALSE(std::filesystem::exists(scratch.path / "o2"));
}

TEST(ExtractCommand, ReplacesAnExistingFileWhole) {
  ScratchFolder scratch;
  const std::filesystem::path package = scratch.path / "update.pkg";
  ASSERT_EQ(packFolder(makeGameFolder(scratch), package).code, 0);
  const std::filesystem::path out = scratch.path / "out";
  // A folder named GAME.EXE blocks that entry. Extraction fails and names it, but UPDATE.INI is
  // still replaced whole by the manifest, and the blocking folder is left in place.
  std::filesystem::create_directories(out / "GAME.EXE");  // a folder in the way
  writeTimedFile(out / "UPDATE.INI", "old", kDataTime);
  const ToolRun extract = runTool({"extract", pathArgument(package), "-C", pathArgument(out)});
  EXPECT_EQ(extract.code, 1);
  EXPECT_NE(extract.err.find("GAME.EXE"), std::string::npos) << extract.err;
  EXPECT_EQ(readBytes(out / "UPDATE.INI"), bytesOf(kManifest));
  EXPECT_TRUE(std::filesystem::is_directory(out / "GAME.EXE"));
  // No name starting with .pkgtool- may remain in out after the failed extraction.
  for (const std::string& name : namesIn(out)) EXPECT_FALSE(name.starts_with(".pkgtool-")) << name;
}

TEST(CheckCommand, ReadsTheManifestOfAPackageOrOfAnExecutable) {
  ScratchFolder scratch;
  const std::filesystem::path folder = makeGameFolder(scratch);
  writeTimedFile(folder / "UPDATE.INI", kManifest + "UpdateFile03=u ,GAME.EXE\r\n", kManifestTime);
  const std::filesystem::path package = scratch.path / "update.pkg";
  ASSERT_EQ(packFolder(folder, package).code, 0);
  const std::filesystem::path stub = scratch.path / "updater.exe";
  writeBytes(stub, makeFixtureImage({}));
  const std::filesystem::path exe = scratch.path / "update.exe";
  ASSERT_EQ(runTool({"embed", "--stub", pathArgument(stub), "--package", pathArgument(package), "-o", pathArgument(exe)})
                .code,
            0);

  for (const std::filesystem::path& input : {package, exe}) {
    const ToolRun check = runTool({"check", pathArgument(input)});
    EXPECT_EQ(check.code, 1) << pathText(input);
    EXPECT_TRUE(check.out.starts_with("UPDATE.INI:10: warning: [UPDATE] UpdateFile03: the mode \"u \"")) << check.out;
    // The closing line names the input and counts this folder's findings: 1 error and 2 warnings
    // in all.
    EXPECT_TRUE(check.out.ends_with(pathText(input) + ": 1 error, 2 warnings\n")) << check.out;
  }
  const std::filesystem::path bare = scratch.path / "bare.pkg";
  writeBytes(bare, makePackage({{"GAME.EXE", bytesOf("x"), 1}}));
  const ToolRun none = runTool({"check", pathArgument(bare)});
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(none.out.find("UPDATE.INI:1: error: missing from the package"), std::string::npos) << none.out;
}

TEST(CheckCommand, FailsOnWarningsOnlyWhenStrict) {
  ScratchFolder scratch;
  const std::filesystem::path folder = makeGameFolder(scratch);
  writeTimedFile(folder / "Thumbs.db", "x", kTextTime);
  const std::filesystem::path package = scratch.path / "update.pkg";
  ASSERT_EQ(packFolder(folder, package).code, 0);
  struct Case {
    std::vector<std::string> arguments;
    int code;
    std::string level;
    std::string closing;
  };
  // --strict, before or after the path, turns the warning into an error and exit code 1. Without
  // it the same finding is a warning and the exit code is 0.
  const Case cases[] = {
      {{"check", pathArgument(package)}, 0, "warning", "1 warning"},
      {{"check", "--strict", pathArgument(package)}, 1, "error", "1 error"},
      {{"check", pathArgument(package), "--strict"}, 1, "error", "1 error"},
  };
  for (const Case& each : cases) {
    const ToolRun check = runTool(each.arguments);
    EXPECT_EQ(check.code, each.code) << check.out;
    EXPECT_EQ(check.out, "UPDATE.INI:6: " + each.level +
                             ": [UPDATE]: no line, agreement or intro uses the package entry \"Thumbs.db\", which looks "
                             "like a thumbnail cache that Windows Explorer leaves: remove it from the update folder\n" +
                             pathText(package) + ": " + each.closing + "\n");
    // Findings go only to stdout in both modes.
    EXPECT_EQ(check.err, "");
  }
}

TEST(EmbedCommand, EmbedsOnlySoundPackagesIntoExecutables) {
  ScratchFolder scratch;
  const std::filesystem::path package = scratch.path / "update.pkg";
  ASSERT_EQ(packFolder(makeGameFolder(scratch), package).code, 0);
  const std::filesystem::path stub = scratch.path / "updater.exe";
  writeBytes(stub, makeFixtureImage({}));
  const std::filesystem::path exe = scratch.path / "update.exe";

  const ToolRun embed =
      runTool({"embed", "--stub", pathArgument(stub), "--package", pathArgument(package), "-o", pathArgument(exe)});
  ASSERT_EQ(embed.code, 0) << embed.err;
  // Embedding puts the package bytes unchanged into a resource, and list must read the executable
  // exactly as it reads the package.
  const auto found = lookupResource(readBytes(exe), u"UPDATE", 0, u"", 102, 0x0411);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->data, readBytes(package));
  EXPECT_EQ(runTool({"list", pathArgument(exe)}).out, runTool({"list", pathArgument(package)}).out);

  struct Case {
    const char* what;
    std::filesystem::path stub;
    std::filesystem::path package;
    const char* message;
  };
  const std::filesystem::path text = scratch.path / "notes.txt";
  writeBytes(text, bytesOf("just some text, longer than a package header"));
  const std::filesystem::path overlapping = scratch.path / "overlapping.exe";
  FixtureOptions withResources;
  withResources.resources = {{u"", 24, u"", 1, 0x0409, bytesOf("<assembly/>"), 0}};
  std::vector<uint8_t> overlappingBytes = makeFixtureImage(withResources);
  poke32(overlappingBytes, kFixtureSectionTableAt + 16, 0x400);  // .text's raw data runs into .rsrc's
  writeBytes(overlapping, overlappingBytes);
  // GAME.EXE, compressed, follows the 20000 stored bytes of DATA.BIN.
  std::vector<uint8_t> damaged = readBytes(package);
  std::fill(damaged.begin() + 16 + 20000, damaged.begin() + 16 + 20064, uint8_t{0});
  const std::filesystem::path damagedPackage = scratch.path / "damaged.pkg";
  writeBytes(damagedPackage, damaged);
  // Each refusal must exit 1 with its message and leave no output file. The damaged package is
  // caught by a decode of its entries, not by its header.
  const std::vector<Case> cases = {
      {"a stub that is no executable", text, package, "not a Windows executable"},
      {"a stub whose sections overlap", overlapping, package, "overlap in the file"},
      {"a package that is an executable", stub, exe, "is an executable, not a package"},
      {"a package that is no package", stub, text, "no \"FA2\" header"},
      {"a damaged package", stub, damagedPackage, "damaged"},
  };
  for (const Case& each : cases) {
    const std::filesystem::path output = scratch.path / "refused.exe";
    const ToolRun run = runTool(
        {"embed", "--stub", pathArgument(each.stub), "--package", pathArgument(each.package), "-o", pathArgument(output)});
    EXPECT_EQ(run.code, 1) << each.what;
    EXPECT_NE(run.err.find(each.message), std::string::npos) << each.what << ": " << run.err;
    EXPECT_FALSE(std::filesystem::exists(output)) << each.what;
  }
}

TEST(EmbedCommand, WritesVersionInformationAndReplacesTheIcons) {
  ScratchFolder scratch;
  const std::filesystem::path package = scratch.path / "update.pkg";
  ASSERT_EQ(packFolder(makeGameFolder(scratch), package).code, 0);
  // A stub with icons of its own: a named group (which Explorer would show
  // first) and three images.
  FixtureOptions options;
  // Three images and a named group, so the test can see that the embedding removes the stub's
  // icons rather than only adding its own.
  options.resources.push_back({u"", 3, u"", 1, 0x0409, bytesOf("old image 1"), 0});
  options.resources.push_back({u"", 3, u"", 2, 0x0409, bytesOf("old image 2"), 0});
  options.resources.push_back({u"", 3, u"", 3, 0x0409, bytesOf("old image 3"), 0});
  options.resources.push_back({u"", 14, u"MAINICON", 0, 0x0409, bytesOf("old group"), 0});
  options.resources.push_back({u"", 24, u"", 1, 0x0409, bytesOf("<assembly/>"), 0});
  const std::filesystem::path stub = scratch.path / "updater.exe";
  writeBytes(stub, makeFixtureImage(options));
  std::vector<uint8_t> image(40 + 64, 0);
  image[0] = 40;
  // The icon file: its header, one 16x16 entry at offset 22, the image.
  std::vector<uint8_t> ico = image;
  const std::vector<uint8_t> header = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 104, 0, 0, 0, 22, 0, 0, 0};
  ico.insert(ico.begin(), header.begin(), header.end());
  const std::filesystem::path icon = scratch.path / "game.ico";
  writeBytes(icon, ico);
  const std::filesystem::path exe = scratch.path / "update.exe";

  const ToolRun embed = runTool({"embed", "--stub", pathArgument(stub), "--package", pathArgument(package), "-o",
                                 pathArgument(exe), "--icon", pathArgument(icon)});
  ASSERT_EQ(embed.code, 0) << embed.err;
  const std::vector<uint8_t> output = readBytes(exe);
  // The version resource must hold the manifest's CompanyName in UTF-16 with its terminating null.
  const auto version = lookupResource(output, u"", 16, u"", 1, 0x0411);
  ASSERT_TRUE(version.has_value());
  const std::vector<uint8_t> maker = {'M', 0, 'a', 0, 'k', 0, 'e', 0, 'r', 0, 0, 0};  // CompanyName, UTF-16
  EXPECT_NE(std::search(version->data.begin(), version->data.end(), maker.begin(), maker.end()), version->data.end());
  const auto group = lookupResource(output, u"", 14, u"", 1, 0x0411);
  ASSERT_TRUE(group.has_value());
  // The new group is a 6-byte header plus one 14-byte record, one for each image in the icon file.
  EXPECT_EQ(group->data.size(), 6u + 14u);
  // The icon's image must be embedded exactly as it appears after the header in the file.
  EXPECT_EQ(lookupResource(output, u"", 3, u"", 1, 0x0411).value_or(FoundResource{}).data, image);
  // The stub's named group and its old images are gone, while the unrelated resource and the
  // package stay.
  EXPECT_FALSE(lookupResource(output, u"", 14, u"MAINICON", 0, 0x0409).has_value());
  EXPECT_FALSE(lookupResource(output, u"", 3, u"", 3, 0x0409).has_value());
  EXPECT_TRUE(lookupResource(output, u"", 24, u"", 1, 0x0409).has_value());
  EXPECT_NE(lookupResource(output, u"UPDATE", 0, u"", 102, 0x0411), std::nullopt);

  // An icon that cannot be used stops the embedding; nothing is written.
  const std::filesystem::path refused = scratch.path / "refused.exe";
  // A file that is not an icon and a missing file both stop the embedding with their reason, and
  // refused.exe is never created.
  for (const auto& [iconPath, reason] : {std::pair{package, "not an icon file"}, std::pair{scratch.path / "none.ico", "none.ico"}}) {
    const ToolRun run = runTool({"embed", "--stub", pathArgument(stub), "--package", pathArgument(package), "-o",
                                 pathArgument(refused), "--icon", pathArgument(iconPath)});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(refused));
  }
}

// build packs, checks and embeds in one step: the executable carries the
// very package pack makes with the same options.
TEST(BuildCommand, WritesTheExecutableOfThePackagePackMakes) {
  ScratchFolder scratch;
  const std::filesystem::path folder = makeGameFolder(scratch);
  const std::filesystem::path stub = scratch.path / "updater.exe";
  writeBytes(stub, makeFixtureImage({}));
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--best", "-j", "3"}, {"--store"}}) {
    const std::filesystem::path exe = scratch.path / "update.exe";
    std::vector<std::string> arguments = {"build", pathArgument(folder), "--stub", pathArgument(stub), "-o",
                                          pathArgument(exe)};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const ToolRun build = runTool(arguments);
    ASSERT_EQ(build.code, 0) << build.err;
    EXPECT_EQ(build.err, "");
    // stdout must begin with the check's "no findings" line for the folder and then the "built"
    // line. find returning 0 demands exactly that position.
    EXPECT_EQ(build.out.find(pathArgument(folder) + ": no findings\nbuilt " + pathArgument(exe) + " ("), 0u)
        << build.out;

    const std::filesystem::path package = scratch.path / "update.pkg";
    // The package is packed again with the same options and must equal the embedded one byte for
    // byte, for the default options, --best with three threads, and --store.
    ASSERT_EQ(packFolder(folder, package, options).code, 0);
    const auto found = lookupResource(readBytes(exe), u"UPDATE", 0, u"", 102, 0x0411);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->data, readBytes(package));
  }
}

// A build that fails writes nothing: no executable, an old one kept as it
// was, no temporary file; a wrong stub fails before anything is packed.
TEST(BuildCommand, WritesNothingWhenAStepFails) {
  struct Case {
    const char* what;
    std::string manifest;
    bool stubIsText;
    const char* message;
    const char* finding;  // on stdout
  };
  const std::vector<Case> cases = {
      {"a required key missing", "[SETUP]\r\nCompanyName=Maker\r\nGameTitle=Game\r\nGameClass=W\r\n[UPDATE]\r\n"
                                 "UpdateFile00=GAME.EXE\r\n",
       false, "the check found problems", "GameDir"},
      {"an entry the manifest lacks", kManifest + "UpdateFile03=MISSING.DAT\r\n", false, "the check found problems",
       "MISSING.DAT"},
      {"a stub that is no executable", kManifest, true, "not a Windows executable", ""},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    ScratchFolder scratch;
    const std::filesystem::path folder = makeGameFolder(scratch);
    writeTimedFile(folder / "UPDATE.INI", each.manifest, kManifestTime);
    const std::filesystem::path stub = scratch.path / "updater.exe";
    writeBytes(stub, each.stubIsText ? bytesOf("not an executable, only some text in a file") : makeFixtureImage({}));
    const std::filesystem::path output = scratch.path / "out";
    std::filesystem::create_directories(output);
    // Each case runs against a new output name and against an existing old.exe. Afterwards only
    // old.exe may exist, and with its old content.
    for (const std::filesystem::path& exe : {output / "new.exe", output / "old.exe"}) {
      if (exe.filename() == "old.exe") writeBytes(exe, bytesOf("the old update"));
      const ToolRun build =
          runTool({"build", pathArgument(folder), "--stub", pathArgument(stub), "-o", pathArgument(exe)});
      EXPECT_EQ(build.code, 1);
      EXPECT_NE(build.err.find(each.message), std::string::npos) << build.err;
      // A case with an empty finding always passes this check, since find of an empty string
      // returns 0.
      EXPECT_NE(build.out.find(each.finding), std::string::npos) << build.out;
      // A wrong stub fails before packing, so its run is not checked for the "nothing was written"
      // note.
      if (!each.stubIsText) {
        EXPECT_NE(build.err.find("nothing was written"), std::string::npos) << build.err;
      }
    }
    EXPECT_EQ(namesIn(output), std::vector<std::string>{"old.exe"});
    EXPECT_EQ(readBytes(output / "old.exe"), bytesOf("the old update"));
  }
}

TEST(CommandLine, AnswersUsageErrorsWithExitCode2) {
  // Each line is a usage error: a missing command or operand, an option with no value, an extra
  // operand, an unknown option, a value on an option that takes none, -j of zero, a non-number or
  // a negative, and --package on build.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"pack"},
      {"pack", "dir"},
      {"pack", "dir", "-o"},
      {"pack", "dir", "-o", "a", "extra"},
      {"pack", "dir", "-o", "a", "--fast"},
      {"pack", "dir", "--store=yes", "-o", "a"},
      {"pack", "dir", "-o", "a", "-j", "0"},
      {"pack", "dir", "-o", "a", "-j", "two"},
      {"pack", "dir", "-o", "a", "--jobs=-3"},
      {"list"},
      {"list", "a", "b"},
      {"extract", "a.pkg"},
      {"verify", "--bogus", "a"},
      {"embed", "--stub", "x", "--package", "y"},
      {"check"},
      {"build", "dir", "-o", "a.exe"},
      {"build", "dir", "--stub", "u.exe"},
      {"build", "--stub", "u.exe", "-o", "a.exe"},
      {"build", "dir", "--stub", "u.exe", "-o", "a.exe", "--package", "p.pkg"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    const ToolRun run = runTool(arguments);
    std::string shown;
    for (const std::string& argument : arguments) shown += argument + " ";
    // Usage errors exit with 2, unlike the failures above, and print only to stderr.
    EXPECT_EQ(run.code, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_NE(run.err, "") << shown;
  }
}

TEST(CommandLine, ShowsHelp) {
  // A help request wins anywhere on the line, even where extract lacks its -C, and prints the
  // usage on stdout with exit code 0.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"help"}, {"pack", "--help"}, {"help", "embed"}, {"extract", "x", "-h"}}) {
    const ToolRun run = runTool(arguments);
    EXPECT_EQ(run.code, 0) << arguments[0];
    EXPECT_TRUE(run.out.starts_with("usage: pkgtool")) << run.out;
  }
  EXPECT_NE(runTool({"help", "embed"}).out.find("--stub"), std::string::npos);
  const ToolRun version = runTool({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_TRUE(version.out.starts_with("pkgtool ")) << version.out;
}

TEST(CommandLine, AcceptsOptionsAnywhereAndLongFormsWithValues) {
  ScratchFolder scratch;
  const std::filesystem::path folder = makeGameFolder(scratch);
  // --output= carries its value in the same argument, and the folder after it is still taken as
  // the operand.
  const ToolRun run = runTool({"pack", "--best", "--output=" + pathArgument(scratch.path / "p.pkg"), pathArgument(folder)});
  EXPECT_EQ(run.code, 0) << run.err;
  // --directory takes the next argument as its value, and "--" ends the options, so the package
  // path after it is an operand.
  const ToolRun extract = runTool({"extract", "--directory", pathArgument(scratch.path / "o"), "--",
                                   pathArgument(scratch.path / "p.pkg"), "GAME.EXE"});
  EXPECT_EQ(extract.code, 0) << extract.err;
  EXPECT_EQ(namesIn(scratch.path / "o"), std::vector<std::string>{"GAME.EXE"});
}

TEST(Progress, DrawsOnlyOnATerminalAndOnlyForLargeWork) {
  std::ostringstream out;
  std::ostringstream err;
  const ToolStreams terminal{out, err, true};
  const ToolStreams pipe{out, err, false};

  // On a terminal, work of exactly kProgressThreshold draws nothing, and on a pipe even ten times
  // that draws nothing.
  Progress small = startProgress(terminal, "verify", kProgressThreshold);
  advanceProgress(small, kProgressThreshold);
  finishProgress(small);
  Progress piped = startProgress(pipe, "verify", 10 * kProgressThreshold);
  advanceProgress(piped, 10 * kProgressThreshold);
  finishProgress(piped);
  EXPECT_EQ(err.str(), "");

  // Halfway after ten seconds: 0.4 MB/s, ten seconds left.
  Progress large = startProgress(terminal, "pack", 2 * kProgressThreshold);
  // Moving the start ten seconds back makes the rate measurable. Twice the threshold shows as 8.4
  // MB, so one threshold is 4.2 MB; after ten seconds that gives 0.4 MB/s and ten seconds left.
  large.started -= 10;
  setProgressItem(large, "GAME.EXE");
  advanceProgress(large, kProgressThreshold);
  advanceProgress(large, 5 * kProgressThreshold);  // never past the end
  finishProgress(large);
  const std::string drawn = err.str();
  // The first drawing shows an empty bar of 30 dots at 0% with the total.
  EXPECT_TRUE(drawn.starts_with("\rpack [" + std::string(30, '.') + "] 0% 0.0/8.4 MB")) << drawn;
  EXPECT_NE(drawn.find("] 50% GAME.EXE 4.2/8.4 MB 0.4 MB/s 0:10 left\r"), std::string::npos) << drawn;
  // The last line is blanked to the longer one before it.
  const std::string last = drawn.substr(drawn.rfind('\r'));
  // The final line shows 100% and 8.4 MB over ten seconds, so 0.8 MB/s. The item name is dropped,
  // and spaces pad the line over the longer one before it.
  EXPECT_TRUE(last.starts_with("\rpack [" + std::string(30, '#') + "] 100% 8.4/8.4 MB 0.8 MB/s   ")) << last;
  EXPECT_TRUE(last.ends_with(" \n")) << last;
}

}  // namespace
