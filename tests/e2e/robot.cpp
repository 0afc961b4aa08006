// The end-to-end robot: plays the player in front of the updater.
//
//   robot.exe [--print] [--timeout SECONDS] [--signals FOLDER] SCRIPT -- PROGRAM [ARGS...]
//
// It starts PROGRAM (at the script's first `start`, or before the first step
// when the script has none) and follows SCRIPT step by step: it waits for the
// wizard and the message boxes by caption, reads their texts and states, and
// acts as a person does: `press` posts the button's command to the window;
// `click`, `double-click`, `key` and `click-close` are real mouse and key
// input (SendInput) that the system hit-tests and routes to the focus. Like a
// person, the robot reads a page before it acts on it: every one of these
// steps first waits until the window has shown the same for longer than the
// double-click time.
// A step that does not come true within its time limit fails the scenario
// with the step and what the screen shows; the robot then ends the programs
// it started. Exit code: 0 when every step held, 1 when one failed, 2 on a
// bad command line or script.
//
// Steps (CAPTION, TEXT, CLASS, TITLE, PATH and NAME are quoted when they hold
// blanks; ID is a control id, decimal or 0x hex):
//   start [NAME]                  start another copy of PROGRAM ("main" first)
//   window CAPTION                wait for a dialog with that caption; make it current
//   expect-box CAPTION TEXT       wait for a message box with that caption and text; current
//   answer ok|cancel              press OK or Cancel on the current message box; wait until it closes
//   expect-text ID TEXT           the control's text equals TEXT (polled)
//   expect-text-has ID TEXT       the control's text contains TEXT
//   expect-enabled ID 0|1         enabled state
//   expect-checked ID 0|1         radio or check state
//   expect-visible ID 0|1         visible state
//   expect-absent ID              the current window has no such control
//   expect-focus ID               that control has the keyboard focus
//   press ID                      wait until the button is visible and enabled, then post its command
//   post-command ID               post the command even to a disabled button
//   click ID                      wait as press does, then click the button with the mouse
//   double-click ID               likewise, two clicks 100 ms apart
//   key NAME [NAME...]            press keys in the current window: enter, escape, tab,
//                                 space or alt+f4; several go in one batch, so the later
//                                 ones wait in the queue while the program acts on the first
//   hold-key NAME MILLISECONDS    hold a key down (not alt+f4), with the keyboard's repeats
//   click-close                   click the current window's close box
//   make-window CLASS TITLE [hidden]  create a top-level window (the running game)
//   close-window [TITLE]          destroy the last made window (or the one with TITLE)
//   expect-game-visible TITLE 0|1 visible state of a window made by the robot
//   count-windows CAPTION N       exactly N dialogs with that caption are open
//   signal NAME                   handshake with the script outside: writes FOLDER\NAME.req,
//                                 waits for FOLDER\NAME.ack and removes it
//   wait-file PATH                wait until PATH exists
//   sleep MILLISECONDS
//   show                          print the current window
//   expect-exit CODE [NAME]       wait for the process to end; compare its exit code
// Any waiting step takes timeout=SECONDS.
//
// With --print every new screen is printed (UTF-8) as it appears, with the
// robot's clicks between them: the demo's view of a run.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "robot_input.h"
#include "robot_screen.h"
#include "robot_script.h"

namespace {

struct Process {
  std::wstring name;
  HANDLE handle = nullptr;
  DWORD id = 0;
};

struct MadeWindow {
  HWND window = nullptr;
  std::wstring title;
};

struct Robot {
  bool print = false;
  int defaultTimeoutSeconds = 20;
  std::wstring signalFolder;
  std::wstring commandLine;
  std::vector<Process> processes;
  std::vector<MadeWindow> madeWindows;
  HWND current = nullptr;
  std::wstring lastPrinted;
  // Set by a failing check: what was seen instead.
  std::wstring seen;
};

// ---- output ------------------------------------------------------------------

void writeText(DWORD which, const std::wstring& text) {
  HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(handle, &mode)) {
    WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  std::string bytes = utf8FromWide(text);
  WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void say(const std::wstring& text) { writeText(STD_OUTPUT_HANDLE, text); }
void complain(const std::wstring& text) { writeText(STD_ERROR_HANDLE, text); }

// ---- waiting -------------------------------------------------------------------

// Serves the robot's own windows (the game it plays) while it waits.
void pumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void pause(DWORD milliseconds) {
  MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
  pumpMessages();
}

// Polls `holds` until it returns true or the time is up.
template <typename Check>
bool waitUntil(Robot& robot, const ScriptStep& step, Check holds) {
  int seconds = step.timeoutSeconds > 0 ? step.timeoutSeconds : robot.defaultTimeoutSeconds;
  ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
  while (true) {
    pumpMessages();
    robot.seen.clear();
    if (holds()) return true;
    if (GetTickCount64() >= deadline) return false;
    pause(40);
  }
}

// ---- processes -----------------------------------------------------------------

std::vector<DWORD> processIds(const Robot& robot) {
  std::vector<DWORD> ids;
  for (const Process& process : robot.processes) ids.push_back(process.id);
  return ids;
}

Process* findProcess(Robot& robot, const std::wstring& name) {
  for (Process& process : robot.processes) {
    if (process.name == name) return &process;
  }
  return nullptr;
}

bool isRunning(const Process& process) { return WaitForSingleObject(process.handle, 0) == WAIT_TIMEOUT; }

bool anyRunning(const Robot& robot) {
  for (const Process& process : robot.processes) {
    if (isRunning(process)) return true;
  }
  return false;
}

// Quotes one argument for a Windows command line.
std::wstring quoteArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

bool startProgram(Robot& robot, const std::wstring& name, std::wstring& error) {
  if (findProcess(robot, name) != nullptr) {
    error = L"a process named " + name + L" was started before";
    return false;
  }
  std::wstring commandLine = robot.commandLine;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &info)) {
    error = L"cannot start " + robot.commandLine + L" (error " + std::to_wstring(GetLastError()) + L")";
    return false;
  }
  CloseHandle(info.hThread);
  robot.processes.push_back({name, info.hProcess, info.dwProcessId});
  if (robot.print) say(L"> start " + name + L"\n");
  return true;
}

void endPrograms(Robot& robot) {
  for (Process& process : robot.processes) {
    if (isRunning(process)) {
      TerminateProcess(process.handle, 255);
      WaitForSingleObject(process.handle, 5000);
    }
  }
}

std::wstring exitNotes(const Robot& robot) {
  std::wstring notes;
  for (const Process& process : robot.processes) {
    if (isRunning(process)) continue;
    DWORD code = 0;
    GetExitCodeProcess(process.handle, &code);
    notes += L"  (" + process.name + L" has exited with code " + std::to_wstring(code) + L")\n";
  }
  return notes;
}

// ---- screens -------------------------------------------------------------------

std::wstring describeAll(const Robot& robot) {
  std::wstring out;
  for (HWND dialog : listDialogs(processIds(robot))) out += describeDialog(dialog, true);
  return out.empty() ? L"  (no window open)\n" : out;
}

// Prints the current window when it shows something new.
void printScreen(Robot& robot) {
  if (!robot.print || robot.current == nullptr || !IsWindow(robot.current)) return;
  std::wstring screen = describeDialog(robot.current, false);
  if (screen == robot.lastPrinted) return;
  robot.lastPrinted = screen;
  say(screen);
}

// ---- the steps -----------------------------------------------------------------

bool parseNumber(const std::wstring& text, long long& value) {
  if (text.empty()) return false;
  wchar_t* end = nullptr;
  value = std::wcstoll(text.c_str(), &end, 0);
  return end != nullptr && *end == 0;
}

bool parseFlag(const std::wstring& text, bool& flag) {
  if (text != L"0" && text != L"1") return false;
  flag = text == L"1";
  return true;
}

// Dialogs with that caption, message boxes only when `boxes`; the enabled
// one first (a wizard under its own message box is disabled).
HWND findDialog(const Robot& robot, const std::wstring& caption, bool boxesOnly) {
  HWND disabled = nullptr;
  for (HWND dialog : listDialogs(processIds(robot))) {
    if (readCaption(dialog) != caption) continue;
    if (boxesOnly && !isMessageBox(dialog)) continue;
    if (IsWindowEnabled(dialog)) return dialog;
    if (disabled == nullptr) disabled = dialog;
  }
  return disabled;
}

HWND currentControl(Robot& robot, const std::wstring& idText) {
  long long id = 0;
  if (robot.current == nullptr || !IsWindow(robot.current)) {
    robot.seen = L"no current window";
    return nullptr;
  }
  if (!parseNumber(idText, id)) {
    robot.seen = L"bad control id " + idText;
    return nullptr;
  }
  HWND control = findControl(robot.current, static_cast<int>(id));
  if (control == nullptr) robot.seen = L"no control " + idText;
  return control;
}

std::wstring showText(const std::wstring& text) {
  std::wstring shown;
  for (wchar_t c : text) {
    if (c == L'\r') shown += L"\\r";
    else if (c == L'\n') shown += L"\\n";
    else shown += c;
  }
  return L"\"" + shown + L"\"";
}

MadeWindow* findMadeWindow(Robot& robot, const std::wstring& title) {
  for (size_t i = robot.madeWindows.size(); i-- > 0;) {
    if (title.empty() || robot.madeWindows[i].title == title) return &robot.madeWindows[i];
  }
  return nullptr;
}

bool makeWindow(Robot& robot, const ScriptStep& step) {
  const std::wstring& cls = step.args[0];
  WNDCLASSW windowClass{};
  if (!GetClassInfoW(GetModuleHandleW(nullptr), cls.c_str(), &windowClass)) {
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = cls.c_str();
    if (!RegisterClassW(&windowClass)) {
      robot.seen = L"cannot register the window class";
      return false;
    }
  }
  bool hidden = step.args.size() > 2 && step.args[2] == L"hidden";
  if (step.args.size() > 2 && !hidden) {
    robot.seen = L"the third argument can only be hidden";
    return false;
  }
  HWND window = CreateWindowExW(0, cls.c_str(), step.args[1].c_str(),
                                WS_OVERLAPPEDWINDOW | (hidden ? 0 : WS_VISIBLE), CW_USEDEFAULT,
                                CW_USEDEFAULT, 320, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) {
    robot.seen = L"cannot create the window";
    return false;
  }
  robot.madeWindows.push_back({window, step.args[1]});
  if (robot.print) say(L"> the game runs: window \"" + step.args[1] + L"\"\n");
  return true;
}

bool closeWindow(Robot& robot, const ScriptStep& step) {
  std::wstring title = step.args.empty() ? L"" : step.args[0];
  MadeWindow* made = findMadeWindow(robot, title);
  if (made == nullptr) {
    robot.seen = L"no such window made by the robot";
    return false;
  }
  if (robot.print) say(L"> the game is closed\n");
  DestroyWindow(made->window);
  robot.madeWindows.erase(robot.madeWindows.begin() + (made - robot.madeWindows.data()));
  pumpMessages();
  return true;
}

bool fileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool signalOutside(Robot& robot, const ScriptStep& step) {
  if (robot.signalFolder.empty()) {
    robot.seen = L"no --signals folder given";
    return false;
  }
  std::wstring request = robot.signalFolder + L"\\" + step.args[0] + L".req";
  std::wstring answer = robot.signalFolder + L"\\" + step.args[0] + L".ack";
  // The request holds the moment of the signal (seconds of the performance
  // counter), so that the scenario can time steps without its own polling
  // delay; it is written under another name first and then moved into place,
  // so that it is never seen half written.
  LARGE_INTEGER frequency;
  LARGE_INTEGER counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  char moment[64];
  const int length = std::snprintf(moment, sizeof moment, "%.6f\n",
                                   static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart));
  const std::wstring written = request + L".new";
  HANDLE file = CreateFileW(written.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  DWORD done = 0;
  const bool ok = file != INVALID_HANDLE_VALUE && WriteFile(file, moment, static_cast<DWORD>(length), &done, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (!ok || !MoveFileExW(written.c_str(), request.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    robot.seen = L"cannot write " + request;
    return false;
  }
  if (robot.print) say(L"> " + step.args[0] + L"\n");
  bool answered = waitUntil(robot, step, [&] { return fileExists(answer); });
  if (!answered) {
    robot.seen = L"no answer in " + answer;
    return false;
  }
  DeleteFileW(answer.c_str());
  return true;
}

// Waits until the current window has shown the same for longer than the
// double-click time: a person reads a page before acting on it, and the
// wizard ignores input that comes sooner after a page change.
bool waitForStillScreen(Robot& robot, const ScriptStep& step) {
  const ULONGLONG stillFor = GetDoubleClickTime() + 100;
  std::wstring last;
  ULONGLONG since = 0;
  return waitUntil(robot, step, [&] {
    if (robot.current == nullptr || !IsWindow(robot.current)) {
      robot.seen = L"no current window";
      return false;
    }
    std::wstring screen = describeDialog(robot.current, false);
    ULONGLONG now = GetTickCount64();
    if (screen != last || since == 0) {
      last = screen;
      since = now;
    }
    if (now - since >= stillFor) return true;
    robot.seen = L"the window keeps changing";
    return false;
  });
}

// Waits until the button can be pressed and the screen is still; null when
// that does not come true.
HWND readyButton(Robot& robot, const ScriptStep& step, bool evenDisabled) {
  HWND control = nullptr;
  bool ready = waitUntil(robot, step, [&] {
    control = currentControl(robot, step.args[0]);
    if (control == nullptr) return false;
    if (evenDisabled) return true;
    if (!IsWindowVisible(control)) robot.seen = L"the button is hidden";
    else if (!IsWindowEnabled(control)) robot.seen = L"the button is disabled";
    else return true;
    return false;
  });
  if (!ready || !waitForStillScreen(robot, step)) return nullptr;
  printScreen(robot);
  return control;
}

bool pressButton(Robot& robot, const ScriptStep& step, bool evenDisabled) {
  HWND control = readyButton(robot, step, evenDisabled);
  if (control == nullptr) return false;
  if (robot.print) say(L"> press [" + readControlText(control) + L"]\n");
  int id = GetDlgCtrlID(control) & 0xFFFF;
  PostMessageW(robot.current, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
  return true;
}

bool toFront(Robot& robot) {
  if (bringToFront(robot.current)) return true;
  robot.seen = L"the window does not come to the foreground";
  return false;
}

// Ready for keys or a click on the window itself: the screen is still, it is
// printed, and the window is in front, where the keys go.
bool readyForInput(Robot& robot, const ScriptStep& step) {
  if (!waitForStillScreen(robot, step)) return false;
  printScreen(robot);
  return toFront(robot);
}

bool clickButton(Robot& robot, const ScriptStep& step, int count) {
  HWND control = readyButton(robot, step, false);
  if (control == nullptr || !toFront(robot)) return false;
  if (robot.print) say(std::wstring(count == 2 ? L"> double-click [" : L"> click [") + readControlText(control) + L"]\n");
  if (clickAt(centreOf(control), count, 100)) return true;
  robot.seen = L"the system refused the mouse input";
  return false;
}

bool pressKeys(Robot& robot, const ScriptStep& step) {
  for (const std::wstring& name : step.args) {
    if (!isKeyName(name)) {
      robot.seen = L"no such key (enter, escape, tab, space, alt+f4)";
      return false;
    }
  }
  if (!readyForInput(robot, step)) return false;
  std::wstring names;
  for (const std::wstring& name : step.args) names += L" " + name;
  if (robot.print) say(L"> key" + names + L"\n");
  if (pressNamedKeys(step.args)) return true;
  robot.seen = L"the system refused the key input";
  return false;
}

bool holdKey(Robot& robot, const ScriptStep& step) {
  long long heldMs = 0;
  if (!isKeyName(step.args[0]) || step.args[0] == L"alt+f4" || !parseNumber(step.args[1], heldMs) ||
      heldMs <= 0) {
    robot.seen = L"hold-key takes enter, escape, tab or space and a time in milliseconds";
    return false;
  }
  if (!readyForInput(robot, step)) return false;
  if (robot.print) say(L"> hold " + step.args[0] + L" for " + step.args[1] + L" ms\n");
  if (holdNamedKey(step.args[0], static_cast<DWORD>(heldMs))) return true;
  robot.seen = L"the system refused the key input";
  return false;
}

bool clickCloseBox(Robot& robot, const ScriptStep& step) {
  if (!readyForInput(robot, step)) return false;
  POINT point{};
  if (!findCloseBox(robot.current, point)) {
    robot.seen = L"the window has no close box";
    return false;
  }
  if (robot.print) say(L"> click the close box\n");
  if (clickAt(point, 1, 0)) return true;
  robot.seen = L"the system refused the mouse input";
  return false;
}

bool answerBox(Robot& robot, const ScriptStep& step) {
  int id = step.args[0] == L"ok" ? IDOK : step.args[0] == L"cancel" ? IDCANCEL : 0;
  if (id == 0) {
    robot.seen = L"answer takes ok or cancel";
    return false;
  }
  HWND box = robot.current;
  if (box == nullptr || !IsWindow(box) || !isMessageBox(box)) {
    robot.seen = L"the current window is no message box";
    return false;
  }
  HWND button = findControl(box, id);
  if (button == nullptr) {
    robot.seen = L"the message box has no such button";
    return false;
  }
  if (robot.print) say(L"> press [" + readControlText(button) + L"]\n");
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  robot.current = nullptr;
  if (!waitUntil(robot, step, [&] { return !IsWindow(box) || !IsWindowVisible(box); })) {
    robot.current = box;
    robot.seen = L"the message box stays open";
    return false;
  }
  return true;
}

bool expectExit(Robot& robot, const ScriptStep& step) {
  long long expected = 0;
  if (!parseNumber(step.args[0], expected)) {
    robot.seen = L"bad exit code";
    return false;
  }
  std::wstring name = step.args.size() > 1 ? step.args[1] : L"main";
  Process* process = findProcess(robot, name);
  if (process == nullptr) {
    robot.seen = L"no process named " + name;
    return false;
  }
  if (!waitUntil(robot, step, [&] { return !isRunning(*process); })) {
    robot.seen = name + L" is still running";
    return false;
  }
  DWORD code = 0;
  GetExitCodeProcess(process->handle, &code);
  if (robot.print) say(L"> " + name + L" has exited with code " + std::to_wstring(code) + L"\n");
  if (static_cast<long long>(code) != expected) {
    robot.seen = name + L" exited with code " + std::to_wstring(code);
    return false;
  }
  return true;
}

// Waits for a dialog; fails at once when every program has ended.
bool waitForDialog(Robot& robot, const ScriptStep& step, bool boxesOnly, const std::wstring* text) {
  const std::wstring& caption = step.args[0];
  HWND found = nullptr;
  waitUntil(robot, step, [&] {
    HWND dialog = findDialog(robot, caption, boxesOnly);
    if (dialog != nullptr && text != nullptr) {
      std::wstring shown = readControlText(findControl(dialog, kMessageTextId));
      if (shown != *text) {
        robot.seen = L"the box says " + showText(shown);
        dialog = nullptr;
      }
    }
    if (dialog != nullptr) {
      found = dialog;
      return true;
    }
    if (anyRunning(robot)) return false;
    if (robot.seen.empty()) robot.seen = L"no program is running any more";
    return true;
  });
  if (found == nullptr) return false;
  robot.current = found;
  printScreen(robot);
  return true;
}

bool runStep(Robot& robot, const ScriptStep& step) {
  const std::wstring& command = step.command;
  const std::vector<std::wstring>& args = step.args;
  if (command == L"start") {
    std::wstring error;
    if (!startProgram(robot, args.empty() ? L"main" : args[0], error)) {
      robot.seen = error;
      return false;
    }
    return true;
  }
  if (command == L"window") {
    robot.current = nullptr;
    return waitForDialog(robot, step, false, nullptr);
  }
  if (command == L"expect-box") {
    robot.current = nullptr;
    return waitForDialog(robot, step, true, &args[1]);
  }
  if (command == L"answer") return answerBox(robot, step);
  if (command == L"expect-text" || command == L"expect-text-has") {
    bool whole = command == L"expect-text";
    bool held = waitUntil(robot, step, [&] {
      HWND control = currentControl(robot, args[0]);
      if (control == nullptr) return false;
      bool ok = false;
      std::wstring text = readControlText(control, &ok);
      if (ok && (whole ? text == args[1] : text.find(args[1]) != std::wstring::npos)) return true;
      robot.seen = ok ? L"the text is " + showText(text) : L"the program does not answer";
      return false;
    });
    if (held) printScreen(robot);
    return held;
  }
  if (command == L"expect-enabled" || command == L"expect-visible" || command == L"expect-checked") {
    bool wanted = false;
    if (!parseFlag(args[1], wanted)) {
      robot.seen = L"the state is 0 or 1";
      return false;
    }
    bool held = waitUntil(robot, step, [&] {
      HWND control = currentControl(robot, args[0]);
      if (control == nullptr) return false;
      int state = command == L"expect-enabled"   ? (IsWindowEnabled(control) ? 1 : 0)
                  : command == L"expect-visible" ? (IsWindowVisible(control) ? 1 : 0)
                                                 : readChecked(control);
      if (state == (wanted ? 1 : 0)) return true;
      robot.seen = state < 0 ? L"the program does not answer" : L"the state is " + std::to_wstring(state);
      return false;
    });
    if (held) printScreen(robot);
    return held;
  }
  if (command == L"expect-absent") {
    if (robot.current == nullptr || !IsWindow(robot.current)) {
      robot.seen = L"no current window";
      return false;
    }
    long long id = 0;
    if (!parseNumber(args[0], id) || findControl(robot.current, static_cast<int>(id)) != nullptr) {
      robot.seen = L"the control is there";
      return false;
    }
    return true;
  }
  if (command == L"expect-focus") {
    return waitUntil(robot, step, [&] {
      HWND control = currentControl(robot, args[0]);
      if (control == nullptr) return false;
      HWND focus = focusedControl(robot.current);
      if (focus == control) return true;
      robot.seen = focus == nullptr ? L"nothing has the focus"
                                    : L"the focus is on #" + std::to_wstring(GetDlgCtrlID(focus) & 0xFFFF);
      return false;
    });
  }
  if (command == L"press") return pressButton(robot, step, false);
  if (command == L"post-command") return pressButton(robot, step, true);
  if (command == L"click") return clickButton(robot, step, 1);
  if (command == L"double-click") return clickButton(robot, step, 2);
  if (command == L"key") return pressKeys(robot, step);
  if (command == L"hold-key") return holdKey(robot, step);
  if (command == L"click-close") return clickCloseBox(robot, step);
  if (command == L"make-window") return makeWindow(robot, step);
  if (command == L"close-window") return closeWindow(robot, step);
  if (command == L"expect-game-visible") {
    bool wanted = false;
    if (!parseFlag(args[1], wanted)) {
      robot.seen = L"the state is 0 or 1";
      return false;
    }
    return waitUntil(robot, step, [&] {
      MadeWindow* made = findMadeWindow(robot, args[0]);
      if (made == nullptr) {
        robot.seen = L"no such window made by the robot";
        return false;
      }
      return (IsWindowVisible(made->window) != FALSE) == wanted;
    });
  }
  if (command == L"count-windows") {
    long long wanted = 0;
    if (!parseNumber(args[1], wanted)) {
      robot.seen = L"bad count";
      return false;
    }
    return waitUntil(robot, step, [&] {
      long long count = 0;
      for (HWND dialog : listDialogs(processIds(robot))) count += readCaption(dialog) == args[0] ? 1 : 0;
      if (count == wanted) return true;
      robot.seen = std::to_wstring(count) + L" such windows are open";
      return false;
    });
  }
  if (command == L"signal") return signalOutside(robot, step);
  if (command == L"wait-file") return waitUntil(robot, step, [&] { return fileExists(args[0]); });
  if (command == L"sleep") {
    long long milliseconds = 0;
    if (!parseNumber(args[0], milliseconds) || milliseconds < 0) {
      robot.seen = L"bad duration";
      return false;
    }
    ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    while (GetTickCount64() < until) pause(20);
    return true;
  }
  if (command == L"show") {
    if (robot.current == nullptr || !IsWindow(robot.current)) {
      robot.seen = L"no current window";
      return false;
    }
    say(describeDialog(robot.current, false));
    return true;
  }
  if (command == L"expect-exit") return expectExit(robot, step);
  robot.seen = L"unknown command";
  return false;
}

bool readWholeFile(const std::wstring& path, std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[4096];
  DWORD done = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &done, nullptr) != FALSE) && done > 0) bytes.append(buffer, done);
  CloseHandle(file);
  return ok;
}

int usage() {
  complain(L"usage: robot.exe [--print] [--timeout SECONDS] [--signals FOLDER] SCRIPT -- PROGRAM [ARGS...]\n");
  return 2;
}

bool hasStart(const std::vector<ScriptStep>& steps) {
  for (const ScriptStep& step : steps) {
    if (step.command == L"start") return true;
  }
  return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  SetConsoleOutputCP(CP_UTF8);
  Robot robot;
  std::wstring scriptPath;
  int i = 1;
  for (; i < argc; ++i) {
    std::wstring arg = argv[i];
    if (arg == L"--") break;
    if (arg == L"--print") {
      robot.print = true;
    } else if (arg == L"--timeout" && i + 1 < argc) {
      robot.defaultTimeoutSeconds = _wtoi(argv[++i]);
      if (robot.defaultTimeoutSeconds <= 0) return usage();
    } else if (arg == L"--signals" && i + 1 < argc) {
      robot.signalFolder = argv[++i];
    } else if (scriptPath.empty() && arg.rfind(L"--", 0) != 0) {
      scriptPath = arg;
    } else {
      return usage();
    }
  }
  if (scriptPath.empty() || i + 1 >= argc) return usage();
  for (int j = i + 1; j < argc; ++j) {
    if (j > i + 1) robot.commandLine += L" ";
    robot.commandLine += quoteArgument(argv[j]);
  }

  std::string scriptBytes;
  if (!readWholeFile(scriptPath, scriptBytes)) {
    complain(L"robot: cannot read " + scriptPath + L"\n");
    return 2;
  }
  std::vector<ScriptStep> steps;
  std::wstring error;
  if (!parseScript(scriptBytes, steps, error)) {
    complain(L"robot: " + scriptPath + L": " + error + L"\n");
    return 2;
  }

  if (!hasStart(steps) && !startProgram(robot, L"main", error)) {
    complain(L"robot: " + error + L"\n");
    return 1;
  }
  for (const ScriptStep& step : steps) {
    if (runStep(robot, step)) continue;
    complain(L"robot: line " + std::to_wstring(step.line) + L": " + step.source + L"\n  failed: " + robot.seen +
             L"\n  screen:\n" + describeAll(robot) + exitNotes(robot));
    endPrograms(robot);
    return 1;
  }
  for (const Process& process : robot.processes) {
    if (!isRunning(process)) continue;
    complain(L"robot: " + process.name + L" is still running at the end of the script\n  screen:\n" +
             describeAll(robot));
    endPrograms(robot);
    return 1;
  }
  return 0;
}
