// The disc copy of whole update runs: finding the disc, the insert-disc
// prompt, the shell copy and its outcomes, and where copies land.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "platform/host/host_sim.h"
#include "run_fixture.h"
#include "support/host_fixture.h"
#include "support/installation_snapshot.h"
#include "support/package_fixture.h"
#include "update/disc_copy.h"

namespace {

// The flags a shell copy of a file entry is expected to carry, and those of a folder entry; a
// missing source also gets the folder value, as a test below checks.
constexpr uint16_t kFileFlags = 0x0210;
constexpr uint16_t kFolderFlags = 0x0610;

// Runs the update wizard with copy entries. SetUp names a check file for discs 1 and 2 and builds
// one host folder per disc. A test then inserts a folder into a simulated optical drive. Tests
// that loop call restart() at the start of each round and add their extra disc files after it.
class DiscCopyTest : public UpdateRunTest {
 protected:
  void SetUp() override {
    UpdateRunTest::SetUp();
    // Disc 1 is told by DISC1.ID and disc 2 by DISC2.ID at the drive's root.
    copyText(state.diskCheckFiles[1], "DISC1.ID");
    copyText(state.diskCheckFiles[2], "DISC2.ID");
    // Both discs hold the same names with different bytes, so a copied file's contents tell which
    // disc served it.
    disc1 = makeDisc(1);
    disc2 = makeDisc(2);
  }

  // A disc (a host folder) with its check file, a file "movie.dat" and a
  // folder "movie" holding "op.mpg".
  static std::string makeDisc(int number) {
    // Each call gives a new host folder, so two discs of the same number are still separate
    // folders.
    const std::string folder = hostsim::newHostFolder();
    const std::string n = std::to_string(number);
    writeHostFile(folder, "DISC" + n + ".ID", n);
    writeHostFile(folder, "movie.dat", "movie of disc " + n);
    writeHostFile(folder, "movie/op.mpg", "opening of disc " + n);
    return folder;
  }
  static void writeHostFile(const std::string& folder, const std::string& relative, const std::string& bytes) {
    // The path is joined with '/' because it is a host path, not one inside the simulated Windows.
    hostfix::writeHostFile(folder + "/" + relative, bytes);
  }

  // Answers the next insert-disc prompt with `answer`, running `whileShown`
  // while it is up.
  static void answerPrompt(int answer, std::function<void()> whileShown = {}) {
    // Queued answers are taken one per prompt in the order queued, so a test queues one call for
    // each prompt it expects.
    hostsim::answerMessageBox(answer, std::move(whileShown));
  }

  // Each insert-disc prompt is an OK/Cancel box with the updater's caption, owned by the wizard's
  // dialog and asking for disc `disc`.
  void expectPrompt(const hostsim::MessageBoxRecord& box, int disc) {
    EXPECT_EQ(box.text, insertDiscText(disc));
    EXPECT_EQ(box.caption, kCaption);
    EXPECT_EQ(box.type, plat::kMbOkCancel);
    EXPECT_EQ(box.owner, dialogWindow());
  }

  std::string disc1;
  std::string disc2;
};

// Source paths of the shell copies so far, in the order they started, so a test can check which
// drive served each entry.
std::vector<std::string> copySources() {
  std::vector<std::string> sources;
  for (const hostsim::ShellCopyRecord& copy : hostsim::shellCopies()) sources.push_back(copy.from);
  return sources;
}

TEST_F(DiscCopyTest, AFileLandsAtItsNameBelowTheInstallFolderReplacingWhatIsThere) {
  hostsim::mapDrive('D', hostsim::kDriveCdrom);
  hostsim::insertDisc('D', disc1);
  usePackage({PackageInput{"a.dat", {'a'}, kPackageTime, false}});
  // The name after 'disc:' is taken below both the disc root and the install folder: movie\op.mpg
  // goes from D:\movie\op.mpg to C:\Game\movie\op.mpg.
  writeManifest({"UpdateFile00=a.dat", "CopyFile00=1:movie\\op.mpg", "CopyFile01=1:movie.dat"});
  hostfix::writeFile("C:\\Game\\movie.dat", "old movie", kOldTime);
  // A read-only target that the copy must still replace; afterwards it is no longer read-only.
  hostfix::setReadOnly("C:\\Game\\movie.dat");

  runWizard(Ending::StaysOpen);

  // One copying line per entry, in manifest order, between the running and completed texts.
  expectCompleted({kRunning, "movie\\op.mpg をコピーしています", "movie.dat をコピーしています", kCompleted});
  // Disc 1 is already in D:, so no prompt is shown.
  EXPECT_TRUE(hostsim::messageBoxes().empty());
  ASSERT_EQ(hostsim::shellCopies().size(), 2u);
  const hostsim::ShellCopyRecord& first = hostsim::shellCopies()[0];
  EXPECT_EQ(first.from, "D:\\movie\\op.mpg");
  EXPECT_EQ(first.to, "C:\\Game\\movie\\op.mpg");
  EXPECT_EQ(first.flags, kFileFlags);
  EXPECT_EQ(first.owner, dialogWindow());
  EXPECT_EQ(hostfix::readFile("C:\\Game\\movie\\op.mpg"), "opening of disc 1");
  EXPECT_EQ(hostfix::readFile("C:\\Game\\movie.dat"), "movie of disc 1");
  EXPECT_FALSE(hostfix::isReadOnly("C:\\Game\\movie.dat"));
  EXPECT_EQ(hostfix::readFile("C:\\Game\\a.dat"), "a");
}

TEST_F(DiscCopyTest, AFolderLandsInTheInstallFolderUnderItsLastName) {
  writeHostFile(disc1, "extra/movie/ed.mpg", "ending");
  hostsim::mapDrive('D', hostsim::kDriveCdrom);
  hostsim::insertDisc('D', disc1);
  writeManifest({"CopyFile00=1:extra\\movie"});

  runWizard(Ending::StaysOpen);

  expectCompleted({kRunning, "extra\\movie をコピーしています", kCompleted});
  ASSERT_EQ(hostsim::shellCopies().size(), 1u);
  EXPECT_EQ(hostsim::shellCopies()[0].from, "D:\\extra\\movie");
  // A folder entry is copied into the install folder itself, so only its last name, movie, appears
  // there and extra is never made.
  EXPECT_EQ(hostsim::shellCopies()[0].to, "C:\\Game");
  EXPECT_EQ(hostsim::shellCopies()[0].flags, kFolderFlags);
  EXPECT_EQ(hostfix::readFile("C:\\Game\\movie\\ed.mpg"), "ending");
  EXPECT_FALSE(hostfix::folderExists("C:\\Game\\extra"));
}

TEST_F(DiscCopyTest, TheEarlierOpticalDriveWinsAndFixedDrivesAreNotProbed) {
  hostsim::mapDrive('E', hostsim::kDriveCdrom);
  hostsim::mapDrive('F', hostsim::kDriveCdrom);
  hostsim::insertDisc('E', disc1);
  // A second disc 1 sits in F:, but E: comes first and wins.
  hostsim::insertDisc('F', makeDisc(1));
  // A fixed drive that carries the check file is no disc.
  hostsim::mapDrive('D');
  hostfix::writeFile("D:\\DISC1.ID", "1");
  writeManifest({"CopyFile00=1:movie.dat"});

  runWizard(Ending::StaysOpen);

  expectCompleted({kRunning, "movie.dat をコピーしています", kCompleted});
  // Only E: is used: neither F: nor the fixed D: with its check file served the entry.
  EXPECT_EQ(copySources(), std::vector<std::string>{"E:\\movie.dat"});
}

TEST_F(DiscCopyTest, TwoEntriesForTheSameDiscFindItWithoutAPrompt) {
  hostsim::mapDrive('D', hostsim::kDriveCdrom);
  hostsim::insertDisc('D', disc2);
  writeManifest({"CopyFile00=2:movie.dat", "CopyFile01=2:movie\\op.mpg"});

  runWizard(Ending::StaysOpen);

  expectCompleted({kRunning, "movie.dat をコピーしています", "movie\\op.mpg をコピーしています", kCompleted});
  // Disc 2 is already in D:, so neither entry asks for it.
  EXPECT_TRUE(hostsim::messageBoxes().empty());
  EXPECT_EQ(copySources(), (std::vector<std::string>{"D:\\movie.dat", "D:\\movie\\op.mpg"}));
  EXPECT_EQ(hostfix::readFile("C:\\Game\\movie.dat"), "movie of disc 2");
}

TEST_F(DiscCopyTest, TheNextDiscIsAskedForUntilThePlayerSwapsIt) {
  hostsim::mapDrive('D', hostsim::kDriveCdrom);
  hostsim::insertDisc('D', disc1);
  writeManifest({"CopyFile00=1:movie.dat", "CopyFile01=2:movie\\op.mpg"});

  runWizard(Ending::StaysOpen, [&] {
    // OK with disc 1 still in D: fails the check again, so the same prompt returns.
    answerPrompt(plat::kIdOk);  // OK without swapping: asked again
    // Disc 2 goes in while the second box is up, so the check after this OK finds it.
    answerPrompt(plat::kIdOk, [&] { hostsim::insertDisc('D', disc2); });
  });

  expectCompleted({kRunning, "movie.dat をコピーしています", "movie\\op.mpg をコピーしています", kCompleted});
  ASSERT_EQ(hostsim::messageBoxes().size(), 2u);
  expectPrompt(hostsim::messageBoxes()[0], 2);
  expectPrompt(hostsim::messageBoxes()[1], 2);
  // movie.dat came from disc 1 before any prompt was needed.
  EXPECT_EQ(hostfix::readFile("C:\\Game\\movie.dat"), "movie of disc 1");
  EXPECT_EQ(hostfix::readFile("C:\\Game\\movie\\op.mpg"), "opening of disc 2");
}

// The files written before the prompt are undone.
TEST_F(DiscCopyTest, CancelAtThePromptEndsTheWizardWithoutANotice) {
  hostsim::mapDrive('D', hostsim::kDriveCdrom);
  hostsim::insertDisc('D', "");
  usePackage({PackageInput{"a.dat", {'a'}, kPackageTime, false}, PackageInput{"b.dat", {'b'}, kPackageTime, false}});
  writeManifest({"UpdateFile00=a.dat", "UpdateFile01=b.dat", "CopyFile00=1:movie.dat"});
  hostfix::writeFile("C:\\Game\\a.dat", "old a", kOldTime);
  const hostfix::Snapshot before = hostfix::snapshotOf({"C:\\Game"});

  // Cancel ends the wizard with no notice, and a.dat and b.dat, written before the prompt, are
  // undone, so the snapshot matches the one before the run.
  runWizard(Ending::EndsWizard, [] { answerPrompt(plat::kIdCancel); });

  expectEnded();
  ASSERT_EQ(hostsim::messageBoxes().size(), 1u);
  expectPrompt(hostsim::messageBoxes()[0], 1);
  // No shell copy starts, since disc 1 was never found.
  EXPECT_TRUE(hostsim::shellCopies().empty());
  EXPECT_EQ(hostfix::differences(before, hostfix::snapshotOf({"C:\\Game"})), std::vector<std::string>{});
}

// What the shell copies write straight into the install folder is part of
// the run's transaction: replaced files (a read-only one too) come back,
// created files and folders go, the install folder gets its attributes back.
TEST_F(DiscCopyTest, AFailedOrCancelledCopyUndoesEverythingTheRunWrote) {
  struct Close {
    const char* what;
    std::function<void()> arrange;
    std::vector<std::string> notices;
    size_t copies;  // copies started
  };
  // Three ways a run ends after copies have begun: `notices` holds the messages expected and
  // `copies` how many copy lines show.
  const Close endings[] = {
      {"the last copy fails",
       [] {
         // The first three copies succeed and the fourth, extra.dat, fails.
         for (int i = 0; i < 3; ++i) hostsim::setNextShellCopy(hostsim::CopyOutcome::Copy);
         hostsim::setNextShellCopy(hostsim::CopyOutcome::Fail);
       },
       {copyFailedText("extra.dat")},
       4},
      {"the last copy is cancelled",
       [] {
         for (int i = 0; i < 3; ++i) hostsim::setNextShellCopy(hostsim::CopyOutcome::Copy);
         // The fourth copy is cancelled instead, which ends the run with no notice.
         hostsim::setNextShellCopy(hostsim::CopyOutcome::Cancel);
       },
       {},
       4},
      {"the folder copy fails halfway", [] { hostsim::injectFault(hostsim::Fault::Create, "zz.mpg"); },
       {copyFailedText("movie")},
       2},
  };
  for (const Close& ending : endings) {
    SCOPED_TRACE(ending.what);
    restart();
    // zz.mpg is the file the third ending's fault hits, so the movie folder copy fails with part
    // of it possibly already written.
    writeHostFile(disc1, "movie/new/clip.mpg", "clip");
    writeHostFile(disc1, "movie/zz.mpg", "after the clip");
    writeHostFile(disc1, "bonus/art/x.dat", "art");
    writeHostFile(disc1, "extra.dat", "extra");
    hostsim::mapDrive('D', hostsim::kDriveCdrom);
    hostsim::insertDisc('D', disc1);
    usePackage({PackageInput{"a.dat", {'a'}, kPackageTime, false}});
    // A file over a read-only one, a folder merging into an existing movie folder, a nested file
    // and a last file.
    writeManifest({"UpdateFile00=a.dat", "CopyFile00=1:movie.dat", "CopyFile01=1:movie", "CopyFile02=1:bonus\\art\\x.dat",
                   "CopyFile03=1:extra.dat"});
    hostfix::writeFile("C:\\Game\\a.dat", "old a", kOldTime);
    hostfix::writeFile("C:\\Game\\movie.dat", "old movie", kOldTime);
    hostfix::setReadOnly("C:\\Game\\movie.dat");
    hostfix::writeFile("C:\\Game\\movie\\op.mpg", "old opening", kOldTime);
    // A file of the player's own in movie: the folder copy does not touch it and the undo must
    // keep it.
    hostfix::writeFile("C:\\Game\\movie\\mine.txt", "the player's", kOldTime);
    // The install folder itself is read-only, and the undo must leave it read-only again.
    hostfix::setReadOnly("C:\\Game");
    const hostfix::Snapshot before = hostfix::snapshotOf({"C:\\Game"});
    ending.arrange();

    // The second argument is the number of notices the wizard is expected to show.
    runWizard(Ending::EndsWizard, static_cast<int>(ending.notices.size()));

    std::vector<std::string> status = {kRunning, "movie.dat をコピーしています", "movie をコピーしています",
                                       "bonus\\art\\x.dat をコピーしています", "extra.dat をコピーしています"};
    // The running line plus one line per copy started: 4 copies keep all five lines, 2 keep the
    // running line, movie.dat and movie.
    status.resize(ending.copies + 1);
    expectEnded(status);
    EXPECT_EQ(noticeTexts(), ending.notices);
    EXPECT_EQ(hostfix::differences(before, hostfix::snapshotOf({"C:\\Game"})), std::vector<std::string>{});
    EXPECT_TRUE(hostfix::isReadOnly("C:\\Game"));
    // The read-only mark is taken off again before the next round.
    hostfix::setReadOnly("C:\\Game", false);
  }
}

TEST_F(DiscCopyTest, ACompletedRunKeepsTheCopiesAndLeavesNoBackup) {
  writeHostFile(disc1, "movie/new/clip.mpg", "clip");
  hostsim::mapDrive('D', hostsim::kDriveCdrom);
  hostsim::insertDisc('D', disc1);
  writeManifest({"CopyFile00=1:movie.dat", "CopyFile01=1:movie"});
  hostfix::writeFile("C:\\Game\\movie.dat", "old movie", kOldTime);
  hostfix::setReadOnly("C:\\Game\\movie.dat");
  hostfix::writeFile("C:\\Game\\movie\\op.mpg", "old opening", kOldTime);

  runWizard(Ending::StaysOpen);

  expectCompleted({kRunning, "movie.dat をコピーしています", "movie をコピーしています", kCompleted});
  const hostfix::Snapshot after = hostfix::snapshotOf({"C:\\Game"});
  // A completed run leaves no backup or temporary file of the copies behind.
  EXPECT_EQ(hostfix::leftovers(after), std::vector<std::string>{});
  EXPECT_EQ(hostfix::readFile("C:\\Game\\movie.dat"), "movie of disc 1");
  EXPECT_EQ(hostfix::readFile("C:\\Game\\movie\\op.mpg"), "opening of disc 1");
  // The folder copy added a new subfolder inside the existing movie folder.
  EXPECT_EQ(hostfix::readFile("C:\\Game\\movie\\new\\clip.mpg"), "clip");
}

TEST_F(DiscCopyTest, AnEmptyCheckFileTakesTheFirstOpticalDriveHoldingADisc) {
  // With disc 3's check file name cleared, the first optical drive holding a disc serves it: D: is
  // passed over and E: is used.
  state.diskCheckFiles[3][0] = '\0';
  hostsim::mapDrive('D', hostsim::kDriveCdrom);
  hostsim::insertDisc('D', "");
  hostsim::mapDrive('E', hostsim::kDriveCdrom);
  hostsim::insertDisc('E', disc2);
  writeManifest({"CopyFile00=3:movie.dat"});

  runWizard(Ending::StaysOpen);

  expectCompleted({kRunning, "movie.dat をコピーしています", kCompleted});
  EXPECT_EQ(copySources(), std::vector<std::string>{"E:\\movie.dat"});
}

TEST_F(DiscCopyTest, AMissingSourceIsCopiedAsAFolderAndFails) {
  hostsim::mapDrive('D', hostsim::kDriveCdrom);
  hostsim::insertDisc('D', disc1);
  writeManifest({"CopyFile00=1:nothing.dat", "CopyFile01=1:movie.dat"});

  // The missing name goes to the shell as a folder copy into the install folder and fails, so the
  // run ends with one notice before the second entry.
  runWizard(Ending::EndsWizard, 1);

  expectEnded({kRunning, "nothing.dat をコピーしています"});
  EXPECT_EQ(noticeTexts(), std::vector<std::string>{copyFailedText("nothing.dat")});
  expectOnlyUpdaterNotices();
  ASSERT_EQ(hostsim::shellCopies().size(), 1u);
  EXPECT_EQ(hostsim::shellCopies()[0].to, "C:\\Game");
  EXPECT_EQ(hostsim::shellCopies()[0].flags, kFolderFlags);
  // The second entry never ran.
  EXPECT_FALSE(hostfix::fileExists("C:\\Game\\movie.dat"));
}

TEST_F(DiscCopyTest, ACancelledCopyEndsSilentlyAndAFailedOneWithTheNotice) {
  struct OutcomeCase {
    hostsim::CopyOutcome outcome;
    std::vector<std::string> notices;
  };
  const OutcomeCase cases[] = {
      {hostsim::CopyOutcome::Cancel, {}},
      {hostsim::CopyOutcome::Fail, {copyFailedText("movie.dat")}},
  };
  for (const OutcomeCase& c : cases) {
    restart();
    hostsim::mapDrive('D', hostsim::kDriveCdrom);
    hostsim::insertDisc('D', disc1);
    writeManifest({"CopyFile00=1:movie.dat", "CopyFile01=1:movie\\op.mpg"});
    // Only the first copy's outcome is set; the run ends there, so the second entry never starts.
    hostsim::setNextShellCopy(c.outcome);

    runWizard(Ending::EndsWizard, static_cast<int>(c.notices.size()));

    expectEnded({kRunning, "movie.dat をコピーしています"});
    EXPECT_EQ(noticeTexts(), c.notices);
    EXPECT_EQ(hostsim::shellCopies().size(), 1u);
    EXPECT_FALSE(hostfix::fileExists("C:\\Game\\movie.dat"));
  }
}

TEST_F(DiscCopyTest, AnEntryWithoutADiscUsesTheDriveOfThePreviousDisc) {
  hostsim::mapDrive('D', hostsim::kDriveCdrom);
  hostsim::mapDrive('E', hostsim::kDriveCdrom);
  hostsim::insertDisc('D', disc1);
  hostsim::insertDisc('E', disc2);
  // The second entry has no disc number and is served from E:, where disc 2 was found, not from
  // D:.
  writeManifest({"CopyFile00=2:movie.dat", "CopyFile01=movie\\op.mpg"});

  runWizard(Ending::StaysOpen);

  expectCompleted({kRunning, "movie.dat をコピーしています", "movie\\op.mpg をコピーしています", kCompleted});
  EXPECT_EQ(copySources(), (std::vector<std::string>{"E:\\movie.dat", "E:\\movie\\op.mpg"}));
  EXPECT_EQ(hostfix::readFile("C:\\Game\\movie\\op.mpg"), "opening of disc 2");
}

TEST_F(DiscCopyTest, AnEntryWithoutADiscBeforeAnyDiscIsFoundIsServedFromDiscOne) {
  hostsim::mapDrive('D', hostsim::kDriveCdrom);
  hostsim::mapDrive('E', hostsim::kDriveCdrom);
  hostsim::insertDisc('D', disc2);
  hostsim::insertDisc('E', "");
  // No disc has been found yet, so the entry asks for disc 1; disc 2 in D: does not serve it.
  writeManifest({"CopyFile00=movie.dat"});

  runWizard(Ending::StaysOpen,
            [&] { answerPrompt(plat::kIdOk, [&] { hostsim::insertDisc('E', disc1); }); });

  expectCompleted({kRunning, "movie.dat をコピーしています", kCompleted});
  ASSERT_EQ(hostsim::messageBoxes().size(), 1u);
  expectPrompt(hostsim::messageBoxes()[0], 1);
  EXPECT_EQ(copySources(), std::vector<std::string>{"E:\\movie.dat"});
}

TEST_F(DiscCopyTest, ADiscNumberOutsideZeroToNineFailsTheCopy) {
  // A letter, a drive with a path, and a half-width katakana, none a digit.
  for (const char* line : {"CopyFile00=A:movie.dat", "CopyFile00=D:\\movie.dat", "CopyFile00=ｱ:movie.dat"}) {
    SCOPED_TRACE(line);
    restart();
    hostsim::mapDrive('D', hostsim::kDriveCdrom);
    hostsim::insertDisc('D', disc1);
    writeManifest({line, "CopyFile01=1:movie.dat"});

    runWizard(Ending::EndsWizard, 1);

    expectEnded();
    // Both entries are counted, the first fails on its name before any shell copy, and the run
    // ends before the second.
    ASSERT_EQ(state.copyCount, 2);
    EXPECT_EQ(noticeTexts(), std::vector<std::string>{copyFailedText(state.copyEntries[0].name)});
    EXPECT_TRUE(hostsim::shellCopies().empty());
  }
}

TEST_F(DiscCopyTest, NamesThatLeaveTheInstallFolderAndOverLongPathsFailTheCopy) {
  const std::string longName(252, 'n');     // "C:\Game\" + 252 bytes = 260 bytes
  const std::string longSource(257, 's');   // "D:\" + 257 bytes = 260 bytes
  // Two names that climb out with .., a target one byte past 259 and a source one byte past 259;
  // each fails before the shell is called.
  for (const std::string& name :
       {std::string("..\\movie.dat"), std::string("movie\\..\\..\\x.dat"), longName, longSource}) {
    SCOPED_TRACE(name);
    restart();
    // The long file exists on the disc, so its failure comes from the length alone.
    writeHostFile(disc1, longName, "long");
    hostsim::mapDrive('D', hostsim::kDriveCdrom);
    hostsim::insertDisc('D', disc1);
    writeManifest({"CopyFile00=1:" + name});

    runWizard(Ending::EndsWizard, 1);

    expectEnded();
    EXPECT_EQ(noticeTexts(), std::vector<std::string>{copyFailedText(name)});
    EXPECT_TRUE(hostsim::shellCopies().empty());
  }
}

// A line without a name names the disc's root: its copy fails instead of
// pouring the whole disc into the install folder.
TEST_F(DiscCopyTest, ANameThatNamesNothingBelowTheDiscRootFailsTheCopy) {
  // Four spellings whose name is empty or comes down to the disc root.
  for (const char* line : {"CopyFile00=1:", "CopyFile00=1,", "CopyFile00=1,1:.\\", "CopyFile00=1:\\"}) {
    SCOPED_TRACE(line);
    restart();
    hostsim::mapDrive('D', hostsim::kDriveCdrom);
    hostsim::insertDisc('D', disc1);
    writeManifest({line, "CopyFile01=1:movie.dat"});

    runWizard(Ending::EndsWizard, 1);

    expectEnded();
    ASSERT_EQ(state.copyCount, 2);
    EXPECT_EQ(noticeTexts(), std::vector<std::string>{copyFailedText(state.copyEntries[0].name)});
    EXPECT_TRUE(hostsim::shellCopies().empty());
    // Nothing from the disc root, not even its check file, reached the install folder.
    EXPECT_FALSE(hostfix::fileExists("C:\\Game\\DISC1.ID"));
    EXPECT_FALSE(hostfix::fileExists("C:\\Game\\movie.dat"));
  }
}

TEST_F(DiscCopyTest, APathOfExactly259BytesIsCopied) {
  const std::string name(251, 'n');  // "C:\Game\" + 251 bytes = 259 bytes
  writeHostFile(disc1, name, "long");
  hostsim::mapDrive('D', hostsim::kDriveCdrom);
  hostsim::insertDisc('D', disc1);
  writeManifest({"CopyFile00=1:" + name});

  runWizard(Ending::StaysOpen);

  expectCompleted({kRunning, name + " をコピーしています", kCompleted});
  ASSERT_EQ(hostsim::shellCopies().size(), 1u);
  // 259 bytes is the longest target accepted; the test above fails one of 260.
  EXPECT_EQ(hostsim::shellCopies()[0].to.size(), 259u);
}

// findDiscDrive on its own: the drive text, and nothing for a disc no drive
// holds or a number outside the table.
TEST_F(DiscCopyTest, FindDiscDriveAnswersTheDriveText) {
  hostsim::mapDrive('K', hostsim::kDriveCdrom);
  hostsim::insertDisc('K', disc2);
  // drive keeps "?" when the search fails, so a failed search leaves the output untouched.
  char drive[3] = "?";
  // Disc 1 is in no drive.
  EXPECT_EQ(findDiscDrive(state, 1, drive), 0);
  EXPECT_STREQ(drive, "?");
  // 10 and -1 lie outside the table of check files.
  EXPECT_EQ(findDiscDrive(state, 10, drive), 0);
  EXPECT_EQ(findDiscDrive(state, -1, drive), 0);
  EXPECT_EQ(findDiscDrive(state, 2, drive), 1);
  EXPECT_STREQ(drive, "K:");
  EXPECT_EQ(findDiscDrive(state, 0, drive), 1);
}

}  // namespace
