// What the robot sees of another program's windows: top-level dialogs, their
// controls and their states, read through the wide APIs.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The text of a message box's message: a static control with this id.
inline constexpr int kMessageTextId = 0xFFFF;

// Visible top-level dialogs (class "#32770") of the given processes, topmost
// first.
std::vector<HWND> listDialogs(const std::vector<DWORD>& processIds);

std::wstring readCaption(HWND window);
std::wstring readClass(HWND window);
// The text of a control. Statics and buttons keep their text with the window;
// other controls (the edit box) are asked with WM_GETTEXT, which fails while
// the program is busy: `ok` then says false.
std::wstring readControlText(HWND control, bool* ok = nullptr);
// BM_GETCHECK: 1 checked, 0 not, -1 when the program did not answer.
int readChecked(HWND control);
// A child control by id, searched over all descendants; null when missing.
HWND findControl(HWND dialog, int id);
bool isMessageBox(HWND dialog);
// The control that has the keyboard focus in the dialog's thread.
HWND focusedControl(HWND dialog);

// The whole screen of one dialog, one line per item, for the demo print-out
// and for failure reports. Hidden controls appear only when `withHidden`.
std::wstring describeDialog(HWND dialog, bool withHidden);
