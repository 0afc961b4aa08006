// The simulated modal dialog: the controls of the wizard's two templates,
// the modal loop that feeds the script's steps to the dialog procedure, and a
// record of every control's state.
#include <iterator>

#include "platform/host/host_world.h"

namespace hostsim::detail {

namespace {

constexpr int kStatusLineId = 1001;
constexpr intptr_t kScriptRanOut = -99;

struct TemplateControl {
  int id;
  const char* className;
  const char* text;
  bool tabStop;
};

constexpr TemplateControl kTemplate100[] = {
    {1, "button", "次へ", true},
    {2, "button", "中止", true},
    {4, "button", "戻る", true},
    {1001, "static", "Info", false},
};

constexpr TemplateControl kTemplate101[] = {
    {1, "button", "次へ", true},         {2, "button", "中止", true},
    {4, "button", "戻る", true},         {1001, "static", "Info", false},
    {1000, "edit", "", false},           {1002, "button", "同意する", false},
    {1003, "button", "同意しない", false},
};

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

ControlState* controlOf(DialogRecord* dialog, int id) {
  if (!dialog) return nullptr;
  for (ControlState& control : dialog->controls) {
    if (control.id == id) return &control;
  }
  return nullptr;
}

intptr_t deliver(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  const World& w = world();
  const plat::DialogProc proc = w.openDialog->proc;
  const plat::Window window = w.dialogs[w.openDialog->recordIndex].window;
  return proc(window, message, wParam, lParam);
}

void pressNow(int id, const char* how) {
  DialogRecord* dialog = openRecord();
  if (!dialog) {
    recordScriptError(std::string(how) + "(" + std::to_string(id) + "): no dialog is open");
    return;
  }
  const ControlState* control = controlOf(dialog, id);
  const char* problem = !control ? "the dialog has no such control"
                        : !control->enabled ? "the control is disabled"
                        : !control->visible ? "the control is hidden"
                                            : nullptr;
  if (problem) {
    recordScriptError(std::string(how) + "(" + std::to_string(id) + "): " + problem +
                      " (use sendCommand to deliver the command anyway)");
    return;
  }
  deliver(plat::kMsgCommand, static_cast<uintptr_t>(id), 0);
}

void commandNow(uintptr_t wParam, const char* how) {
  if (!openRecord()) {
    recordScriptError(std::string(how) + "(" + std::to_string(wParam) + "): no dialog is open");
    return;
  }
  deliver(plat::kMsgCommand, wParam, 0);
}

// The dialog manager's focus after WM_INITDIALOG returned TRUE: the first
// enabled, visible control with a tab stop.
void focusFirstTabStop(DialogRecord& dialog, const std::vector<ControlExtra>& extras) {
  for (size_t at = 0; at < dialog.controls.size(); ++at) {
    ControlState& control = dialog.controls[at];
    if (extras[at].tabStop && control.enabled && control.visible) {
      control.focused = true;
      return;
    }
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
    switch (step.kind) {
      case StepKind::Press:
        pressNow(static_cast<int>(step.wParam), "pressButton");
        break;
      case StepKind::Command:
        commandNow(step.wParam, "sendCommand");
        break;
      case StepKind::Action:
        if (step.action) step.action();
        break;
      case StepKind::Answer:
        break;
    }
  }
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

void pressButtonNow(int id) { pressNow(id, "pressButtonNow"); }

void sendCommandNow(uintptr_t wParam) { commandNow(wParam, "sendCommandNow"); }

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
    open.extras.push_back(ControlExtra{control->tabStop});
  }
  w.dialogs.push_back(std::move(record));
  w.openDialog = std::move(open);
  hostsim::DialogRecord& dialog = w.dialogs.back();

  if (proc(dialog.window, kMsgInitDialog, 0, param) != 0) focusFirstTabStop(dialog, w.openDialog->extras);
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
  if (hostsim::ControlState* control = controlOf(dialogOf(dialogWindow, "enableControl"), id)) control->enabled = enable != 0;
}

void showControl(Window dialogWindow, int id, int show) {
  if (hostsim::ControlState* control = controlOf(dialogOf(dialogWindow, "showControl"), id)) control->visible = show != 0;
}

void focusControl(Window dialogWindow, int id) {
  hostsim::DialogRecord* dialog = dialogOf(dialogWindow, "focusControl");
  if (!dialog) return;
  // SetFocus(GetDlgItem(...)) with a missing control is SetFocus(nullptr):
  // the focus goes nowhere.
  for (hostsim::ControlState& control : dialog->controls) control.focused = control.id == id;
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
