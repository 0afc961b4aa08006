// Whole runs: every way out of the launch checks, with each notice, its
// caption and owner, in order, and the exit code.
#include "core/notices.h"
#include "core/text.h"
#include "platform/platform.h"
#include "run_fixture.h"
#include "support/package_fixture.h"
#include "transaction/journal.h"

namespace {

using Boxes = std::vector<Box>;
using LaunchRun = RunTest;

const std::string kNotInstalled = "「Game」がインストールされていません";  // the manifest's title
const std::string kNoSetupIni = "インストール先に \"SETUP.INI\" ファイルが見つかりません";

std::string runningQuestion(const std::string& title) {
  return "「" + title +
         "」が実行中です。アップデートを続行する場合はゲームを終了してから [OK] を、"
         "アップデートを中止する場合は [キャンセル] を押して下さい";
}

Box question(const std::string& title, const std::string& caption) {
  return Box{runningQuestion(title), caption, plat::kMbOkCancel, nullptr};
}

// ---- required keys ---------------------------------------------------------

struct RequiredKeysCase {
  std::vector<std::string> missing;  // removed from the manifest
  std::vector<std::string> empty;    // present with nothing after '='
  std::string reported;
};

void PrintTo(const RequiredKeysCase& c, std::ostream* out) {
  *out << "missing " << testing::PrintToString(c.missing) << ", empty " << testing::PrintToString(c.empty);
}

class RequiredKeys : public RunTest, public testing::WithParamInterface<RequiredKeysCase> {};

TEST_P(RequiredKeys, OnlyTheFirstMissingKeyIsReported) {
  for (const std::string& key : GetParam().missing) removeKey(manifestSetup, key);
  for (const std::string& key : GetParam().empty) setKey(manifestSetup, key, "");
  acknowledge();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(boxes(), (Boxes{notice("SETUP : " + GetParam().reported + " キーが存在しません", "INSTCMMN")}));
  EXPECT_EQ(hostsim::lastDialog(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    LaunchRun, RequiredKeys,
    testing::Values(RequiredKeysCase{{"CompanyName"}, {}, "CompanyName"},
                    RequiredKeysCase{{"GameTitle"}, {}, "GameTitle"}, RequiredKeysCase{{"GameClass"}, {}, "GameClass"},
                    RequiredKeysCase{{"GameDir"}, {}, "GameDir"},
                    RequiredKeysCase{{"CompanyName", "GameTitle", "GameClass", "GameDir"}, {}, "CompanyName"},
                    RequiredKeysCase{{"GameDir"}, {"GameClass"}, "GameClass"},
                    RequiredKeysCase{{}, {"GameTitle"}, "GameTitle"}));

// ---- agreement and intro texts ---------------------------------------------------

TEST_F(LaunchRun, AMissingAgreementEntryGivesTwoBoxesAndStops) {
  setKey(manifestSetup, "AgreementText", "LICENSE.TXT");
  setKey(manifestSetup, "AgreementTitle", "ALSO_MISSING.TXT");  // never read
  acknowledge(2);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(boxes(), (Boxes{notice("Can't Find File in Resource !!", "UPDATE"),
                            notice("'LICENSE.TXT' not found at UPDATE.FA3", "UPDATE")}));
  EXPECT_EQ(hostsim::lastDialog(), nullptr);
}

TEST_F(LaunchRun, AMissingIntroEntryGivesTwoBoxesAndStops) {
  setKey(manifestSetup, "AgreementTitle", "はじめに.TXT");
  acknowledge(2);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(boxes(), (Boxes{notice("Can't Find File in Resource !!", "UPDATE"),
                            notice("'はじめに.TXT' not found at UPDATE.FA3", "UPDATE")}));
}

TEST_F(LaunchRun, AnEmptyAgreementEntryStillNeedsAgreement) {
  entries.push_back({"AGREE.TXT", {}, fileTimeOf(2005, 6, 1), false});
  setKey(manifestSetup, "AgreementText", "AGREE.TXT");
  hostsim::runStep([] {
    EXPECT_EQ(hostsim::lastDialog()->templateId, 101);
    EXPECT_EQ(hostsim::control(1000)->text, "");
    EXPECT_TRUE(hostsim::control(1000)->visible);
    EXPECT_FALSE(hostsim::control(1)->enabled);
    EXPECT_TRUE(hostsim::control(1003)->checked);
  });
  hostsim::pressButton(1002);
  hostsim::runStep([] { EXPECT_TRUE(hostsim::control(1)->enabled); });
  hostsim::pressButton(2);
  acknowledge();  // the interrupted notice
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(state->agreementText[0], '\0');
  EXPECT_EQ(state->agreementText[1], '\0');
}

TEST_F(LaunchRun, AnIntroWithoutAgreementOpensThePlainWizardWithTheIntroAsStatus) {
  entries.push_back({"INTRO.TXT", bytesOf("ようこそ。100%% 新しい %s 版\r\n二行目"), fileTimeOf(2005, 6, 1), true});
  setKey(manifestSetup, "AgreementTitle", "intro.txt");  // entry names ignore case
  hostsim::pressButton(2);
  acknowledge();  // the interrupted notice
  EXPECT_EQ(run(), 0);
  ASSERT_NE(hostsim::lastDialog(), nullptr);
  EXPECT_EQ(hostsim::lastDialog()->templateId, 100);
  EXPECT_EQ(statusHistory().front(), "ようこそ。100% 新しい %s 版\r\n二行目");
  EXPECT_EQ(boxes(), (Boxes{notice(kInterrupted, defaultCaption())}));
}

TEST_F(LaunchRun, TheAgreementTextIsShownAsItIsInThePackage) {
  const std::string agreement = "利用規約\r\n表示と%sはそのまま";
  entries.push_back({"AGREE.TXT", bytesOf(agreement), fileTimeOf(2005, 6, 1), true});
  setKey(manifestSetup, "AgreementText", "AGREE.TXT");
  hostsim::runStep([&] { EXPECT_EQ(hostsim::control(1000)->text, agreement); });
  hostsim::pressButton(2);
  acknowledge();  // the interrupted notice
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(hostsim::lastDialog()->templateId, 101);
  EXPECT_EQ(statusHistory().front(), "「ゲーム」のアップデートを開始します");
}

// ---- installation record ------------------------------------------------------------

TEST_F(LaunchRun, WithoutAnInstallationRecordTheManifestTitleIsNamed) {
  setKey(manifestSetup, "CompanyName", "Nobody");
  setKey(manifestSetup, "UpdateMessage", "お知らせ");  // comes only after the record is found
  acknowledge();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(boxes(), (Boxes{notice(kNotInstalled, "UPDATE")}));
}

TEST_F(LaunchRun, ARecordWithoutInstModeIsNoInstallation) {
  setKey(manifestSetup, "GameDir", "Partial");
  hostsim::putRegistryString("Software\\Maker\\Partial", "InstPath", kInstallFolder);
  acknowledge();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(boxes(), (Boxes{notice(kNotInstalled, "UPDATE")}));
}

// ---- update notice ------------------------------------------------------------------

TEST_F(LaunchRun, TheUpdateNoticeConvertsLineBreaksAndIsAlwaysCaptionedUpdate) {
  setKey(manifestSetup, "UpdateMessage", "新しい版です\\n表nは改行しない\\\\nおわり\\N");
  setKey(manifestSetup, "UpdaterTitle", "特製アップデータ");
  hostsim::answerMessageBox(plat::kIdOk);
  hostsim::pressButton(2);
  acknowledge();  // the interrupted notice
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(boxes(), (Boxes{notice("新しい版です\r表nは改行しない\\\rおわり\\N", "UPDATE"),
                            notice(kInterrupted, "特製アップデータ")}));
  EXPECT_EQ(hostsim::lastDialog()->title, "特製アップデータ");
}

// ---- installed SETUP.INI ------------------------------------------------------------

TEST_F(LaunchRun, AMissingSetupIniIsReportedAfterTheUpdateNotice) {
  installSetupIni = false;
  setKey(manifestSetup, "UpdateMessage", "お知らせ");
  hostsim::answerMessageBox(plat::kIdOk);
  acknowledge();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(boxes(), (Boxes{notice("お知らせ", "UPDATE"), notice(kNoSetupIni, "UPDATE")}));
}

TEST_F(LaunchRun, AFolderNamedSetupIniPassesThePresenceCheck) {
  installSetupIni = false;
  hostfix::makeFolder("C:\\Game\\SETUP.INI");
  EXPECT_EQ(run(), 0);
  // The folder reads as a SETUP.INI without keys: refused without a word.
  EXPECT_EQ(boxes(), Boxes{});
  EXPECT_EQ(hostsim::lastDialog(), nullptr);
}

TEST_F(LaunchRun, AnInvalidSetupIniEndsWithItsOwnNoticeOrNone) {
  setKey(setupIni, "InstallSelects", "5");
  acknowledge();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(boxes(), (Boxes{notice("SETUP.INI : InstallSelect オーバー", "INSTCMMN")}));

  SetUp();
  removeKey(setupIni, "GameExe");  // missing keys are quiet by now
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(boxes(), Boxes{});
  EXPECT_EQ(hostsim::lastDialog(), nullptr);
}

// ---- caption -----------------------------------------------------------------------------

TEST_F(LaunchRun, TheCaptionIsBuiltFromTheInstalledTitleAndVersion) {
  const struct {
    const char* version;  // null: key absent
    const char* title;
    std::string caption;
  } cases[] = {
      {"1.10", nullptr, std::string(kInstalledTitle) + " アップデータ 1.10"},
      {nullptr, nullptr, std::string(kInstalledTitle) + " アップデータ "},
      {"1.10", "100%アップデート", "100%アップデート"},
  };
  for (const auto& c : cases) {
    SetUp();
    removeKey(manifestSetup, "UpdaterVersion");
    if (c.version != nullptr) setKey(manifestSetup, "UpdaterVersion", c.version);
    if (c.title != nullptr) setKey(manifestSetup, "UpdaterTitle", c.title);
    hostsim::pressButton(2);
    acknowledge();  // the interrupted notice
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(hostsim::lastDialog()->title, c.caption);
    EXPECT_EQ(boxes(), (Boxes{notice(kInterrupted, c.caption)}));
  }
}

// ---- other copies and the running game ---------------------------------------------------

TEST_F(LaunchRun, ASecondCopyBringsTheFirstToTheFrontAndLeavesSilently) {
  setKey(manifestSetup, "UpdateMessage", "お知らせ");
  hostsim::addWindow(plat::kDialogClass, "別のウィンドウ");
  hostsim::addWindow("Other", defaultCaption());
  const plat::Window first = hostsim::addWindow(plat::kDialogClass, defaultCaption());
  hostsim::addWindow(kInstalledClass, kInstalledTitle);  // the running game is not asked about
  hostsim::answerMessageBox(plat::kIdOk);                // its own update notice comes first
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(boxes(), (Boxes{notice("お知らせ", "UPDATE")}));
  EXPECT_EQ(hostsim::broughtToFront(), std::vector<plat::Window>{first});
  EXPECT_EQ(hostsim::lastDialog(), nullptr);
}

TEST_F(LaunchRun, TheRunningGameIsAskedAboutUntilItsWindowIsGone) {
  const plat::Window game = hostsim::addWindow(kInstalledClass, kInstalledTitle);
  hostsim::addWindow("ManifestClass", kInstalledTitle);  // the manifest's class no longer counts
  hostsim::answerMessageBox(plat::kIdOk);                // the game still runs: asked again
  hostsim::answerMessageBox(plat::kIdOk, [game] { hostsim::removeWindow(game); });
  hostsim::pressButton(2);
  acknowledge();  // the interrupted notice
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(boxes(), (Boxes{question(kInstalledTitle, defaultCaption()), question(kInstalledTitle, defaultCaption()),
                            notice(kInterrupted, defaultCaption())}));
  EXPECT_TRUE(hostsim::broughtToFront().empty());
  ASSERT_NE(hostsim::lastDialog(), nullptr);
}

TEST_F(LaunchRun, CancellingTheRunningGameQuestionBringsTheGameToTheFront) {
  const plat::Window game = hostsim::addWindow(kInstalledClass, kInstalledTitle);
  hostsim::answerMessageBox(plat::kIdCancel);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(boxes(), (Boxes{question(kInstalledTitle, defaultCaption())}));
  EXPECT_EQ(hostsim::broughtToFront(), std::vector<plat::Window>{game});
  EXPECT_EQ(hostsim::lastDialog(), nullptr);
}

TEST_F(LaunchRun, TheSecondTitleIsAskedForUnderItsOwnNameAndTheFirstIsNotSearchedAgain) {
  setKey(manifestSetup, "GameTitleA", "ゲーム体験版");
  const plat::Window trial = hostsim::addWindow(kInstalledClass, "ゲーム体験版");
  hostsim::answerMessageBox(plat::kIdOk, [trial] {
    hostsim::removeWindow(trial);
    hostsim::addWindow(kInstalledClass, kInstalledTitle);  // started too late to be asked about
  });
  hostsim::pressButton(2);
  acknowledge();  // the interrupted notice
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(boxes(), (Boxes{question("ゲーム体験版", defaultCaption()), notice(kInterrupted, defaultCaption())}));
}

// ---- what a killed run left -------------------------------------------------------

// A journal of an interrupted run that would put GAME.DAT back from its
// backup. The next start acts on it only once no other copy and no game
// runs, and before the wizard opens.
class JournalRun : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    hostfix::writeFile("C:\\Game\\GAME.DAT", "half-updated game data");
    hostfix::writeFile("C:\\Game\\~UPB1092.0.BAK", "old game data");
    JournalStep step;
    step.kind = StepKind::Replaced;
    copyText(step.path, "C:\\Game\\GAME.DAT");
    copyText(step.backup, "C:\\Game\\~UPB1092.0.BAK");
    hostfix::writeFile("C:\\Game\\~UPDATE.JNL", journalHeader() + journalLine(step));
  }
  static bool rolledBack() {
    return hostfix::readFile("C:\\Game\\GAME.DAT") == "old game data" && !hostfix::fileExists("C:\\Game\\~UPDATE.JNL") &&
           !hostfix::fileExists("C:\\Game\\~UPB1092.0.BAK");
  }
};

TEST_F(JournalRun, IsRolledBackSilentlyBeforeTheWizardOpens) {
  bool restoredAtWizard = false;
  hostsim::runStep([&] { restoredAtWizard = rolledBack(); });
  hostsim::pressButton(2);
  acknowledge();  // the interrupted notice
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(restoredAtWizard);
  EXPECT_EQ(boxes(), (Boxes{notice(kInterrupted, defaultCaption())}));
}

TEST_F(JournalRun, IsLeftAloneWhileAnotherCopyOrTheGameRuns) {
  hostsim::addWindow(plat::kDialogClass, defaultCaption());
  EXPECT_EQ(run(), 0);
  EXPECT_FALSE(rolledBack());
  EXPECT_EQ(hostfix::readFile("C:\\Game\\GAME.DAT"), "half-updated game data");

  SetUp();
  hostsim::addWindow(kInstalledClass, kInstalledTitle);
  hostsim::answerMessageBox(plat::kIdCancel);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(hostfix::readFile("C:\\Game\\GAME.DAT"), "half-updated game data");
  EXPECT_TRUE(hostfix::fileExists("C:\\Game\\~UPDATE.JNL"));
}

TEST_F(JournalRun, ThatCannotBeActedOnKeepsTheUpdateFromStarting) {
  // A journal that names a file outside the installation.
  JournalStep step;
  step.kind = StepKind::Created;
  copyText(step.path, "C:\\Windows\\SYSTEM.DLL");
  hostfix::writeFile("C:\\Windows\\SYSTEM.DLL", "the system's");
  const std::string hostile = journalHeader() + journalLine(step);
  hostfix::writeFile("C:\\Game\\~UPDATE.JNL", hostile);
  hostsim::pressButton(1);
  hostsim::pressButton(1);
  acknowledge(2);  // the write failure, the interrupted notice
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(boxes(), (Boxes{notice("ファイルの書き込みに失敗しました", defaultCaption(), wizardWindow()),
                            notice(kInterrupted, defaultCaption())}));
  EXPECT_EQ(hostfix::readFile("C:\\Windows\\SYSTEM.DLL"), "the system's");
  EXPECT_EQ(hostfix::readFile("C:\\Game\\~UPDATE.JNL"), hostile);
  EXPECT_EQ(hostfix::readFile("C:\\Game\\GAME.DAT"), "half-updated game data");
}

}  // namespace
