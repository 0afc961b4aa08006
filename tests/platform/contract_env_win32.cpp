// The contract environment on the real Windows API (under Wine, in a prefix
// of the test's own): the system's temporary folder on drive C: holds the
// scratch folders.
#include <windows.h>

#include <string>

#include "contract_env.h"
#include "platform/platform.h"
#include "support/wine_link.h"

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

// Under Wine a link is a Linux symbolic link in the drive's folder. On
// Windows: a symbolic link, which needs the developer mode or the right to
// make links.
bool contractMakeLink(const std::string& link, const std::string& target) {
  const auto wide = [](const std::string& text) {
    WCHAR buffer[MAX_PATH * 2];
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, buffer, MAX_PATH * 2);
    return length > 0 ? std::wstring(buffer) : std::wstring();
  };
  if (!winelink::unixNameOf(L"C:\\").empty()) return winelink::makeLink(wide(link), wide(target));
  const DWORD attributes = GetFileAttributesA(target.c_str());
  const DWORD folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                           ? SYMBOLIC_LINK_FLAG_DIRECTORY
                           : 0;
  return CreateSymbolicLinkA(link.c_str(), target.c_str(), folder | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0;
}
