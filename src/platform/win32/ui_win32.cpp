// User interface services: message boxes, top-level windows, the modal
// dialog and its controls, and the cursor.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/win32_handles.h"

namespace plat {

using win32::fromHwnd;
using win32::toHwnd;

namespace {

// Every message box and dialog of the updater answers only input that the
// player made to it. A key struck or a button clicked before it opened waited
// in the queue while the updater worked (the second stroke of Enter struck
// twice on the confirmation page, made while the update ran): given to a
// failure notice, it would close the notice unseen. A held key repeats:
// Enter held on the start page would press 次へ on every page after it. Both
// are dropped in the modal loop (a message-filter hook on this thread), before
// the dialog manager turns them into a button's command. Repeats of the keys
// that move or scroll (Tab, the arrows) still count.
struct ModalInputFilter {
  HHOOK hook = nullptr;
  int depth = 0;       // modal loops open, a message box inside the wizard being two
  DWORD openedAt = 0;  // GetTickCount when the innermost one opened
};
ModalInputFilter modalInput;

bool isPressOrClick(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK) ||
         (message >= WM_NCLBUTTONDOWN && message <= WM_NCMBUTTONDBLCLK);
}

// The previous-key-state bit (30) of a key-down is set when the key was
// already down: the keyboard's repeat of a held key.
bool isRepeatOfActingKey(const MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  if ((static_cast<uint64_t>(msg.lParam) & (uint64_t{1} << 30)) == 0) return false;
  return msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE || msg.wParam == VK_SPACE || msg.wParam == VK_F4;
}

bool isMadeBeforeOpened(const MSG& msg) {
  return isPressOrClick(msg.message) && static_cast<int32_t>(msg.time - modalInput.openedAt) < 0;
}

LRESULT CALLBACK filterModalInput(int code, WPARAM wParam, LPARAM lParam) {
  if (code == MSGF_DIALOGBOX) {
    const MSG& msg = *reinterpret_cast<const MSG*>(lParam);
    if (isRepeatOfActingKey(msg) || isMadeBeforeOpened(msg)) return TRUE;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Held for the life of one modal loop.
class ModalInputScope {
 public:
  ModalInputScope() : outerOpenedAt_(modalInput.openedAt) {
    modalInput.openedAt = GetTickCount();
    if (modalInput.depth++ == 0) {
      modalInput.hook = SetWindowsHookExW(WH_MSGFILTER, filterModalInput, nullptr, GetCurrentThreadId());
    }
  }
  ~ModalInputScope() {
    modalInput.openedAt = outerOpenedAt_;
    if (--modalInput.depth == 0 && modalInput.hook != nullptr) {
      UnhookWindowsHookEx(modalInput.hook);
      modalInput.hook = nullptr;
    }
  }
  ModalInputScope(const ModalInputScope&) = delete;
  ModalInputScope& operator=(const ModalInputScope&) = delete;

 private:
  DWORD outerOpenedAt_;
};

}  // namespace

int showMessageBox(Window owner, const char* text, const char* caption, uint32_t type) {
  ModalInputScope scope;
  return MessageBoxA(toHwnd(owner), text, caption, type);
}

Window findTopLevelWindow(const char* className, const char* title) {
  return fromHwnd(FindWindowA(className, title));
}

void bringWindowToFront(Window window) {
  ShowWindow(toHwnd(window), SW_SHOW);
  SetForegroundWindow(toHwnd(window));
}

intptr_t runModalDialog(Instance instance, int templateId, Window owner, DialogProc proc, intptr_t param) {
  // The seam's procedure has the DLGPROC signature with the handle types
  // spelled differently; x64 has one calling convention, so the call is the
  // same. The cast goes through the generic function pointer type.
  DLGPROC dialogProc = reinterpret_cast<DLGPROC>(reinterpret_cast<void (*)()>(proc));
  ModalInputScope scope;
  return DialogBoxParamA(win32::toHinstance(instance), MAKEINTRESOURCEA(templateId), toHwnd(owner),
                         dialogProc, param);
}

void endDialog(Window window, intptr_t result) { EndDialog(toHwnd(window), result); }

void setControlText(Window dialog, int id, const char* text) { SetDlgItemTextA(toHwnd(dialog), id, text); }

void enableControl(Window dialog, int id, int enable) {
  EnableWindow(GetDlgItem(toHwnd(dialog), id), enable ? TRUE : FALSE);
}

void showControl(Window dialog, int id, int show) {
  ShowWindow(GetDlgItem(toHwnd(dialog), id), show ? SW_SHOW : SW_HIDE);
}

void focusControl(Window dialog, int id) {
  HWND control = GetDlgItem(toHwnd(dialog), id);
  if (control == nullptr) return;
  SendMessageA(toHwnd(dialog), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

int isControlEnabled(Window dialog, int id) {
  HWND control = GetDlgItem(toHwnd(dialog), id);
  return control != nullptr && IsWindowEnabled(control) ? 1 : 0;
}

int isControlFocused(Window dialog, int id) {
  HWND control = GetDlgItem(toHwnd(dialog), id);
  return control != nullptr && GetFocus() == control ? 1 : 0;
}

void checkRadioButton(Window dialog, int first, int last, int checked) {
  CheckRadioButton(toHwnd(dialog), first, last, checked);
}

void setWindowTitle(Window window, const char* text) { SetWindowTextA(toHwnd(window), text); }

uint32_t getInputTime() { return static_cast<uint32_t>(GetMessageTime()); }

uint32_t getTickCount() { return GetTickCount(); }

uint32_t getDoubleClickTime() { return GetDoubleClickTime(); }

void setCursorShape(CursorShape shape) {
  SetCursor(LoadCursorA(nullptr, shape == CursorShape::Wait ? IDC_WAIT : IDC_ARROW));
}

}  // namespace plat
