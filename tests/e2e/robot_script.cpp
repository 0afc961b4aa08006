// Reading the robot's scenario scripts (format in robot_script.h).
#include "robot_script.h"

#include <windows.h>

#include <cwchar>
#include <cwctype>

namespace {

constexpr ScriptCommand kCommands[] = {
    {L"start", 0, 1},          {L"window", 1, 1},         {L"expect-box", 2, 2},
    {L"answer", 1, 1},         {L"expect-text", 2, 2},    {L"expect-text-has", 2, 2},
    {L"expect-enabled", 2, 2}, {L"expect-checked", 2, 2}, {L"expect-visible", 2, 2},
    {L"expect-absent", 1, 1},  {L"expect-focus", 1, 1},   {L"press", 1, 1},
    {L"post-command", 1, 1},   {L"make-window", 2, 3},    {L"close-window", 0, 1},
    {L"expect-game-visible", 2, 2}, {L"count-windows", 2, 2}, {L"signal", 1, 1},
    {L"wait-file", 1, 1},      {L"sleep", 1, 1},          {L"show", 0, 0},
    {L"expect-exit", 1, 2},    {L"click", 1, 1},          {L"double-click", 1, 1},
    {L"key", 1, 4},            {L"hold-key", 2, 2},       {L"click-close", 0, 0},
};

const ScriptCommand* findCommand(const std::wstring& name) {
  for (const ScriptCommand& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

// Splits one line into words; false on an unterminated quote.
bool splitWords(const std::wstring& line, std::vector<std::wstring>& words,
                std::vector<bool>& quoted) {
  size_t i = 0;
  while (i < line.size()) {
    wchar_t c = line[i];
    if (c == L' ' || c == L'\t') {
      ++i;
      continue;
    }
    if (c == L'#') break;
    std::wstring word;
    if (c == L'"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        wchar_t d = line[i];
        if (d == L'"') {
          closed = true;
          ++i;
          break;
        }
        if (d == L'\\' && i + 1 < line.size() && line[i + 1] == L'r') {
          word += L'\r';
          i += 2;
        } else if (d == L'\\' && i + 1 < line.size() && line[i + 1] == L'n') {
          word += L'\n';
          i += 2;
        } else if (d == L'\\' && i + 1 < line.size() && line[i + 1] == L'"') {
          word += L'"';
          i += 2;
        } else {
          word += d;
          ++i;
        }
      }
      if (!closed) return false;
      words.push_back(word);
      quoted.push_back(true);
    } else if (c == L'\'') {
      size_t end = line.find(L'\'', i + 1);
      if (end == std::wstring::npos) return false;
      words.push_back(line.substr(i + 1, end - i - 1));
      quoted.push_back(true);
      i = end + 1;
    } else {
      while (i < line.size() && line[i] != L' ' && line[i] != L'\t') word += line[i++];
      words.push_back(word);
      quoted.push_back(false);
    }
  }
  return true;
}

bool parseSeconds(const std::wstring& text, int& seconds) {
  if (text.empty() || text.size() > 6) return false;
  int value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
    value = value * 10 + (c - L'0');
  }
  if (value == 0) return false;
  seconds = value;
  return true;
}

}  // namespace

std::wstring wideFromUtf8(const std::string& text) {
  if (text.empty()) return {};
  int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string utf8FromWide(const std::wstring& text) {
  if (text.empty()) return {};
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, nullptr);
  std::string narrow(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length,
                      nullptr, nullptr);
  return narrow;
}

bool parseScript(const std::string& utf8, std::vector<ScriptStep>& steps, std::wstring& error) {
  std::wstring text = wideFromUtf8(utf8);
  if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
  size_t start = 0;
  int lineNumber = 0;
  while (start <= text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    start = end + 1;
    ++lineNumber;

    std::vector<std::wstring> words;
    std::vector<bool> quoted;
    if (!splitWords(line, words, quoted)) {
      error = L"line " + std::to_wstring(lineNumber) + L": unterminated quote";
      return false;
    }
    if (words.empty()) continue;

    ScriptStep step;
    step.line = lineNumber;
    step.source = line;
    step.command = words[0];
    for (size_t i = 1; i < words.size(); ++i) {
      if (!quoted[i] && words[i].rfind(L"timeout=", 0) == 0) {
        if (!parseSeconds(words[i].substr(8), step.timeoutSeconds)) {
          error = L"line " + std::to_wstring(lineNumber) + L": bad " + words[i];
          return false;
        }
        continue;
      }
      step.args.push_back(words[i]);
    }
    const ScriptCommand* command = findCommand(step.command);
    if (command == nullptr) {
      error = L"line " + std::to_wstring(lineNumber) + L": unknown command " + step.command;
      return false;
    }
    int count = static_cast<int>(step.args.size());
    if (count < command->minArgs || count > command->maxArgs) {
      error = L"line " + std::to_wstring(lineNumber) + L": wrong number of arguments for " + step.command;
      return false;
    }
    steps.push_back(step);
  }
  return true;
}
