#include "run_fixture.h"

#include "core/notices.h"
#include "core/text.h"
#include "support/host_fixture.h"
#include "support/package_fixture.h"
#include "update/update_run.h"

const plat::FileTime kOldTime = fileTimeOf(2003, 1, 1);
const plat::FileTime kPackageTime = fileTimeOf(2004, 4, 1, 12, 30);
const plat::FileTime kNewTime = fileTimeOf(2005, 6, 1);

namespace {

constexpr int kTestTemplate = 100;
constexpr uintptr_t kCloseCommand = 999;
constexpr intptr_t kClosedByTest = 42;

UpdaterState* runningState = nullptr;

// Plays the wizard's part: owns the notices while open, runs the update on
// Next, and closes on the test's own command.
intptr_t testDialogProc(plat::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == plat::kMsgInitDialog) {
    runningState->ownerWindow = window;
    return 0;
  }
  if (message != plat::kMsgCommand) return 0;
  if (wParam == static_cast<uintptr_t>(kIdNext)) runUpdate(*runningState, window);
  if (wParam == kCloseCommand) plat::endDialog(window, kClosedByTest);
  return 1;
}

}  // namespace

void UpdateRunTest::SetUp() {
  hostfix::startFreshWindows();
  hostfix::makeFolder("C:\\Game");
  hostfix::makeFolder("C:\\Save");
  copyText(state.instPath, "C:\\Game");
  copyText(state.dataPath, "C:\\Save");
  copyText(state.tempManifestPath, "C:\\TEMP\\UPDATE.INI");
  copyText(state.caption, kCaption);
  copyText(state.gameTitle, kGameTitle);
  state.instMode = 1;
  state.quietMissingKeys = 1;
}

void UpdateRunTest::TearDown() {
  detachPackage(state);
  hostfix::expectCleanScript();
  EXPECT_EQ(hostsim::openFileCount(), 0) << "a file was left open";
}

void UpdateRunTest::restart() {
  hostfix::expectCleanScript();
  EXPECT_EQ(hostsim::openFileCount(), 0) << "a file was left open";
  detachPackage(state);
  state = UpdaterState{};
  SetUp();
}

void UpdateRunTest::usePackage(const std::vector<PackageInput>& entries) {
  detachPackage(state);
  packageImage = makePackage(entries);
  ASSERT_EQ(attachPackage(state, packageImage), 1);
}

void UpdateRunTest::writeManifest(const std::vector<std::string>& lines) {
  std::string text = "[SETUP]\r\nGameTitle=x\r\n[UPDATE]\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  hostfix::writeFile(state.tempManifestPath, text);
}

intptr_t UpdateRunTest::runWizard(Ending ending, const std::function<void()>& answers) {
  runningState = &state;
  hostsim::pressButton(kIdNext);
  if (answers) answers();
  if (ending == Ending::StaysOpen) hostsim::sendCommand(kCloseCommand);
  const intptr_t result = plat::runModalDialog(nullptr, kTestTemplate, nullptr, testDialogProc, 0);
  state.ownerWindow = nullptr;
  runningState = nullptr;
  return result;
}

intptr_t UpdateRunTest::runWizard(Ending ending, int notices) {
  return runWizard(ending, [notices] {
    for (int i = 0; i < notices; ++i) hostsim::answerMessageBox(plat::kIdOk);
  });
}

plat::Window UpdateRunTest::dialogWindow() const {
  const hostsim::DialogRecord* dialog = hostsim::lastDialog();
  return dialog != nullptr ? dialog->window : nullptr;
}

void UpdateRunTest::expectCompleted(const std::vector<std::string>& statusTexts) {
  const hostsim::DialogRecord* dialog = hostsim::lastDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->result, 42) << "the run ended the wizard";
  EXPECT_EQ(dialog->statusHistory, statusTexts);
  EXPECT_EQ(hostsim::control(kIdNext)->text, "完了");
  EXPECT_TRUE(hostsim::control(kIdNext)->enabled);
  EXPECT_TRUE(hostsim::control(kIdNext)->focused);
  EXPECT_FALSE(hostsim::control(kIdBack)->enabled);
  EXPECT_FALSE(hostsim::control(kIdCancelButton)->enabled);
  EXPECT_EQ(hostsim::cursorHistory(), (std::vector<plat::CursorShape>{plat::CursorShape::Wait, plat::CursorShape::Arrow}));
}

void UpdateRunTest::expectEnded(const std::vector<std::string>& statusTexts) {
  const hostsim::DialogRecord* dialog = hostsim::lastDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->ended);
  EXPECT_EQ(dialog->result, -1);
  EXPECT_EQ(dialog->statusHistory, statusTexts);
  EXPECT_EQ(hostsim::control(kIdNext)->text, "次へ");
  EXPECT_FALSE(hostsim::control(kIdNext)->enabled);
  EXPECT_FALSE(hostsim::control(kIdBack)->enabled);
  EXPECT_FALSE(hostsim::control(kIdCancelButton)->enabled);
  EXPECT_EQ(hostsim::cursorHistory(), (std::vector<plat::CursorShape>{plat::CursorShape::Wait}));
}

void UpdateRunTest::expectRefused(const std::string& statusText) {
  const hostsim::DialogRecord* dialog = hostsim::lastDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->result, 42);
  EXPECT_EQ(dialog->statusHistory, std::vector<std::string>{statusText});
  EXPECT_EQ(hostsim::control(kIdNext)->text, "次へ");
  EXPECT_FALSE(hostsim::control(kIdNext)->enabled);
  EXPECT_TRUE(hostsim::control(kIdBack)->enabled);
  EXPECT_TRUE(hostsim::control(kIdCancelButton)->enabled);
  EXPECT_TRUE(hostsim::cursorHistory().empty());
}

std::vector<std::string> UpdateRunTest::noticeTexts() {
  std::vector<std::string> texts;
  for (const hostsim::MessageBoxRecord& box : hostsim::messageBoxes()) {
    EXPECT_EQ(box.caption, kCaption) << box.text;
    EXPECT_EQ(box.owner, dialogWindow()) << box.text;
    texts.push_back(box.text);
  }
  return texts;
}

void UpdateRunTest::expectOnlyUpdaterNotices() {
  for (const hostsim::MessageBoxRecord& box : hostsim::messageBoxes()) {
    EXPECT_EQ(box.type, plat::kMbOk | plat::kMbIconError) << box.text;
  }
}

std::string copyFailedText(const std::string& name) { return "SETUP.INI : \"" + name + "\" のコピーに失敗しました"; }

std::string insertDiscText(int disc) {
  return std::string("ＣＤ－ＲＯＭドライブに「") + kGameTitle + "」ディスク " + std::to_string(disc) + " を入れて下さい";
}
