// The wizard's dialog templates (resources/dialogs.rc) checked twice: the
// template bytes as the resource compiler wrote them, and the dialog that
// the real dialog manager builds from them through the seam. Also the
// seam's control calls and message box on a live dialog.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

namespace {

constexpr uint32_t kDialogStyle = 0x90C808C0;  // popup, visible, caption, system menu, modal frame, centred, font
constexpr uint16_t kButtonAtom = 0x0080;
constexpr uint16_t kEditAtom = 0x0081;
constexpr uint16_t kStaticAtom = 0x0082;

struct ControlLayout {
  int id;
  uint16_t classAtom;
  const char* className;  // as GetClassNameA names the atom's class
  std::u16string text;    // in the template
  std::string textCp932;  // as the control gives it back
  uint32_t style;
  int16_t x, y, width, height;
};

struct DialogLayout {
  int id;
  int16_t width, height;
  std::vector<ControlLayout> controls;
};

const DialogLayout kWithoutAgreement = {
    100,
    247,
    93,
    {
        {1, kButtonAtom, "Button", u"次へ", "次へ", 0x50010001, 143, 72, 44, 14},
        {2, kButtonAtom, "Button", u"中止", "中止", 0x50010000, 196, 72, 44, 14},
        {4, kButtonAtom, "Button", u"戻る", "戻る", 0x50010000, 99, 72, 44, 14},
        {1001, kStaticAtom, "Static", u"Info", "Info", 0x50020000, 16, 16, 214, 26},
    }};

const DialogLayout kWithAgreement = {
    101,
    364,
    222,
    {
        {1, kButtonAtom, "Button", u"次へ", "次へ", 0x50010001, 258, 202, 44, 14},
        {2, kButtonAtom, "Button", u"中止", "中止", 0x50010000, 311, 202, 44, 14},
        {4, kButtonAtom, "Button", u"戻る", "戻る", 0x50010000, 214, 202, 44, 14},
        {1001, kStaticAtom, "Static", u"Info", "Info", 0x50020000, 16, 9, 331, 65},
        {1000, kEditAtom, "Edit", u"", "", 0x50A00004, 6, 81, 351, 92},
        {1002, kButtonAtom, "Button", u"同意する", "同意する", 0x50000004, 10, 177, 225, 10},
        {1003, kButtonAtom, "Button", u"同意しない", "同意しない", 0x50000004, 10, 189, 225, 10},
    }};

plat::Instance ownInstance() { return reinterpret_cast<plat::Instance>(GetModuleHandleA(nullptr)); }

// ---- the template bytes ---------------------------------------------------------

// Little-endian reads over a resource, with a bounds check on every read.
struct TemplateReader {
  const uint8_t* bytes;
  size_t size;
  size_t offset = 0;
  bool overrun = false;

  uint16_t word() {
    if (offset + 2 > size) return fail();
    uint16_t value = static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
    offset += 2;
    return value;
  }
  uint32_t dword() {
    uint32_t low = word();
    return low | static_cast<uint32_t>(word()) << 16;
  }
  uint8_t byte() {
    if (offset + 1 > size) return static_cast<uint8_t>(fail());
    return bytes[offset++];
  }
  std::u16string string() {
    std::u16string text;
    for (uint16_t unit = word(); unit != 0 && !overrun; unit = word()) text.push_back(static_cast<char16_t>(unit));
    return text;
  }
  void alignToDword() { offset = (offset + 3) & ~size_t{3}; }
  uint16_t fail() {
    overrun = true;
    offset = size;
    return 0;
  }
};

struct TemplateControl {
  uint32_t helpId, exStyle, style;
  int16_t x, y, width, height;
  uint32_t id;
  uint16_t classMarker, classAtom;
  std::u16string text;
  uint16_t extraCount;
};

struct ParsedTemplate {
  uint16_t version, signature;
  uint32_t helpId, exStyle, style;
  uint16_t count;
  int16_t x, y, width, height;
  uint16_t menu, windowClass;
  std::u16string title;
  uint16_t pointSize, weight;
  uint8_t italic, charset;
  std::u16string typeface;
  std::vector<TemplateControl> controls;
  bool overrun;
};

// DLGTEMPLATEEX and its DLGITEMTEMPLATEEX items. Menu and class are expected
// empty (one zero word each); the item classes are expected as atoms.
ParsedTemplate parseTemplate(const uint8_t* bytes, size_t size) {
  TemplateReader in{bytes, size};
  ParsedTemplate t{};
  t.version = in.word();
  t.signature = in.word();
  t.helpId = in.dword();
  t.exStyle = in.dword();
  t.style = in.dword();
  t.count = in.word();
  t.x = static_cast<int16_t>(in.word());
  t.y = static_cast<int16_t>(in.word());
  t.width = static_cast<int16_t>(in.word());
  t.height = static_cast<int16_t>(in.word());
  t.menu = in.word();
  t.windowClass = in.word();
  t.title = in.string();
  t.pointSize = in.word();
  t.weight = in.word();
  t.italic = in.byte();
  t.charset = in.byte();
  t.typeface = in.string();
  for (uint16_t i = 0; i < t.count && !in.overrun; ++i) {
    in.alignToDword();
    TemplateControl c{};
    c.helpId = in.dword();
    c.exStyle = in.dword();
    c.style = in.dword();
    c.x = static_cast<int16_t>(in.word());
    c.y = static_cast<int16_t>(in.word());
    c.width = static_cast<int16_t>(in.word());
    c.height = static_cast<int16_t>(in.word());
    c.id = in.dword();
    c.classMarker = in.word();
    c.classAtom = c.classMarker == 0xFFFF ? in.word() : 0;
    c.text = in.string();
    c.extraCount = in.word();
    t.controls.push_back(c);
  }
  t.overrun = in.overrun;
  return t;
}

class DialogTemplate : public ::testing::TestWithParam<const DialogLayout*> {};

TEST_P(DialogTemplate, BytesAreExactlyTheTable) {
  const DialogLayout& layout = *GetParam();
  HRSRC found = FindResourceExA(nullptr, MAKEINTRESOURCEA(5) /* RT_DIALOG */, MAKEINTRESOURCEA(layout.id),
                                MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN));
  ASSERT_NE(found, nullptr) << "no Japanese dialog " << layout.id;
  auto bytes = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, found)));
  ParsedTemplate t = parseTemplate(bytes, SizeofResource(nullptr, found));
  ASSERT_FALSE(t.overrun);

  EXPECT_EQ(t.version, 1);
  EXPECT_EQ(t.signature, 0xFFFF);
  EXPECT_EQ(t.helpId, 0u);
  EXPECT_EQ(t.exStyle, 0u);
  EXPECT_EQ(t.style, kDialogStyle);
  EXPECT_EQ(t.width, layout.width);
  EXPECT_EQ(t.height, layout.height);
  EXPECT_EQ(t.menu, 0);
  EXPECT_EQ(t.windowClass, 0);
  EXPECT_EQ(t.title, u"UPDATE");
  EXPECT_EQ(t.pointSize, 10);
  EXPECT_EQ(t.weight, 0);
  EXPECT_EQ(t.italic, 0);
  EXPECT_EQ(t.charset, 0);
  // Full-width letters, an ordinary space, katakana.
  EXPECT_EQ(t.typeface, u"ＭＳ Ｐゴシック");

  ASSERT_EQ(t.controls.size(), layout.controls.size());
  for (size_t i = 0; i < layout.controls.size(); ++i) {
    const ControlLayout& want = layout.controls[i];
    const TemplateControl& got = t.controls[i];
    SCOPED_TRACE(::testing::Message() << "control " << i << ", id " << want.id);
    EXPECT_EQ(got.id, static_cast<uint32_t>(want.id));
    EXPECT_EQ(got.helpId, 0u);
    EXPECT_EQ(got.exStyle, 0u);
    EXPECT_EQ(got.style, want.style);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.classMarker, 0xFFFF);
    EXPECT_EQ(got.classAtom, want.classAtom);
    EXPECT_TRUE(got.text == want.text);
    EXPECT_EQ(got.extraCount, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Wizard, DialogTemplate, ::testing::Values(&kWithoutAgreement, &kWithAgreement),
                         [](const auto& info) { return "Template" + std::to_string(info.param->id); });

// ---- the dialog the dialog manager builds ---------------------------------------------

struct LiveControl {
  int id;
  std::string className;
  std::string text;
  uint32_t style;
  RECT rect;      // in the dialog's client coordinates
  RECT expected;  // the template's rectangle in the same coordinates
};

struct LiveDialog {
  const DialogLayout* layout;
  HWND window = nullptr;
  std::string title;
  uint32_t style = 0;
  plat::Window foundByCaption = nullptr;
  std::vector<LiveControl> controls;
};

void recordChildren(HWND dialog, LiveDialog& live) {
  live.window = dialog;
  char title[64] = {};
  GetWindowTextA(dialog, title, sizeof title);
  live.title = title;
  live.style = static_cast<uint32_t>(GetWindowLongA(dialog, GWL_STYLE));
  live.foundByCaption = plat::findTopLevelWindow(plat::kDialogClass, "UPDATE");
  size_t index = 0;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    LiveControl c{};
    c.id = GetDlgCtrlID(child);
    char text[64] = {};
    GetClassNameA(child, text, sizeof text);
    c.className = text;
    std::memset(text, 0, sizeof text);
    GetWindowTextA(child, text, sizeof text);
    c.text = text;
    c.style = static_cast<uint32_t>(GetWindowLongA(child, GWL_STYLE));
    GetWindowRect(child, &c.rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&c.rect), 2);
    if (index < live.layout->controls.size()) {
      // The dialog manager converts position and size each on its own, so
      // the rectangle is mapped as (x, y, width, height), not by its corners.
      const ControlLayout& want = live.layout->controls[index];
      RECT units = {want.x, want.y, want.width, want.height};
      MapDialogRect(dialog, &units);
      c.expected = {units.left, units.top, units.left + units.right, units.top + units.bottom};
    }
    live.controls.push_back(c);
    ++index;
  }
}

intptr_t recordingProc(plat::Window window, uint32_t message, uintptr_t, intptr_t lParam) {
  if (message != plat::kMsgInitDialog) return FALSE;
  recordChildren(reinterpret_cast<HWND>(window), *reinterpret_cast<LiveDialog*>(lParam));
  plat::endDialog(window, 42);
  return FALSE;
}

TEST_P(DialogTemplate, DialogManagerBuildsTheControlsInOrder) {
  LiveDialog live;
  live.layout = GetParam();
  ASSERT_EQ(plat::runModalDialog(ownInstance(), live.layout->id, nullptr, recordingProc,
                                 reinterpret_cast<intptr_t>(&live)),
            42);
  EXPECT_EQ(live.title, "UPDATE");
  EXPECT_EQ(live.foundByCaption, reinterpret_cast<plat::Window>(live.window));
  // The window's own style bits; the dialog manager consumes the DS_ bits
  // and shows the window only after initialisation.
  constexpr uint32_t kWindowBits = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  EXPECT_EQ(live.style & kWindowBits, kWindowBits);

  ASSERT_EQ(live.controls.size(), live.layout->controls.size());
  for (size_t i = 0; i < live.controls.size(); ++i) {
    const ControlLayout& want = live.layout->controls[i];
    const LiveControl& got = live.controls[i];
    SCOPED_TRACE(::testing::Message() << "control " << i << ", id " << want.id);
    EXPECT_EQ(got.id, want.id);
    EXPECT_STRCASEEQ(got.className.c_str(), want.className);
    EXPECT_EQ(got.text, want.textCp932);
    // An edit control trades its thin border for the sunken client edge.
    uint32_t expectedStyle = want.classAtom == kEditAtom ? want.style & ~uint32_t{WS_BORDER} : want.style;
    EXPECT_EQ(got.style, expectedStyle);
    EXPECT_EQ(got.rect.left, got.expected.left);
    EXPECT_EQ(got.rect.top, got.expected.top);
    EXPECT_EQ(got.rect.right, got.expected.right);
    EXPECT_EQ(got.rect.bottom, got.expected.bottom);
  }
}

TEST(DialogResources, ProgramWithoutPackageHasNone) {
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
  EXPECT_EQ(plat::findPackageResource(ownInstance(), &bytes, &size), 0);
}

TEST(DialogResources, UnknownTemplateFails) {
  EXPECT_EQ(plat::runModalDialog(ownInstance(), 999, nullptr, recordingProc, 0), -1);
}

// ---- the seam's control calls on a shown dialog ----------------------------------------

constexpr UINT kMsgRunChecks = WM_APP + 1;

struct ControlCalls {
  std::string status, agreement, title;
  bool nextEnabled = true, backEnabled = true;
  bool agreementVisible = true, agreeVisible = true;
  bool agreeChecked = false, disagreeChecked = true;
  bool cancelFocused = false;
};

intptr_t controlCallsProc(plat::Window window, uint32_t message, uintptr_t, intptr_t lParam) {
  HWND dialog = reinterpret_cast<HWND>(window);
  if (message == plat::kMsgInitDialog) {
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    PostMessageA(dialog, kMsgRunChecks, 0, 0);
    return FALSE;
  }
  if (message != kMsgRunChecks) return FALSE;
  auto& calls = *reinterpret_cast<ControlCalls*>(GetWindowLongPtrA(dialog, DWLP_USER));
  char text[1024] = {};

  plat::setControlText(window, 1001, "「テスト」のアップデートを開始します");
  GetDlgItemTextA(dialog, 1001, text, sizeof text);
  calls.status = text;
  plat::setControlText(window, 1000, "使用許諾\r\n表示");
  GetDlgItemTextA(dialog, 1000, text, sizeof text);
  calls.agreement = text;
  plat::setWindowTitle(window, "テスト アップデート");
  GetWindowTextA(dialog, text, sizeof text);
  calls.title = text;

  plat::enableControl(window, 1, 0);
  plat::enableControl(window, 4, 1);
  calls.nextEnabled = IsWindowEnabled(GetDlgItem(dialog, 1));
  calls.backEnabled = IsWindowEnabled(GetDlgItem(dialog, 4));

  plat::checkRadioButton(window, 1002, 1003, 1003);
  plat::checkRadioButton(window, 1002, 1003, 1002);
  calls.agreeChecked = IsDlgButtonChecked(dialog, 1002) == BST_CHECKED;
  calls.disagreeChecked = IsDlgButtonChecked(dialog, 1003) == BST_CHECKED;

  plat::showControl(window, 1000, 0);
  plat::showControl(window, 1002, 0);
  plat::showControl(window, 1002, 1);
  calls.agreementVisible = IsWindowVisible(GetDlgItem(dialog, 1000));
  calls.agreeVisible = IsWindowVisible(GetDlgItem(dialog, 1002));

  plat::focusControl(window, 2);
  calls.cancelFocused = GetFocus() == GetDlgItem(dialog, 2);

  plat::endDialog(window, 0);
  return TRUE;
}

TEST(DialogControls, SeamCallsChangeTheControls) {
  ControlCalls calls;
  ASSERT_EQ(plat::runModalDialog(ownInstance(), 101, nullptr, controlCallsProc, reinterpret_cast<intptr_t>(&calls)), 0);
  EXPECT_EQ(calls.status, "「テスト」のアップデートを開始します");
  EXPECT_EQ(calls.agreement, "使用許諾\r\n表示");
  EXPECT_EQ(calls.title, "テスト アップデート");
  EXPECT_FALSE(calls.nextEnabled);
  EXPECT_TRUE(calls.backEnabled);
  EXPECT_TRUE(calls.agreeChecked);
  EXPECT_FALSE(calls.disagreeChecked);
  EXPECT_FALSE(calls.agreementVisible);
  EXPECT_TRUE(calls.agreeVisible);
  EXPECT_TRUE(calls.cancelFocused);
}

// ---- focus and keys through the real dialog manager -------------------------------------------

// Keys go through the dialog's own modal loop (IsDialogMessage): each is
// posted to the dialog, followed by a message that records what it did.
constexpr UINT kMsgRecord = WM_APP + 2;
constexpr UINT kMsgDisableFocused = WM_APP + 3;
constexpr UINT kMsgHideFocused = WM_APP + 4;

struct KeyRun {
  std::vector<int> commands;      // ids of the commands received
  std::vector<int> focusAfter;    // per record: the focused control's id; 0 nothing; -1 the dialog
  std::vector<int> defaultAfter;  // per record: the push button drawn as the default; 0 none
  bool enabledSeen = false, disabledSeen = false, focusedSeen = false, unfocusedSeen = false;
  uint32_t postedTimeLag = 0;     // tick count minus a posted message's input time
};

int focusedId(HWND dialog) {
  HWND focus = GetFocus();
  if (focus == nullptr) return 0;
  return focus == dialog ? -1 : GetDlgCtrlID(focus);
}

int defaultButtonId(HWND dialog) {
  for (int id : {1, 2, 4}) {
    if (SendDlgItemMessageA(dialog, id, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) return id;
  }
  return 0;
}

void postKey(HWND dialog, WPARAM key) {
  PostMessageA(dialog, WM_KEYDOWN, key, 1);
  PostMessageA(dialog, WM_KEYUP, key, 0xC0000001);
  PostMessageA(dialog, kMsgRecord, 0, 0);
}

intptr_t keyProc(plat::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  HWND dialog = reinterpret_cast<HWND>(window);
  if (message == plat::kMsgInitDialog) {
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    PostMessageA(dialog, kMsgRunChecks, 0, 0);
    return FALSE;
  }
  auto* run = reinterpret_cast<KeyRun*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (run == nullptr) return FALSE;
  switch (message) {
    case kMsgRunChecks:
      plat::enableControl(window, 4, 0);
      plat::focusControl(window, 1);
      run->enabledSeen = plat::isControlEnabled(window, 1) == 1;
      run->disabledSeen = plat::isControlEnabled(window, 4) == 0;
      run->focusedSeen = plat::isControlFocused(window, 1) == 1;
      run->unfocusedSeen = plat::isControlFocused(window, 2) == 0;
      postKey(dialog, VK_TAB);     // to 中止, which becomes the default button
      postKey(dialog, VK_RETURN);  // presses 中止
      postKey(dialog, VK_TAB);     // round to 次へ: 戻る is disabled
      postKey(dialog, VK_RETURN);  // presses 次へ
      PostMessageA(dialog, kMsgDisableFocused, 0, 0);
      PostMessageA(dialog, kMsgRecord, 0, 0);
      PostMessageA(dialog, kMsgHideFocused, 0, 0);
      PostMessageA(dialog, kMsgRecord, 1, 0);  // the last record ends the dialog
      return TRUE;
    case kMsgRecord:
      run->focusAfter.push_back(focusedId(dialog));
      run->defaultAfter.push_back(defaultButtonId(dialog));
      if (wParam == 1) {
        run->postedTimeLag = plat::getTickCount() - plat::getInputTime();
        plat::endDialog(window, 0);
      }
      return TRUE;
    case kMsgDisableFocused:
      plat::enableControl(window, 1, 0);
      return TRUE;
    case kMsgHideFocused:
      plat::enableControl(window, 1, 1);
      plat::focusControl(window, 1);
      plat::showControl(window, 1, 0);
      return TRUE;
    case plat::kMsgCommand:
      run->commands.push_back(static_cast<int>(LOWORD(wParam)));
      return TRUE;
    default:
      return FALSE;
  }
}

TEST(DialogControls, FocusAndKeysFollowTheDialogManager) {
  KeyRun run;
  ASSERT_EQ(plat::runModalDialog(ownInstance(), 100, nullptr, keyProc, reinterpret_cast<intptr_t>(&run)), 0);
  EXPECT_TRUE(run.enabledSeen && run.disabledSeen && run.focusedSeen && run.unfocusedSeen);
  EXPECT_EQ(run.commands, (std::vector<int>{2, 1}));
  // After Tab, Enter, Tab, Enter; then with the focused button disabled (the
  // focus goes nowhere); then with it hidden (the dialog hands the focus on
  // to its first tab stop).
  EXPECT_EQ(run.focusAfter, (std::vector<int>{2, 2, 1, 1, 0, 2}));
  EXPECT_EQ(run.defaultAfter, (std::vector<int>{2, 2, 1, 1, 1, 1}));
  EXPECT_LT(run.postedTimeLag, 5000u);  // a posted message carries the time it was posted
  EXPECT_EQ(plat::getDoubleClickTime(), GetDoubleClickTime());
}

// ---- message boxes ------------------------------------------------------------------------

struct BoxSeen {
  std::atomic<bool> found{false};
  std::string text;
  bool hasCancel = false;
};

// Waits for the box with the caption, reads it, and presses the button.
void answerBox(const char* caption, int button, BoxSeen& seen) {
  ULONGLONG deadline = GetTickCount64() + 20000;
  HWND box = nullptr;
  while (box == nullptr && GetTickCount64() < deadline) {
    box = FindWindowA("#32770", caption);
    if (box == nullptr) Sleep(20);
  }
  if (box == nullptr) return;
  char text[256] = {};
  GetDlgItemTextA(box, 0xFFFF, text, sizeof text);  // a message box's text control
  seen.text = text;
  seen.hasCancel = IsWindowVisible(GetDlgItem(box, IDCANCEL)) != FALSE;
  seen.found = true;
  PostMessageA(box, WM_COMMAND, static_cast<WPARAM>(button), 0);
}

TEST(MessageBox, ShowsTextAndCaptionAndAnswersTheButton) {
  struct Case {
    uint32_t type;
    int button;
    bool hasCancel;
  };
  for (Case c : {Case{plat::kMbOk | plat::kMbIconError, IDOK, false}, Case{plat::kMbOkCancel, IDCANCEL, true},
                 Case{plat::kMbOkCancel, IDOK, true}}) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << ", button " << c.button);
    BoxSeen seen;
    std::thread user(answerBox, "テスト キャプション", c.button, std::ref(seen));
    int answer = plat::showMessageBox(nullptr, "アップデートが中断されました", "テスト キャプション", c.type);
    user.join();
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(answer, c.button);
    EXPECT_EQ(seen.text, "アップデートが中断されました");
    EXPECT_EQ(seen.hasCancel, c.hasCancel);
  }
}

}  // namespace
