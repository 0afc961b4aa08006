// pkgtool: the publisher's tool for update packages (see docs/publishing.md).
#include <iostream>

#include "cli.h"
#include "os_services.h"

int main(int argc, char** argv) {
  prepareConsole();
  const ToolStreams streams{std::cout, std::cerr, isStderrTerminal()};
  const int code = runPkgtool(commandLineArguments(argc, argv), streams);
  std::cout.flush();
  return code;
}
