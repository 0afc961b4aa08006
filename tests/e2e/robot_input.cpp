// Real mouse and key input for the robot (see robot_input.h).
#include "robot_input.h"

#include <vector>

namespace {

struct NamedKey {
  const wchar_t* name;
  WORD key;
  bool withAlt;
};

constexpr NamedKey kKeys[] = {
    {L"enter", VK_RETURN, false}, {L"escape", VK_ESCAPE, false}, {L"tab", VK_TAB, false},
    {L"space", VK_SPACE, false},  {L"alt+f4", VK_F4, true},
};

const NamedKey* findKey(const std::wstring& name) {
  for (const NamedKey& key : kKeys) {
    if (name == key.name) return &key;
  }
  return nullptr;
}

INPUT keyInput(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

INPUT mouseInput(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  return input;
}

bool send(std::vector<INPUT> inputs) {
  UINT count = static_cast<UINT>(inputs.size());
  return SendInput(count, inputs.data(), sizeof(INPUT)) == count;
}

LRESULT hitTest(HWND window, int x, int y) {
  DWORD_PTR result = HTNOWHERE;
  SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 1000, &result);
  return static_cast<LRESULT>(result);
}

}  // namespace

bool bringToFront(HWND window) {
  if (GetForegroundWindow() == window) return true;
  SetForegroundWindow(window);
  for (int tries = 0; tries < 50 && GetForegroundWindow() != window; ++tries) Sleep(20);
  return GetForegroundWindow() == window;
}

POINT centreOf(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

bool findCloseBox(HWND window, POINT& point) {
  RECT rect{};
  GetWindowRect(window, &rect);
  // The close box sits at the right end of the title bar: scan the top band
  // from the right for points that hit-test as it, and take their middle.
  int found = 0;
  long sumX = 0, sumY = 0;
  for (int y = rect.top; y < rect.top + 48 && y < rect.bottom; y += 2) {
    for (int x = rect.right - 1; x > rect.right - 80 && x > rect.left; x -= 2) {
      if (hitTest(window, x, y) != HTCLOSE) continue;
      ++found;
      sumX += x;
      sumY += y;
    }
  }
  if (found == 0) return false;
  point = POINT{static_cast<LONG>(sumX / found), static_cast<LONG>(sumY / found)};
  return true;
}

bool clickAt(POINT point, int count, DWORD gapMs) {
  int width = GetSystemMetrics(SM_CXSCREEN);
  int height = GetSystemMetrics(SM_CYSCREEN);
  if (width < 2 || height < 2) return false;
  INPUT move = mouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE);
  move.mi.dx = MulDiv(point.x, 65535, width - 1);
  move.mi.dy = MulDiv(point.y, 65535, height - 1);
  if (!send({move})) return false;
  for (int click = 0; click < count; ++click) {
    if (click > 0) Sleep(gapMs);
    if (!send({mouseInput(MOUSEEVENTF_LEFTDOWN), mouseInput(MOUSEEVENTF_LEFTUP)})) return false;
  }
  return true;
}

bool isKeyName(const std::wstring& name) { return findKey(name) != nullptr; }

bool pressNamedKeys(const std::vector<std::wstring>& names) {
  std::vector<INPUT> inputs;
  for (const std::wstring& name : names) {
    const NamedKey* key = findKey(name);
    if (key == nullptr) return false;
    if (key->withAlt) inputs.push_back(keyInput(VK_MENU, false));
    inputs.push_back(keyInput(key->key, false));
    inputs.push_back(keyInput(key->key, true));
    if (key->withAlt) inputs.push_back(keyInput(VK_MENU, true));
  }
  return send(inputs);
}

bool holdNamedKey(const std::wstring& name, DWORD heldMs) {
  const NamedKey* key = findKey(name);
  if (key == nullptr || key->withAlt) return false;
  // A keyboard repeats a held key after a delay (about 500 ms) at about 30
  // presses a second; each repeat is a key-down while the key is down, which
  // the system marks as a repeat.
  constexpr DWORD kRepeatDelayMs = 500;
  constexpr DWORD kRepeatGapMs = 33;
  const DWORD start = GetTickCount();
  const auto sleepUntil = [start](DWORD atMs) {
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed < atMs) Sleep(atMs - elapsed);
  };
  bool sent = send({keyInput(key->key, false)});
  for (DWORD atMs = kRepeatDelayMs; sent && atMs < heldMs; atMs += kRepeatGapMs) {
    sleepUntil(atMs);
    sent = send({keyInput(key->key, false)});
  }
  sleepUntil(heldMs);
  return send({keyInput(key->key, true)}) && sent;
}
