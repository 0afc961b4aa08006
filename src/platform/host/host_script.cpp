// The scripted user: one queue of steps, and the message boxes that take
// their answers from it.
#include "platform/host/host_world.h"

namespace hostsim::detail {

namespace {

void pushStep(ScriptStep step) { world().script.push_back(std::move(step)); }

// A dialog input made at the time `when` gives.
void pushTimedStep(StepKind kind, uintptr_t wParam, When when) {
  ScriptStep step;
  step.kind = kind;
  step.wParam = wParam;
  step.when = when;
  pushStep(std::move(step));
}

// A message box owned by a window that does not exist fails on Windows
// without showing anything.
bool isLiveWindow(plat::Window window) {
  if (!window) return true;
  const World& w = world();
  const uintptr_t handle = fromHandle(window);
  if (w.openDialog && w.dialogs[w.openDialog->recordIndex].window == window) return true;
  for (const ShownBox& box : w.shownBoxes) {
    if (box.handle == handle) return true;
  }
  for (const TopWindow& top : w.windows) {
    if (top.handle == handle) return true;
  }
  return false;
}

}  // namespace

}  // namespace hostsim::detail

namespace hostsim {

using namespace detail;

void answerMessageBox(int answer, std::function<void()> whileShown) {
  ScriptStep step;
  step.kind = StepKind::Answer;
  step.answer = answer;
  step.action = std::move(whileShown);
  pushStep(std::move(step));
}

void pressButton(int id, When when) { pushTimedStep(StepKind::Press, static_cast<uintptr_t>(id), when); }

void doubleClickButton(int id) {
  pressButton(id);
  pushTimedStep(StepKind::SecondClick, static_cast<uintptr_t>(id), rightAfter(kDoubleClickGap));
}

void sendCommand(uintptr_t wParam, When when) { pushTimedStep(StepKind::Command, wParam, when); }

void sendCommandUntimed(uintptr_t wParam, When when) { pushTimedStep(StepKind::UntimedCommand, wParam, when); }

void pressKey(Key key, When when) {
  ScriptStep step;
  step.kind = StepKind::Key;
  step.key = key;
  step.when = when;
  pushStep(std::move(step));
}

void clickCloseBox(When when) { pushTimedStep(StepKind::Close, 0, when); }

void runStep(std::function<void()> action) {
  ScriptStep step;
  step.kind = StepKind::Action;
  step.action = std::move(action);
  pushStep(std::move(step));
}

void answerEveryMessageBox(int answer) { world().standingAnswer = answer; }

void setNextShellCopy(CopyOutcome outcome) { world().copyOutcomes.push_back(outcome); }

const std::vector<MessageBoxRecord>& messageBoxes() { return world().messageBoxes; }

}  // namespace hostsim

namespace plat {

using namespace hostsim::detail;

int showMessageBox(Window owner, const char* text, const char* caption, uint32_t type) {
  World& w = world();
  const std::string shownText = text ? text : "";
  if (!isLiveWindow(owner)) {
    recordMisuse("message box \"" + shownText + "\" owned by a window that does not exist");
    return 0;
  }
  // MessageBoxA shows "Error" for a null caption.
  const std::string shownCaption = caption ? caption : "Error";
  w.messageBoxes.push_back(hostsim::MessageBoxRecord{shownText, shownCaption, type, owner});
  if (w.script.empty() || w.script.front().kind != StepKind::Answer) {
    if (w.standingAnswer != 0) return w.standingAnswer;
    recordScriptError("unexpected message box \"" + shownText + "\"" +
                      (w.script.empty() ? std::string(": the script is empty") : std::string(": the next step is no answer")));
    return kIdCancel;
  }
  ScriptStep step = std::move(w.script.front());
  w.script.pop_front();
  w.shownBoxes.push_back(ShownBox{newHandle(), shownCaption});
  if (step.action) step.action();
  world().shownBoxes.pop_back();
  return step.answer;
}

}  // namespace plat
