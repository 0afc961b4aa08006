// Reading dialogs of another process (see robot_screen.h).
#include "robot_screen.h"

#include <algorithm>
#include <cwchar>
#include <utility>

namespace {

struct DialogSearch {
  const std::vector<DWORD>* processIds;
  std::vector<HWND> found;
};

BOOL CALLBACK collectDialog(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<DialogSearch*>(context);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  const std::vector<DWORD>& ids = *search->processIds;
  if (std::find(ids.begin(), ids.end(), processId) == ids.end()) return TRUE;
  if (!IsWindowVisible(window)) return TRUE;
  if (readClass(window) != L"#32770") return TRUE;
  search->found.push_back(window);
  return TRUE;
}

BOOL CALLBACK collectChild(HWND window, LPARAM context) {
  reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
  return TRUE;
}

std::vector<HWND> listControls(HWND dialog) {
  std::vector<HWND> controls;
  EnumChildWindows(dialog, collectChild, reinterpret_cast<LPARAM>(&controls));
  return controls;
}

int controlId(HWND control) { return GetDlgCtrlID(control) & 0xFFFF; }

bool isRadio(HWND control) {
  LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

bool isCheckBox(HWND control) {
  LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

// Text over several lines, each after `lead`; the first line follows `first`.
void appendText(std::wstring& out, const std::wstring& first, const std::wstring& text) {
  std::wstring lead(first.size(), L' ');
  size_t start = 0;
  bool firstLine = true;
  while (true) {
    size_t end = text.find_first_of(L"\r\n", start);
    std::wstring line = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    out += (firstLine ? first : lead) + L"| " + line + L"\n";
    firstLine = false;
    if (end == std::wstring::npos) break;
    bool crlf = text[end] == L'\r' && end + 1 < text.size() && text[end + 1] == L'\n';
    start = end + (crlf ? 2 : 1);
    if (start == text.size()) break;  // a final line break shows no empty line
  }
}

}  // namespace

std::vector<HWND> listDialogs(const std::vector<DWORD>& processIds) {
  DialogSearch search{&processIds, {}};
  EnumWindows(collectDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring readCaption(HWND window) {
  wchar_t buffer[1024] = {};
  GetWindowTextW(window, buffer, 1024);
  return buffer;
}

std::wstring readClass(HWND window) {
  wchar_t buffer[256] = {};
  GetClassNameW(window, buffer, 256);
  return buffer;
}

std::wstring readControlText(HWND control, bool* ok) {
  if (ok != nullptr) *ok = true;
  std::wstring cls = readClass(control);
  if (_wcsicmp(cls.c_str(), L"Static") == 0 || _wcsicmp(cls.c_str(), L"Button") == 0) {
    return readCaption(control);
  }
  static wchar_t buffer[65536];
  buffer[0] = 0;
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(control, WM_GETTEXT, 65536, reinterpret_cast<LPARAM>(buffer),
                           SMTO_ABORTIFHUNG, 1000, &copied)) {
    if (ok != nullptr) *ok = false;
    return {};
  }
  return std::wstring(buffer, std::min<size_t>(copied, 65535));
}

int readChecked(HWND control) {
  DWORD_PTR state = 0;
  if (!SendMessageTimeoutW(control, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 1000, &state)) return -1;
  return state == BST_CHECKED ? 1 : 0;
}

HWND findControl(HWND dialog, int id) {
  for (HWND control : listControls(dialog)) {
    if (controlId(control) == (id & 0xFFFF)) return control;
  }
  return nullptr;
}

bool isMessageBox(HWND dialog) {
  HWND text = findControl(dialog, kMessageTextId);
  return text != nullptr && _wcsicmp(readClass(text).c_str(), L"Static") == 0;
}

HWND focusedControl(HWND dialog) {
  DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(thread, &info)) return nullptr;
  return info.hwndFocus;
}

std::wstring describeDialog(HWND dialog, bool withHidden) {
  std::wstring out;
  bool box = isMessageBox(dialog);
  out += (box ? L"== message box \"" : L"== window \"") + readCaption(dialog) + L"\"";
  if (!IsWindowEnabled(dialog)) out += L" (disabled)";
  out += L" ==\n";
  std::vector<std::pair<LONG, std::wstring>> buttons;  // left edge, text
  for (HWND control : listControls(dialog)) {
    bool visible = IsWindowVisible(control) != FALSE;
    if (!visible && !withHidden) continue;
    int id = controlId(control);
    std::wstring cls = readClass(control);
    std::wstring state;
    if (!IsWindowEnabled(control)) state += L" disabled";
    if (!visible) state += L" hidden";
    std::wstring tag = withHidden ? L" #" + std::to_wstring(id) : L"";
    if (_wcsicmp(cls.c_str(), L"Button") == 0) {
      std::wstring text = readControlText(control);
      if (isRadio(control) || isCheckBox(control)) {
        int checked = readChecked(control);
        std::wstring mark = checked < 0 ? L"(?)" : checked ? L"(*)" : L"( )";
        out += L"  " + mark + L" " + text + tag + state + L"\n";
      } else {
        RECT rect{};
        GetWindowRect(control, &rect);
        buttons.emplace_back(rect.left, L" [" + text + L"]" + tag + state);
      }
    } else if (_wcsicmp(cls.c_str(), L"Static") == 0) {
      std::wstring text = readControlText(control);
      if (text.empty() && id != 1001) continue;  // icons and empty labels
      appendText(out, id == 1001 ? L"  status " : L"  text   ", text);
    } else if (_wcsicmp(cls.c_str(), L"Edit") == 0) {
      bool ok = false;
      std::wstring text = readControlText(control, &ok);
      appendText(out, L"  box    ", ok ? text : L"(no answer)");
      if (!state.empty()) out += L"         (" + state.substr(1) + L")" + tag + L"\n";
    } else {
      out += L"  " + cls + tag + L" \"" + readControlText(control) + L"\"" + state + L"\n";
    }
  }
  // Push buttons in a row, left to right, as the player sees them.
  std::stable_sort(buttons.begin(), buttons.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  if (!buttons.empty()) {
    out += L"  buttons";
    for (const auto& button : buttons) out += button.second;
    out += L"\n";
  }
  return out;
}
