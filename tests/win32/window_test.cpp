// Top-level window search, bringing a window to the front, and the cursor.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

constexpr const char* kGameClass = "UpdaterTestGameClass";

class TopLevelWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kGameClass;
    ASSERT_NE(RegisterClassA(&windowClass), 0);
  }

  void SetUp() override {
    window_ = CreateWindowExA(0, kGameClass, "Test Game テスト版", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    if (window_ != nullptr) DestroyWindow(window_);
  }

  plat::Window seamWindow() const { return reinterpret_cast<plat::Window>(window_); }

  HWND window_ = nullptr;
};

TEST_F(TopLevelWindow, FoundByClassAndTitle) {
  struct Case {
    const char* className;
    const char* title;
    bool found;
  };
  const Case cases[] = {
      {kGameClass, "Test Game テスト版", true},
      {"UPDATERTESTGAMECLASS", "test game テスト版", true},  // neither compared with case
      {kGameClass, nullptr, true},                           // no title: any window of the class
      {nullptr, "Test Game テスト版", true},                 // no class: any window with the title
      {kGameClass, "Test Game", false},                      // the whole title must match
      {kGameClass, "Test Game テスト版 ", false},
      {"OtherClass", "Test Game テスト版", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.className ? c.className : "(null)") << " / "
                                      << (c.title ? c.title : "(null)"));
    EXPECT_EQ(plat::findTopLevelWindow(c.className, c.title), c.found ? seamWindow() : nullptr);
  }
}

TEST_F(TopLevelWindow, HiddenWindowIsFoundAndGoneAfterDestruction) {
  ASSERT_FALSE(IsWindowVisible(window_));
  EXPECT_EQ(plat::findTopLevelWindow(kGameClass, "Test Game テスト版"), seamWindow());
  DestroyWindow(window_);
  window_ = nullptr;
  EXPECT_EQ(plat::findTopLevelWindow(kGameClass, "Test Game テスト版"), nullptr);
}

TEST_F(TopLevelWindow, BroughtToFrontIsShownAndForeground) {
  plat::bringWindowToFront(seamWindow());
  EXPECT_TRUE(IsWindowVisible(window_));
  EXPECT_EQ(GetForegroundWindow(), window_);
}

TEST(Cursor, ShapesAreTheSystemCursors) {
  plat::setCursorShape(plat::CursorShape::Wait);
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
  plat::setCursorShape(plat::CursorShape::Arrow);
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
}

}  // namespace
