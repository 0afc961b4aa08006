// Real input, as a player makes it: mouse clicks and key presses through
// SendInput. They travel through the system's input queue like a person's
// hand (with their own time, hit-tested and routed to the focus by the
// system), unlike a command posted straight to a window.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Makes the window the foreground window, so that keys reach it.
bool bringToFront(HWND window);
// The centre of a window, in screen coordinates.
POINT centreOf(HWND window);
// The centre of the window's close box, found by hit-testing its title bar;
// false when it has none.
bool findCloseBox(HWND window, POINT& point);
// Moves the mouse to the point and clicks `count` times (2: a double-click),
// `gapMs` between the clicks.
bool clickAt(POINT point, int count, DWORD gapMs);
// Presses and releases keys one after the other, all in one batch of input:
// enter, escape, tab, space or alt+f4. A key after the first waits in the
// program's queue while it acts on the one before, as keys struck quickly
// do. False for another name or when the system refused the input.
bool pressNamedKeys(const std::vector<std::wstring>& names);
// Holds a key down for `heldMs` milliseconds with the keyboard's repeats,
// then releases it; not alt+f4.
bool holdNamedKey(const std::wstring& name, DWORD heldMs);
bool isKeyName(const std::wstring& name);
