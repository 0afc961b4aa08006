// User interface services: message boxes, top-level windows, the modal
// dialog and its controls, and the cursor.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/win32_handles.h"

namespace plat {

using win32::fromHwnd;
using win32::toHwnd;

int showMessageBox(Window owner, const char* text, const char* caption, uint32_t type) {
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
