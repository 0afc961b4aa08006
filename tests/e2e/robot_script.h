// Scenario scripts of the end-to-end robot: one step a line.
//
// A line is a command followed by arguments separated by blanks. An argument
// in double quotes may hold blanks; inside it \r stands for a carriage
// return, \n for a line feed and \" for a double quote, every other
// character (a backslash included) for itself. An argument in single quotes
// is taken literally. An unquoted argument of the form timeout=SECONDS sets
// the step's own time limit. A '#' outside quotes starts a comment. Scripts
// are UTF-8; texts are compared as UTF-16, so the comparison does not depend
// on any code page.
#pragma once

#include <string>
#include <vector>

struct ScriptStep {
  int line = 0;
  std::wstring source;        // the line as written, for messages
  std::wstring command;
  std::vector<std::wstring> args;
  int timeoutSeconds = 0;     // 0: the robot's default
};

// Commands with their argument counts; the script is checked against this
// table before anything is started.
struct ScriptCommand {
  const wchar_t* name;
  int minArgs;
  int maxArgs;
};

// Parses UTF-8 script text. On failure returns false and describes the first
// bad line in `error`.
bool parseScript(const std::string& utf8, std::vector<ScriptStep>& steps, std::wstring& error);

std::wstring wideFromUtf8(const std::string& text);
std::string utf8FromWide(const std::wstring& text);
