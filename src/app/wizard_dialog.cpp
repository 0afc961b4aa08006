#include "app/wizard_dialog.h"

#include "app/status_text.h"
#include "core/notices.h"
#include "core/text.h"
#include "core/wizard_buttons.h"
#include "update/update_run.h"

namespace {

// The run the open wizard works on; the dialog procedure has no other way
// to reach it. Set by the launch checks around the modal call.
UpdaterState* wizardState = nullptr;

constexpr intptr_t kHandled = 1;
constexpr intptr_t kNotHandled = 0;

void showAgreementControls(plat::Window window, int show) {
  plat::showControl(window, kIdAgreementText, show);
  plat::showControl(window, kIdAgree, show);
  plat::showControl(window, kIdDisagree, show);
}

// Input for the page before the one on show: made before the page was up
// (clicks and keys that waited in the queue while the update ran), or
// handled within the double-click time after it (the second click of a
// double-click on Next). It must not act on the new page, or a double-click
// would run the update without the confirmation page ever being seen.
bool isInputForPreviousPage(const UpdaterState& state) {
  const uint32_t doubleClickTime = plat::getDoubleClickTime();
  const auto madeAfterShown = static_cast<int32_t>(plat::getInputTime() - state.pageShownAt);
  const uint32_t handledAfterShown = plat::getTickCount() - state.pageShownAt;
  return madeAfterShown < 0 || handledAfterShown < doubleClickTime;
}

void markPageShown(UpdaterState& state) { state.pageShownAt = plat::getTickCount(); }

// Page 2 shows either the disk-space refusal (Next disabled) or the
// completed update (Next enabled as 完了).
bool isCompletionPage(const UpdaterState& state, plat::Window window) {
  return state.page == 2 && plat::isControlEnabled(window, kIdNext);
}

// Next and Back run the action of the page counter: 0 shows the
// confirmation, 1 runs the update, 2 closes the completed wizard. Back steps
// the counter back two pages first (only the disk-space refusal enables it,
// with the counter at 2, so it leads to the confirmation again).
void runPageAction(UpdaterState& state, plat::Window window, uintptr_t id) {
  if (state.busy != 0 || isInputForPreviousPage(state)) return;
  state.busy = 1;
  setStatusLine(window, "%s", "");
  if (id == kIdBack) state.page -= 2;
  switch (state.page) {
    case 0:
      showConfirmPage(window);
      break;
    case 1:
      runUpdate(state, window);
      break;
    case 2:
      plat::endDialog(window, 0);
      break;
    default:
      break;
  }
  state.page += 1;
  state.busy -= 1;
  markPageShown(state);
}

// Cancel, Escape, the close box and Alt+F4. Once the update has completed,
// every file is new: closing the wizard then is the same as 完了.
void closeWizard(UpdaterState& state, plat::Window window) {
  if (state.busy != 0 || isInputForPreviousPage(state)) return;
  plat::endDialog(window, isCompletionPage(state, window) ? 0 : -1);
}

void handleCommand(UpdaterState& state, plat::Window window, uintptr_t wParam) {
  // Only plain commands (notification code 0 in the high word) count.
  if (((wParam >> 16) & 0xFFFF) != 0) return;
  switch (wParam) {
    case kIdNext:
    case kIdBack:
      runPageAction(state, window, wParam);
      break;
    case kIdCancelButton:
      closeWizard(state, window);
      break;
    case kIdAgree:
      plat::enableControl(window, kIdNext, 1);
      plat::checkRadioButton(window, kIdAgree, kIdDisagree, kIdAgree);
      break;
    case kIdDisagree:
      disableWizardButton(window, kIdNext);
      plat::checkRadioButton(window, kIdAgree, kIdDisagree, kIdDisagree);
      break;
    default:
      break;
  }
}

}  // namespace

void attachWizardState(UpdaterState* state) { wizardState = state; }

intptr_t wizardDialogProc(plat::Window window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (wizardState == nullptr) return kNotHandled;
  UpdaterState& state = *wizardState;
  switch (message) {
    case plat::kMsgSetCursor:
      if (state.busy == 0) return kNotHandled;
      plat::setCursorShape(plat::CursorShape::Wait);
      return kHandled;
    case plat::kMsgInitDialog:
      // Not handled: the system keeps its choice of keyboard focus.
      initWizard(state, window);
      return kNotHandled;
    case plat::kMsgCommand:
      handleCommand(state, window, wParam);
      return kNotHandled;
    case plat::kMsgClose:
      // Handled here, not by the dialog's default, which ignores the close
      // box while 中止 is disabled, as it is on the completion page.
      closeWizard(state, window);
      return kHandled;
    default:
      return kNotHandled;
  }
}

void initWizard(UpdaterState& state, plat::Window window) {
  state.ownerWindow = window;
  state.busy = 0;
  state.page = 0;
  plat::setWindowTitle(window, state.caption);

  if (state.introText != nullptr) {
    setStatusLineText(window, state.introText.get());
  } else {
    char startLine[kLongTextSize];
    formatText(startLine, sizeof startLine, "「%s」のアップデートを開始します", state.gameTitle);
    setStatusLineText(window, startLine);
  }
  plat::enableControl(window, kIdBack, 0);
  plat::enableControl(window, kIdCancelButton, 1);

  if (state.agreementText != nullptr) {
    plat::enableControl(window, kIdNext, 0);
    plat::setControlText(window, kIdAgreementText, state.agreementText.get());
    plat::enableControl(window, kIdAgreementText, 1);
    plat::enableControl(window, kIdAgree, 1);
    plat::enableControl(window, kIdDisagree, 1);
    plat::checkRadioButton(window, kIdAgree, kIdDisagree, kIdDisagree);
    showAgreementControls(window, 1);
  } else {
    plat::enableControl(window, kIdNext, 1);
    showAgreementControls(window, 0);
  }
  markPageShown(state);
}

void showConfirmPage(plat::Window window) {
  setStatusLine(window, "%s", "アップデートを実行します");
  plat::enableControl(window, kIdNext, 1);
  plat::enableControl(window, kIdCancelButton, 1);
  // The page's one step is Next: it takes the focus (also from Back, which
  // is disabled here) so that Enter runs the update.
  plat::focusControl(window, kIdNext);
  disableWizardButton(window, kIdBack);
  showAgreementControls(window, 0);
}
