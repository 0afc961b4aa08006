// pkgtool: the publisher's tool for update packages (see docs/publishing.md).
#include <iostream>

#include "commands/cli.h"
#include "system/os_services.h"

int main(int argc, char** argv) {
  prepareConsole();
  returnLargeBlocksWhenFreed();
  const ToolStreams streams{std::cout, std::cerr, isStderrTerminal()};
  const int code = runPkgtool(commandLineArguments(argc, argv), streams);
  std::cout.flush();
  return code;
}
