// Where a command writes, and what it returns.
#pragma once

#include <ostream>

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // a failed action, a damaged package, findings of check
inline constexpr int kExitUsage = 2;    // a command line pkgtool does not understand

struct ToolStreams {
  std::ostream& out;
  std::ostream& err;
  bool errIsTerminal = false;  // progress bars only go to a terminal
};
