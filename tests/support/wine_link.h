// Links for Windows test programs that run under Wine: a Linux symbolic link
// in a drive's folder is Wine's link. Wine names the Linux file of a Windows
// path through its own kernel32 export wine_get_unix_file_name and starts
// Linux programs itself, so a test program makes a link with ln.
#pragma once

#include <windows.h>

#include <string>

namespace winelink {

// The Linux name of a Windows path (which need not exist below an existing
// folder); "" when not under Wine or there is none.
inline std::string unixNameOf(const std::wstring& windowsPath) {
  using UnixName = char*(CDECL*)(const WCHAR*);
  const FARPROC address = GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name");
  // Through the generic function pointer type, which converts to any other
  // without a cast-function-type warning.
  const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void (*)()>(address));
  if (unixName == nullptr) return {};
  char* name = unixName(windowsPath.c_str());
  if (name == nullptr) return {};
  std::string result(name);
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

// Makes a link at `link` that leads to `target` with ln -s. False when not
// under Wine or the link did not appear. Wine gives no handle of a Linux
// process to wait on, and a link that leads nowhere is invisible to Windows
// programs, so the shell also makes a marker file beside the link when ln is
// done; the marker is waited for and removed.
inline bool makeLink(const std::wstring& link, const std::wstring& target) {
  const std::wstring marker = link + L".made";
  const std::string unixLink = unixNameOf(link);
  const std::string unixTarget = unixNameOf(target);
  const std::string unixMarker = unixNameOf(marker);
  if (unixLink.empty() || unixTarget.empty() || unixMarker.empty()) return false;
  std::string commandLine =
      "/bin/sh -c \"ln -s '" + unixTarget + "' '" + unixLink + "' && : > '" + unixMarker + "'\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  if (process.hThread != nullptr) CloseHandle(process.hThread);
  if (process.hProcess != nullptr) CloseHandle(process.hProcess);
  for (int tries = 0; tries < 500; ++tries) {
    if (GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES) return DeleteFileW(marker.c_str()) != 0;
    Sleep(20);
  }
  return false;
}

}  // namespace winelink
