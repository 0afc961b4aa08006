// Whole runs through the wizard: its pages, buttons, status line, busy
// counter and every way it ends.
#include <functional>

#include "core/notices.h"
#include "platform/platform.h"
#include "run_fixture.h"
#include "support/package_fixture.h"

namespace {

using Boxes = std::vector<Box>;
using Texts = std::vector<std::string>;
using WizardRun = RunTest;
// Ways of doing one thing, each with its name.
using Ways = std::vector<std::pair<const char*, std::function<void()>>>;

const std::string kStartLine = "「ゲーム」のアップデートを開始します";
const std::string kConfirm = "アップデートを実行します";
const std::string kRunning = "アップデートを実行しています";
const std::string kDone = "アップデートは完了しました";

struct Buttons {
  bool next;
  bool cancel;
  bool back;
};

void expectButtons(const Buttons& expected) {
  EXPECT_EQ(hostsim::control(1)->enabled, expected.next) << "Next";
  EXPECT_EQ(hostsim::control(2)->enabled, expected.cancel) << "Cancel";
  EXPECT_EQ(hostsim::control(4)->enabled, expected.back) << "Back";
}

TEST_F(WizardRun, ThePlainWizardRunsThroughItsThreePages) {
  hostsim::runStep([] {
    EXPECT_EQ(hostsim::lastDialog()->templateId, 100);
    expectButtons({true, true, false});
    EXPECT_EQ(statusHistory(), Texts{kStartLine});
  });
  hostsim::pressButton(1);
  hostsim::runStep([] { expectButtons({true, true, false}); });
  hostsim::pressButton(1);
  hostsim::runStep([] {
    expectButtons({true, false, false});
    EXPECT_EQ(hostsim::control(1)->text, "完了");
    EXPECT_TRUE(hostsim::control(1)->focused);
    EXPECT_FALSE(hostsim::lastDialog()->ended);
  });
  hostsim::pressButton(1);
  EXPECT_EQ(run(), 1);
  // Every press empties the status line before its action writes.
  EXPECT_EQ(statusHistory(), (Texts{kStartLine, "", kConfirm, "", kRunning, kDone, ""}));
  EXPECT_EQ(hostsim::lastDialog()->result, 0);
  EXPECT_EQ(hostsim::lastDialog()->title, defaultCaption());
  EXPECT_EQ(boxes(), Boxes{});
  EXPECT_EQ(hostfix::readFile("C:\\Game\\GAME.DAT"), "new game data");
}

TEST_F(WizardRun, TheAgreementRadiosGateNextUntilTheConfirmationPage) {
  entries.push_back({"AGREE.TXT", bytesOf("規約"), fileTimeOf(2005, 6, 1), true});
  setKey(manifestSetup, "AgreementText", "AGREE.TXT");
  auto expectRadios = [](bool agree) {
    EXPECT_EQ(hostsim::control(1002)->checked, agree);
    EXPECT_EQ(hostsim::control(1003)->checked, !agree);
    EXPECT_EQ(hostsim::control(1)->enabled, agree);
  };
  hostsim::runStep([&] {
    EXPECT_EQ(hostsim::lastDialog()->templateId, 101);
    expectButtons({false, true, false});
    for (int id : {1000, 1002, 1003}) EXPECT_TRUE(hostsim::control(id)->visible && hostsim::control(id)->enabled) << id;
    expectRadios(false);
  });
  hostsim::pressButton(1002);
  hostsim::runStep([&] { expectRadios(true); });
  hostsim::pressButton(1003);
  hostsim::runStep([&] { expectRadios(false); });
  hostsim::pressButton(1002);
  hostsim::pressButton(1);
  hostsim::runStep([] {
    for (int id : {1000, 1002, 1003}) EXPECT_FALSE(hostsim::control(id)->visible) << id;
    expectButtons({true, true, false});
  });
  hostsim::pressButton(1);
  hostsim::pressButton(1);
  EXPECT_EQ(run(), 1);
  // The radios change nothing in the status line.
  EXPECT_EQ(statusHistory(), (Texts{kStartLine, "", kConfirm, "", kRunning, kDone, ""}));
}

TEST_F(WizardRun, CancelEndsTheWizardOnEveryIdlePage) {
  // Presses before Cancel: start page, confirmation page, disk-space refusal.
  const std::vector<std::vector<int>> presses = {{}, {1}, {1, 1}};
  const Ways ways = {
      {"中止", [] { hostsim::pressButton(2); }},
      {"Escape", [] { hostsim::pressKey(hostsim::Key::Escape); }},
      {"close box", [] { hostsim::clickCloseBox(); }},
      {"Alt+F4", [] { hostsim::pressKey(hostsim::Key::AltF4); }},
  };
  for (const auto& before : presses) {
    for (const auto& [name, cancel] : ways) {
      SCOPED_TRACE(::testing::Message() << before.size() << " presses, then " << name);
      SetUp();
      setKey(manifestUpdate, "RequiredDiskSpace", "5000");
      hostsim::setFreeSpace('C', 4999);
      for (int id : before) hostsim::pressButton(id);
      cancel();
      acknowledge();  // the interrupted notice
      EXPECT_EQ(run(), 0);
      EXPECT_EQ(hostsim::lastDialog()->result, -1);
      EXPECT_EQ(boxes(), (Boxes{notice(kInterrupted, defaultCaption())}));
      EXPECT_EQ(state->ownerWindow, nullptr);
      EXPECT_FALSE(hostfix::fileExists("C:\\Game\\GAME.DAT"));
    }
  }
}

TEST_F(WizardRun, CancelNextAndBackAreIgnoredWhileTheUpdateRuns) {
  // A copy entry whose disc is not inserted keeps the update run waiting in
  // the insert-disc prompt, inside the wizard's command handling.
  setKey(manifestUpdate, "CopyFile00", "1:MOVIE.DAT");
  setKey(setupIni, "DiskCheckFile1", "DISC1.CHK");
  const std::string disc = hostsim::mapDrive('Q', hostsim::kDriveCdrom);
  hostfix::writeFile("Q:\\DISC1.CHK", "disc 1");
  hostfix::writeFile("Q:\\MOVIE.DAT", "movie");
  hostsim::insertDisc('Q', "");

  hostsim::pressButton(1);
  hostsim::pressButton(1);
  hostsim::answerMessageBox(plat::kIdOk, [&] {
    const size_t shown = statusHistory().size();
    const size_t cursors = hostsim::cursorHistory().size();
    for (uintptr_t id : {2, 1, 4}) hostsim::sendCommandNow(id);
    EXPECT_FALSE(hostsim::lastDialog()->ended);
    EXPECT_EQ(statusHistory().size(), shown);  // nothing was cleared
    EXPECT_EQ(hostsim::sendToDialog(plat::kMsgSetCursor, 0, 0), 1);
    EXPECT_EQ(hostsim::cursorHistory().size(), cursors + 1);
    EXPECT_EQ(hostsim::cursorHistory().back(), plat::CursorShape::Wait);
    hostsim::insertDisc('Q', disc);
  });
  hostsim::runStep([] {
    // Idle again: the normal cursor applies.
    const size_t cursors = hostsim::cursorHistory().size();
    EXPECT_EQ(hostsim::sendToDialog(plat::kMsgSetCursor, 0, 0), 0);
    EXPECT_EQ(hostsim::cursorHistory().size(), cursors);
  });
  hostsim::pressButton(1);
  EXPECT_EQ(run(), 1);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].owner, wizardWindow());
  EXPECT_EQ(hostfix::readFile("C:\\Game\\MOVIE.DAT"), "movie");
  EXPECT_EQ(hostsim::lastDialog()->result, 0);
}

TEST_F(WizardRun, ClosingTheCompletedWizardIsFinish) {
  // Escape under Wine (the dialog manager sends command 2 although 中止 is
  // disabled), the close box and Alt+F4: every file is new by now.
  const Ways ways = {
      {"command 2", [] { hostsim::sendCommand(2); }},
      {"close box", [] { hostsim::clickCloseBox(); }},
      {"Alt+F4", [] { hostsim::pressKey(hostsim::Key::AltF4); }},
  };
  for (const auto& [name, close] : ways) {
    SCOPED_TRACE(name);
    SetUp();
    hostsim::pressButton(1);
    hostsim::pressButton(1);
    close();
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(hostsim::lastDialog()->result, 0);
    EXPECT_EQ(boxes(), Boxes{});
    EXPECT_EQ(statusHistory(), (Texts{kStartLine, "", kConfirm, "", kRunning, kDone}));
    EXPECT_EQ(hostfix::readFile("C:\\Game\\GAME.DAT"), "new game data");
  }
}

TEST_F(WizardRun, BackAfterTheDiskSpaceRefusalRunsTheWholeUpdateAgain) {
  setKey(manifestUpdate, "RequiredDiskSpace", "5000");
  hostsim::setFreeSpace('C', 4999);
  const std::string refusal = "ディスク容量が足りません。\rC: ドライブに 1 バイトの空き容量が必要です";
  hostsim::pressButton(1);
  hostsim::pressButton(1);
  hostsim::runStep([] {
    expectButtons({false, true, true});
    EXPECT_FALSE(hostfix::fileExists("C:\\Game\\GAME.DAT"));
    hostsim::setFreeSpace('C', 5000);
  });
  hostsim::pressButton(4);
  hostsim::runStep([] { expectButtons({true, true, false}); });
  hostsim::pressButton(1);
  hostsim::pressButton(1);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(statusHistory(), (Texts{kStartLine, "", kConfirm, "", refusal, "", kConfirm, "", kRunning, kDone, ""}));
  EXPECT_EQ(hostfix::readFile("C:\\Game\\GAME.DAT"), "new game data");
}

TEST_F(WizardRun, CommandsWithANotificationCodeAreIgnored) {
  hostsim::sendCommand((1u << 16) | 1);  // Next, with a notification code
  hostsim::sendCommand((5u << 16) | 2);  // Cancel, likewise
  hostsim::sendCommand((1u << 16) | 1002);
  hostsim::runStep([] {
    EXPECT_EQ(statusHistory(), Texts{kStartLine});
    EXPECT_FALSE(hostsim::lastDialog()->ended);
    expectButtons({true, true, false});
  });
  hostsim::pressButton(2);
  acknowledge();  // the interrupted notice
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(hostsim::lastDialog()->result, -1);
}

TEST_F(WizardRun, AFailedUpdateEndsTheWizardAfterItsNoticesOwnedByTheWizard) {
  entries.clear();  // GAME.DAT is not in the package
  hostsim::pressButton(1);
  hostsim::pressButton(1);
  acknowledge(3);
  EXPECT_EQ(run(), 0);
  const plat::Window wizard = wizardWindow();
  EXPECT_EQ(boxes(), (Boxes{notice("Can't Find File in Resource !!", defaultCaption(), wizard),
                            notice("ファイルの書き込みに失敗しました", defaultCaption(), wizard),
                            notice(kInterrupted, defaultCaption())}));
  EXPECT_EQ(hostsim::lastDialog()->result, -1);
}

TEST_F(WizardRun, PercentSignsInTheGameTitleAreShownAsTheyStand) {
  setKey(setupIni, "GameTitle", "50%OFF %s %%版");
  hostsim::pressButton(2);
  acknowledge();  // the interrupted notice
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(statusHistory().front(), "「50%OFF %s %版」のアップデートを開始します");
  EXPECT_EQ(hostsim::lastDialog()->title, "50%OFF %s %%版 アップデータ 1.10");
}

// ---- input under real hands ----------------------------------------------------------

TEST_F(WizardRun, ADoubleClickOnNextShowsEachPageBeforeItActs) {
  hostsim::doubleClickButton(1);  // start page: the second click must not run the update
  hostsim::runStep([] {
    EXPECT_EQ(statusHistory().back(), kConfirm);
    EXPECT_FALSE(hostfix::fileExists("C:\\Game\\GAME.DAT"));
  });
  hostsim::doubleClickButton(1);  // confirmation page: the second click must not close the wizard
  hostsim::runStep([] {
    EXPECT_EQ(statusHistory().back(), kDone);
    EXPECT_FALSE(hostsim::lastDialog()->ended);
  });
  hostsim::doubleClickButton(1);  // 完了: the first click closes
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(statusHistory(), (Texts{kStartLine, "", kConfirm, "", kRunning, kDone, ""}));
  EXPECT_EQ(boxes(), Boxes{});
}

TEST_F(WizardRun, InputMadeWhileTheUpdateRanDoesNotActOnTheCompletionPage) {
  // The update takes seconds; the player clicks and types meanwhile. The
  // input waits in the queue and arrives once the completion page is up,
  // at once or, on a loaded machine, a good while later.
  for (const bool handledLate : {false, true}) {
    SCOPED_TRACE(handledLate ? "handled late" : "handled at once");
    SetUp();
    hostsim::setWriteDuration(2000);
    hostsim::pressButton(1);
    hostsim::pressButton(1);
    if (handledLate) hostsim::runStep([] { hostsim::advanceClock(1000); });
    hostsim::pressButton(1, hostsim::rightAfter(150));
    hostsim::pressKey(hostsim::Key::Enter, hostsim::rightAfter(300));
    hostsim::sendCommand(2, hostsim::rightAfter(300));
    hostsim::clickCloseBox(hostsim::rightAfter(300));
    hostsim::runStep([] {
      EXPECT_FALSE(hostsim::lastDialog()->ended);
      EXPECT_EQ(statusHistory(), (Texts{kStartLine, "", kConfirm, "", kRunning, kDone}));
    });
    hostsim::pressButton(1);  // read, then pressed
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(boxes(), Boxes{});
  }
}

TEST_F(WizardRun, InputWithinTheDoubleClickTimeOfAPageChangeIsIgnored) {
  struct Case {
    uint32_t startTick;
    uint32_t doubleClickTime;
  };
  // The system's double-click time, and a clock that wraps meanwhile.
  for (const Case& c : {Case{hostsim::kStartTickCount, 500}, Case{0xFFFFFF00u, 900}}) {
    SCOPED_TRACE(::testing::Message() << c.startTick << ", " << c.doubleClickTime);
    SetUp();
    hostsim::setTickCount(c.startTick);
    hostsim::setDoubleClickTime(c.doubleClickTime);
    hostsim::pressButton(1, hostsim::When{c.doubleClickTime - 1});  // the start page came up at startTick
    hostsim::runStep([] { EXPECT_EQ(statusHistory(), Texts{kStartLine}); });
    hostsim::pressButton(1, hostsim::When{1});
    hostsim::runStep([] { EXPECT_EQ(statusHistory(), (Texts{kStartLine, "", kConfirm})); });
    hostsim::pressButton(2, hostsim::When{c.doubleClickTime - 1});
    hostsim::pressButton(2, hostsim::When{1});
    acknowledge();  // the interrupted notice
    EXPECT_EQ(run(), 0);
  }
}

TEST_F(WizardRun, ACommandWithoutATimeOfItsOwnActsOnceThePageHasBeenUp) {
  // Another program (an accessibility tool) sends Next straight to the
  // dialog: the input time is that of the dialog's last repaint.
  hostsim::pressButton(1);
  hostsim::sendCommandUntimed(1, hostsim::When{100});
  hostsim::runStep([] { EXPECT_EQ(statusHistory().back(), kConfirm); });
  hostsim::sendCommandUntimed(1);
  hostsim::runStep([] { EXPECT_EQ(statusHistory().back(), kDone); });
  hostsim::pressButton(1);
  EXPECT_EQ(run(), 1);
}

TEST_F(WizardRun, TheKeyboardReachesAnEnabledButtonAfterEveryStateChange) {
  setKey(manifestUpdate, "RequiredDiskSpace", "5000");
  hostsim::setFreeSpace('C', 4999);
  auto expectFocus = [](int id) {
    hostsim::runStep([id] {
      for (const auto& control : hostsim::lastDialog()->controls) EXPECT_EQ(control.focused, control.id == id) << control.id;
    });
  };
  using hostsim::Key;
  hostsim::pressButton(1);
  hostsim::pressButton(1);
  expectFocus(4);  // refused: Next is disabled, Back is the way on
  hostsim::pressButton(4);
  expectFocus(1);  // Back disables itself: the confirmation page's Next
  hostsim::pressKey(Key::Enter);
  expectFocus(4);
  hostsim::pressKey(Key::Enter);  // Back
  expectFocus(1);
  hostsim::pressKey(Key::Enter);  // refused again
  hostsim::pressKey(Key::Tab);
  expectFocus(2);
  hostsim::pressKey(Key::Escape);
  acknowledge();  // the interrupted notice
  EXPECT_EQ(run(), 0);
  const std::string refusal = "ディスク容量が足りません。\rC: ドライブに 1 バイトの空き容量が必要です";
  EXPECT_EQ(statusHistory(), (Texts{kStartLine, "", kConfirm, "", refusal, "", kConfirm, "", refusal, "",
                                    kConfirm, "", refusal}));
}

TEST_F(WizardRun, TheKeyboardAloneRunsTheUpdate) {
  hostsim::pressKey(hostsim::Key::Enter);
  hostsim::pressKey(hostsim::Key::Enter);
  hostsim::runStep([] { EXPECT_TRUE(hostsim::control(1)->focused); });
  hostsim::pressKey(hostsim::Key::Enter);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(statusHistory(), (Texts{kStartLine, "", kConfirm, "", kRunning, kDone, ""}));
}

TEST_F(WizardRun, RadioButtonsActAtOnceAndADoubleClickOnOneIsHarmless) {
  entries.push_back({"AGREE.TXT", bytesOf("規約"), fileTimeOf(2005, 6, 1), true});
  setKey(manifestSetup, "AgreementText", "AGREE.TXT");
  hostsim::doubleClickButton(1002);
  hostsim::pressButton(1, hostsim::rightAfter(200));  // no page changed: Next acts
  hostsim::runStep([] {
    EXPECT_TRUE(hostsim::control(1002)->checked);
    EXPECT_EQ(statusHistory().back(), kConfirm);
  });
  hostsim::pressButton(2);
  acknowledge();  // the interrupted notice
  EXPECT_EQ(run(), 0);
}

}  // namespace
