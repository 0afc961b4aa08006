// The simulated modal dialog: the controls of the wizard's two templates,
// the modal loop that feeds the script's steps to the dialog procedure (with
// the times of the user's input), the dialog manager's keyboard, focus and
// close handling, and a record of every control's state.
#include <iterator>

#include "platform/host/host_world.h"

namespace hostsim::detail {

namespace {

constexpr int kStatusLineId = 1001;
constexpr int kDefaultButtonId = 1;  // IDOK, the templates' default push button
constexpr int kCancelButtonId = 2;   // IDCANCEL
constexpr uintptr_t kNotifyDoubleClicked = 5;
constexpr intptr_t kScriptRanOut = -99;

struct TemplateControl {
  int id;
  const char* className;
  const char* text;
  ControlKind kind;
  bool tabStop;
};

constexpr TemplateControl kTemplate100[] = {
    {1, "button", "次へ", ControlKind::PushButton, true},
    {2, "button", "中止", ControlKind::PushButton, true},
    {4, "button", "戻る", ControlKind::PushButton, true},
    {1001, "static", "Info", ControlKind::Static, false},
};

constexpr TemplateControl kTemplate101[] = {
    {1, "button", "次へ", ControlKind::PushButton, true},
    {2, "button", "中止", ControlKind::PushButton, true},
    {4, "button", "戻る", ControlKind::PushButton, true},
    {1001, "static", "Info", ControlKind::Static, false},
    {1000, "edit", "", ControlKind::Edit, false},
    {1002, "button", "同意する", ControlKind::RadioButton, false},
    {1003, "button", "同意しない", ControlKind::RadioButton, false},
};

constexpr size_t kNoControl = static_cast<size_t>(-1);

DialogRecord* openRecord() {
  World& w = world();
  return w.openDialog ? &w.dialogs[w.openDialog->recordIndex] : nullptr;
}

// The open dialog when `window` is it; records misuse otherwise.
DialogRecord* dialogOf(plat::Window window, const char* operation) {
  DialogRecord* dialog = openRecord();
  if (dialog && dialog->window == window) return dialog;
  for (const DialogRecord& closed : world().dialogs) {
    if (closed.window == window) {
      recordMisuse(std::string(operation) + ": the dialog has already closed");
      return nullptr;
    }
  }
  recordMisuse(std::string(operation) + ": the window is no dialog");
  return nullptr;
}

size_t indexOf(const DialogRecord* dialog, int id) {
  if (!dialog) return kNoControl;
  for (size_t at = 0; at < dialog->controls.size(); ++at) {
    if (dialog->controls[at].id == id) return at;
  }
  return kNoControl;
}

ControlState* controlOf(DialogRecord* dialog, int id) {
  const size_t at = indexOf(dialog, id);
  return at == kNoControl ? nullptr : &dialog->controls[at];
}

size_t focusedIndex(const DialogRecord& dialog) {
  for (size_t at = 0; at < dialog.controls.size(); ++at) {
    if (dialog.controls[at].focused) return at;
  }
  return kNoControl;
}

// SetFocus: the control (or nothing, kNoControl) gets the keyboard focus.
void setFocus(DialogRecord& dialog, size_t at) {
  for (size_t other = 0; other < dialog.controls.size(); ++other) dialog.controls[other].focused = other == at;
  world().openDialog->focusOnDialog = false;
}

// WM_NEXTDLGCTL: the focus, and a push button that gets it becomes the
// default button; another control leaves the default where it was.
void moveFocus(DialogRecord& dialog, size_t at) {
  setFocus(dialog, at);
  std::vector<ControlExtra>& extras = world().openDialog->extras;
  if (extras[at].kind != ControlKind::PushButton) return;
  for (size_t other = 0; other < extras.size(); ++other) extras[other].defaultButton = other == at;
}

bool canTakeFocus(const DialogRecord& dialog, size_t at) {
  const ControlExtra& extra = world().openDialog->extras[at];
  return extra.tabStop && dialog.controls[at].enabled && dialog.controls[at].visible;
}

// The first enabled, visible control with a tab stop after `from` (the
// beginning for kNoControl), round to the first.
size_t nextTabStop(const DialogRecord& dialog, size_t from) {
  const size_t count = dialog.controls.size();
  for (size_t step = 1; step <= count; ++step) {
    const size_t at = from == kNoControl ? step - 1 : (from + step) % count;
    if (canTakeFocus(dialog, at)) return at;
  }
  return kNoControl;
}

intptr_t deliver(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  const World& w = world();
  const plat::DialogProc proc = w.openDialog->proc;
  const plat::Window window = w.dialogs[w.openDialog->recordIndex].window;
  return proc(window, message, wParam, lParam);
}

// The user makes an input: its time follows `when`, and the clock moves on
// to it unless the input waited in the queue.
void makeInput(const When& when) {
  World& w = world();
  const uint32_t at = (when.afterPreviousInput ? w.lastInputTime : w.tickCount) + when.gap;
  w.lastInputTime = at;
  w.inputTime = at;
  if (static_cast<int32_t>(at - w.tickCount) > 0) w.tickCount = at;
}

void pressNow(int id, const char* how, bool secondClick) {
  DialogRecord* dialog = openRecord();
  if (!dialog) {
    recordScriptError(std::string(how) + "(" + std::to_string(id) + "): no dialog is open");
    return;
  }
  const size_t at = indexOf(dialog, id);
  const ControlState* control = at == kNoControl ? nullptr : &dialog->controls[at];
  const char* problem = !control ? "the dialog has no such control"
                        : !control->enabled ? "the control is disabled"
                        : !control->visible ? "the control is hidden"
                                            : nullptr;
  if (problem) {
    // The second click of a double-click lands wherever the first one's
    // action left the screen; on a disabled or hidden button it does nothing.
    if (secondClick) return;
    recordScriptError(std::string(how) + "(" + std::to_string(id) + "): " + problem +
                      " (use sendCommand to deliver the command anyway)");
    return;
  }
  const ControlKind kind = world().openDialog->extras[at].kind;
  if (kind == ControlKind::PushButton || kind == ControlKind::RadioButton) setFocus(*dialog, at);
  uintptr_t wParam = static_cast<uintptr_t>(id);
  if (secondClick && kind == ControlKind::RadioButton) wParam |= kNotifyDoubleClicked << 16;
  deliver(plat::kMsgCommand, wParam, 0);
}

void commandNow(uintptr_t wParam, const char* how) {
  if (!openRecord()) {
    recordScriptError(std::string(how) + "(" + std::to_string(wParam) + "): no dialog is open");
    return;
  }
  deliver(plat::kMsgCommand, wParam, 0);
}

// The close box, Alt+F4: kMsgClose, and the dialog's own handling of it when
// the procedure leaves it (a posted Cancel unless that button is disabled).
void closeNow() {
  if (deliver(plat::kMsgClose, 0, 0) != 0) return;
  DialogRecord* dialog = openRecord();
  if (!dialog || dialog->ended) return;
  const ControlState* cancel = controlOf(dialog, kCancelButtonId);
  if (cancel && !cancel->enabled) return;
  world().inputTime = world().tickCount;  // a posted message carries the time it was posted
  deliver(plat::kMsgCommand, kCancelButtonId, 0);
}

void keyNow(Key key) {
  DialogRecord* dialog = openRecord();
  if (!dialog) {
    recordScriptError("pressKey: no dialog is open");
    return;
  }
  if (key == Key::AltF4) {
    closeNow();
    return;
  }
  const size_t focused = focusedIndex(*dialog);
  // Without a focus, keys arrive as system keys, which the dialog manager
  // does not handle.
  if (focused == kNoControl && !world().openDialog->focusOnDialog) return;
  const ControlExtra* focusedExtra = focused == kNoControl ? nullptr : &world().openDialog->extras[focused];
  switch (key) {
    case Key::Enter:
      if (focusedExtra && focusedExtra->kind == ControlKind::PushButton && focusedExtra->defaultButton) {
        deliver(plat::kMsgCommand, static_cast<uintptr_t>(dialog->controls[focused].id), 0);
      } else if (const ControlState* def = controlOf(dialog, kDefaultButtonId); !def || def->enabled) {
        deliver(plat::kMsgCommand, kDefaultButtonId, 0);
      }
      break;
    case Key::Escape:
      if (const ControlState* cancel = controlOf(dialog, kCancelButtonId); cancel && !cancel->enabled) break;
      deliver(plat::kMsgCommand, kCancelButtonId, 0);
      break;
    case Key::Tab:
      if (const size_t next = nextTabStop(*dialog, focused); next != kNoControl) moveFocus(*dialog, next);
      break;
    case Key::Space:
      if (focusedExtra &&
          (focusedExtra->kind == ControlKind::PushButton || focusedExtra->kind == ControlKind::RadioButton)) {
        deliver(plat::kMsgCommand, static_cast<uintptr_t>(dialog->controls[focused].id), 0);
      }
      break;
    case Key::AltF4:
      break;
  }
}

// Runs the script's steps against the open dialog until it ends; -99 when
// the script cannot go on.
intptr_t runModalLoop(DialogRecord& dialog) {
  World& w = world();
  while (!dialog.ended) {
    if (w.script.empty()) {
      recordScriptError("dialog " + std::to_string(dialog.templateId) + " is still open but the script has ended");
      return kScriptRanOut;
    }
    if (w.script.front().kind == StepKind::Answer) {
      recordScriptError("dialog " + std::to_string(dialog.templateId) +
                        " is open but the next step answers a message box that was not shown");
      return kScriptRanOut;
    }
    ScriptStep step = std::move(w.script.front());
    w.script.pop_front();
    if (step.kind == StepKind::UntimedCommand) {
      const uint32_t lastMessageTime = w.inputTime;
      makeInput(step.when);
      w.inputTime = lastMessageTime;
    } else if (step.kind != StepKind::Action) {
      makeInput(step.when);
    }
    switch (step.kind) {
      case StepKind::Press:
        pressNow(static_cast<int>(step.wParam), "pressButton", false);
        break;
      case StepKind::SecondClick:
        pressNow(static_cast<int>(step.wParam), "doubleClickButton", true);
        break;
      case StepKind::Command:
        commandNow(step.wParam, "sendCommand");
        break;
      case StepKind::UntimedCommand:
        commandNow(step.wParam, "sendCommandUntimed");
        break;
      case StepKind::Key:
        keyNow(step.key);
        break;
      case StepKind::Close:
        closeNow();
        break;
      case StepKind::Action:
        if (step.action) step.action();
        break;
      case StepKind::Answer:
        break;
    }
    // The dialog repaints what the step changed: the last message it took
    // from its queue is now the repaint.
    if (step.kind != StepKind::Action) w.inputTime = w.tickCount;
  }
  // The second click of a double-click whose first click closed the dialog
  // lands on whatever lies beneath it.
  while (!w.script.empty() && w.script.front().kind == StepKind::SecondClick) w.script.pop_front();
  return dialog.result;
}

}  // namespace

}  // namespace hostsim::detail

namespace hostsim {

using namespace detail;

const DialogRecord* lastDialog() {
  const auto& dialogs = world().dialogs;
  return dialogs.empty() ? nullptr : &dialogs.back();
}

const ControlState* control(int id) {
  auto& dialogs = world().dialogs;
  return dialogs.empty() ? nullptr : controlOf(&dialogs.back(), id);
}

intptr_t sendToDialog(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (!openRecord()) {
    recordScriptError("sendToDialog(" + std::to_string(message) + "): no dialog is open");
    return 0;
  }
  return deliver(message, wParam, lParam);
}

void pressButtonNow(int id) {
  makeInput(When{0, false});
  pressNow(id, "pressButtonNow", false);
}

void sendCommandNow(uintptr_t wParam) {
  makeInput(When{0, false});
  commandNow(wParam, "sendCommandNow");
}

const std::vector<plat::CursorShape>& cursorHistory() { return world().cursors; }

}  // namespace hostsim

namespace plat {

using namespace hostsim::detail;

intptr_t runModalDialog(Instance instance, int templateId, Window owner, DialogProc proc, intptr_t param) {
  const TemplateControl* begin = nullptr;
  const TemplateControl* end = nullptr;
  if (templateId == 100) {
    begin = std::begin(kTemplate100);
    end = std::end(kTemplate100);
  } else if (templateId == 101) {
    begin = std::begin(kTemplate101);
    end = std::end(kTemplate101);
  }
  World& w = world();
  if (!begin || !proc) return -1;
  if (w.openDialog) {
    recordMisuse("runModalDialog: another dialog is already open");
    return -1;
  }
  hostsim::DialogRecord record{};
  record.templateId = templateId;
  record.window = toHandle<Window>(newHandle());
  record.title = "UPDATE";
  OpenDialog open{w.dialogs.size(), proc, {}};
  for (const TemplateControl* control = begin; control != end; ++control) {
    record.controls.push_back(hostsim::ControlState{control->id, control->className, control->text, true, true, false, false});
    open.extras.push_back(ControlExtra{control->kind, control->tabStop, control->id == kDefaultButtonId});
  }
  w.dialogs.push_back(std::move(record));
  w.openDialog = std::move(open);
  hostsim::DialogRecord& dialog = w.dialogs.back();

  // A non-zero result asks the dialog manager for the first tab stop; with
  // 0 the window's activation gives it the focus when nothing has it.
  const intptr_t initResult = proc(dialog.window, kMsgInitDialog, 0, param);
  if (!dialog.ended && (initResult != 0 || focusedIndex(dialog) == kNoControl)) {
    setFocus(dialog, nextTabStop(dialog, kNoControl));
  }
  const intptr_t result = runModalLoop(dialog);
  world().openDialog.reset();
  if (!dialog.ended) dialog.result = result;
  return result;
}

void endDialog(Window window, intptr_t result) {
  hostsim::DialogRecord* dialog = dialogOf(window, "endDialog");
  if (!dialog) return;
  dialog->ended = true;
  dialog->result = result;
}

void setControlText(Window dialogWindow, int id, const char* text) {
  hostsim::ControlState* control = controlOf(dialogOf(dialogWindow, "setControlText"), id);
  if (!control) return;
  control->text = text ? text : "";
  if (id == kStatusLineId) openRecord()->statusHistory.push_back(control->text);
}

void enableControl(Window dialogWindow, int id, int enable) {
  hostsim::ControlState* control = controlOf(dialogOf(dialogWindow, "enableControl"), id);
  if (!control) return;
  control->enabled = enable != 0;
  // A disabled window cannot keep the focus: it goes nowhere.
  if (!control->enabled) control->focused = false;
}

void showControl(Window dialogWindow, int id, int show) {
  hostsim::ControlState* control = controlOf(dialogOf(dialogWindow, "showControl"), id);
  if (!control) return;
  control->visible = show != 0;
  // Hiding the focused window hands the focus to its parent, the dialog,
  // which passes it on to its first tab stop, or keeps it without one.
  if (!control->visible && control->focused) {
    hostsim::DialogRecord& dialog = *openRecord();
    const size_t next = nextTabStop(dialog, kNoControl);
    setFocus(dialog, next);
    world().openDialog->focusOnDialog = next == kNoControl;
  }
}

void focusControl(Window dialogWindow, int id) {
  hostsim::DialogRecord* dialog = dialogOf(dialogWindow, "focusControl");
  const size_t at = indexOf(dialog, id);
  if (at == kNoControl || !dialog->controls[at].enabled) return;
  moveFocus(*dialog, at);
}

int isControlEnabled(Window dialogWindow, int id) {
  const hostsim::ControlState* control = controlOf(dialogOf(dialogWindow, "isControlEnabled"), id);
  return control && control->enabled ? 1 : 0;
}

int isControlFocused(Window dialogWindow, int id) {
  const hostsim::ControlState* control = controlOf(dialogOf(dialogWindow, "isControlFocused"), id);
  return control && control->focused ? 1 : 0;
}

void checkRadioButton(Window dialogWindow, int first, int last, int checked) {
  hostsim::DialogRecord* dialog = dialogOf(dialogWindow, "checkRadioButton");
  if (!dialog) return;
  for (hostsim::ControlState& control : dialog->controls) {
    if (control.id >= first && control.id <= last) control.checked = control.id == checked;
  }
}

void setWindowTitle(Window window, const char* text) {
  World& w = world();
  for (TopWindow& top : w.windows) {
    if (top.handle == fromHandle(window)) {
      top.title = text ? text : "";
      return;
    }
  }
  if (hostsim::DialogRecord* dialog = dialogOf(window, "setWindowTitle")) dialog->title = text ? text : "";
}

void setCursorShape(CursorShape shape) { world().cursors.push_back(shape); }

}  // namespace plat
