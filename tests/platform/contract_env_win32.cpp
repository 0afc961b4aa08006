// The contract environment on the real Windows API (under Wine, in a prefix
// of the test's own): the system's temporary folder on drive C: holds the
// scratch folders.
#include <string>

#include "contract_env.h"
#include "platform/platform.h"

namespace {
// Never reset: a folder of an earlier test may still hold files.
int scratchCount = 0;

std::string tempFolder() {
  char buffer[260] = {};
  uint32_t length = plat::getTempFolder(buffer, sizeof buffer);
  return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string("C:\\");
}
}  // namespace

void contractReset() {}

std::string contractScratchFolder() {
  const std::string base = tempFolder() + "contract-" + std::to_string(plat::getProcessId()) + "-";
  for (;;) {
    std::string folder = base + std::to_string(++scratchCount);
    if (plat::makeDirectory(folder.c_str()) == 1) return folder;
    // Taken by an earlier folder: try the next number; any other failure
    // leaves the tests to fail on the missing folder.
    if (plat::getFileAttributes(folder.c_str()) == plat::kInvalidAttributes) return folder;
  }
}
