// pkgtool's command line: the command, its arguments and options, --help,
// and usage errors (exit 2).
#pragma once

#include <string>
#include <vector>

#include "system/tool_io.h"

// Runs pkgtool with the arguments after the program name (UTF-8).
int runPkgtool(const std::vector<std::string>& arguments, const ToolStreams& streams);
