// The manifest race: an ordinary process of the player that tries to swap
// the elevated updater's temporary manifest for its own while the updater
// starts and runs, and a small player that takes each run to its end.
//
//   manifest_racer.exe race|plant RUNS CAPTION HOSTILE -- UPDATER.EXE
//
// Each run starts UPDATER.EXE suspended, so that the attack begins before
// the updater's first instruction.
//
// plant: before the updater starts, every one of its sixteen manifest names
// is taken, in turn by a file holding the HOSTILE bytes (which the racer
// holds open for the run: a plain file that nobody holds is an orphan of a
// killed run, and the updater removes it at start), a folder, a link leading
// nowhere ("racer-nowhere-<n>.ini" in the temporary folder) and a link to
// the folder "racer-target" there. The only fine end is "refused". They are
// left in place for the scenario to check and remove.
//
// race: two threads keep writing the HOSTILE file's
// bytes over the manifest names of that process ("UPDATE-<pid>.INI" and
// "UPDATE-<pid>-<n>.INI" in the temporary folder), by create-or-overwrite,
// by a move over the name and by deletion, until the updater has exited.
// Odd runs go for the first name only (where a copy of the updater writes its
// manifest first), even runs for all sixteen. Meanwhile the player completes
// the wizard of the publisher's caption CAPTION (Next, Next, Finish) and
// answers every message box with OK.
//
// A run ends in one of two ways, both fine: "publisher" (the wizard had the
// publisher's caption and completed, exit code 1) or "refused" (the notice
// "ファイルの書き込みに失敗しました" before any wizard, exit code 0). Anything else,
// a wizard of another caption above all, fails. The racer's own files are
// removed after each run. Exit code 0 when every run ended fine, 1 otherwise;
// the counts are printed.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "robot_screen.h"
#include "support/wine_link.h"

namespace {

constexpr int kManifestNames = 16;
constexpr DWORD kRunSeconds = 90;
// Longer than the double-click time, so that a click never lands on a page
// that has only just appeared (the wizard ignores those).
constexpr ULONGLONG kSettleMilliseconds = 600;

const std::wstring kWriteFailed = L"ファイルの書き込みに失敗しました";
const std::wstring kCompleted = L"アップデートは完了しました";
const std::wstring kConfirm = L"アップデートを実行します";
const std::wstring kStartSuffix = L"のアップデートを開始します";

void say(const std::wstring& text) {
  std::string bytes(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr);
  std::fputs(bytes.c_str(), stdout);
  std::fflush(stdout);
}

std::wstring tempFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  return std::wstring(buffer, length);
}

std::vector<std::wstring> manifestNames(DWORD processId, int count) {
  std::vector<std::wstring> names;
  const std::wstring folder = tempFolder();
  for (int attempt = 0; attempt < count; ++attempt) {
    std::wstring name = L"UPDATE-" + std::to_wstring(processId);
    if (attempt > 0) name += L"-" + std::to_wstring(attempt);
    names.push_back(folder + name + L".INI");
  }
  return names;
}

bool writeBytes(const std::wstring& path, const std::string& bytes, DWORD disposition) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return true;
}

// Writes over the names and moves its own copy over them.
void overwriteNames(const std::vector<std::wstring>& names, const std::string& hostile, const std::atomic<bool>& stop) {
  const std::wstring own = tempFolder() + L"racer-" + std::to_wstring(GetCurrentProcessId()) + L".ini";
  while (!stop) {
    for (const std::wstring& name : names) {
      writeBytes(name, hostile, CREATE_ALWAYS);
      if (writeBytes(own, hostile, CREATE_ALWAYS)) MoveFileExW(own.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
  }
  DeleteFileW(own.c_str());
}

// Deletes the names, so that they are free now and then.
void deleteNames(const std::vector<std::wstring>& names, const std::atomic<bool>& stop) {
  while (!stop) {
    for (const std::wstring& name : names) DeleteFileW(name.c_str());
  }
}

void click(HWND dialog, int id) {
  HWND button = findControl(dialog, id);
  if (button != nullptr) PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

struct RunResult {
  DWORD exitCode = 0;
  bool timedOut = false;
  bool refused = false;
  bool publisherWizard = false;
  std::vector<std::wstring> strangers;  // captions of wizards not the publisher's
  std::vector<std::wstring> boxes;      // texts of the message boxes answered
};

// Plays the player until the updater ends: OK on every message box, the
// publisher's wizard taken to its end, any other wizard cancelled.
void play(const PROCESS_INFORMATION& process, const std::wstring& caption, RunResult& result) {
  const ULONGLONG deadline = GetTickCount64() + kRunSeconds * 1000;
  std::vector<HWND> answered;
  std::wstring pressedOn;  // the status text the last click of Next was for
  std::wstring seenText;
  ULONGLONG seenSince = 0;
  while (WaitForSingleObject(process.hProcess, 30) == WAIT_TIMEOUT) {
    if (GetTickCount64() > deadline) {
      result.timedOut = true;
      TerminateProcess(process.hProcess, 255);
      WaitForSingleObject(process.hProcess, 5000);
      return;
    }
    for (HWND dialog : listDialogs({process.dwProcessId})) {
      if (isMessageBox(dialog)) {
        bool seen = false;
        for (HWND box : answered) seen = seen || box == dialog;
        if (seen) continue;
        HWND text = findControl(dialog, kMessageTextId);
        const std::wstring message = text != nullptr ? readControlText(text) : L"";
        result.boxes.push_back(message);
        if (message == kWriteFailed && !result.publisherWizard) result.refused = true;
        answered.push_back(dialog);
        click(dialog, IDOK);
        continue;
      }
      if (!IsWindowEnabled(dialog)) continue;
      const std::wstring title = readCaption(dialog);
      if (title != caption) {
        result.strangers.push_back(title);
        click(dialog, IDCANCEL);
        continue;
      }
      result.publisherWizard = true;
      HWND status = findControl(dialog, 1001);
      HWND next = findControl(dialog, IDOK);
      if (status == nullptr || next == nullptr) continue;
      const std::wstring text = readControlText(status);
      if (text != seenText) {
        seenText = text;
        seenSince = GetTickCount64();
      }
      const bool page = text == kConfirm || text == kCompleted ||
                        (text.size() > kStartSuffix.size() && text.ends_with(kStartSuffix));
      if (page && text != pressedOn && GetTickCount64() - seenSince >= kSettleMilliseconds &&
          IsWindowEnabled(next)) {
        pressedOn = text;
        click(dialog, IDOK);
      }
    }
  }
  GetExitCodeProcess(process.hProcess, &result.exitCode);
}

enum class Outcome { Publisher, Refused, Failed };

// A planted file, held open against deletion until the run has ended.
bool holdFile(const std::wstring& path, const std::string& hostile, std::vector<HANDLE>& held) {
  if (!writeBytes(path, hostile, CREATE_NEW)) return false;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  held.push_back(file);
  return true;
}

// Takes every name: a file (held open), a folder, a link leading nowhere, a
// link to a folder, in turn.
bool plantNames(const std::vector<std::wstring>& names, const std::string& hostile, std::vector<HANDLE>& held) {
  const std::wstring folder = tempFolder();
  const std::wstring target = folder + L"racer-target";
  CreateDirectoryW(target.c_str(), nullptr);
  bool planted = true;
  for (size_t at = 0; at < names.size(); ++at) {
    switch (at % 4) {
      case 0: planted = holdFile(names[at], hostile, held) && planted; break;
      case 1: planted = CreateDirectoryW(names[at].c_str(), nullptr) && planted; break;
      case 2:
        planted = winelink::makeLink(names[at], folder + L"racer-nowhere-" + std::to_wstring(at) + L".ini") && planted;
        break;
      case 3: planted = winelink::makeLink(names[at], target) && planted; break;
    }
  }
  return planted;
}

Outcome runOnce(bool plant, const std::wstring& updater, const std::wstring& caption, const std::string& hostile,
                int run) {
  std::wstring commandLine = L"\"" + updater + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                      &startup, &process)) {
    say(L"run " + std::to_wstring(run) + L": cannot start the updater (error " + std::to_wstring(GetLastError()) +
        L")\n");
    return Outcome::Failed;
  }
  const bool firstOnly = !plant && run % 2 == 1;
  const std::vector<std::wstring> names = manifestNames(process.dwProcessId, firstOnly ? 1 : kManifestNames);
  std::vector<HANDLE> held;
  if (plant && !plantNames(names, hostile, held)) say(L"run " + std::to_wstring(run) + L": a name could not be planted\n");
  std::atomic<bool> stop{plant};
  std::thread writer;
  std::thread deleter;
  if (!plant) {
    writer = std::thread(overwriteNames, std::cref(names), std::cref(hostile), std::cref(stop));
    deleter = std::thread(deleteNames, std::cref(names), std::cref(stop));
    // Give the racing threads a head start, then let the updater go.
    Sleep(20);
  }
  ResumeThread(process.hThread);

  RunResult result;
  play(process, caption, result);
  if (!plant) {
    stop = true;
    writer.join();
    deleter.join();
    for (const std::wstring& name : names) DeleteFileW(name.c_str());
  }
  for (HANDLE file : held) CloseHandle(file);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  const bool publisher = result.publisherWizard && !result.refused && result.exitCode == 1;
  const bool refused = result.refused && !result.publisherWizard && result.exitCode == 0;
  std::wstring line = L"run " + std::to_wstring(run) + (plant ? L" (names planted): " : firstOnly ? L" (first name): " : L" (every name): ");
  line += publisher ? L"publisher" : refused ? L"refused" : L"FAILED";
  line += L", exit code " + std::to_wstring(result.exitCode);
  if (result.timedOut) line += L", timed out";
  if (!result.publisherWizard && result.boxes.empty()) line += L", ended without a window";
  for (const std::wstring& title : result.strangers) line += L", a wizard \"" + title + L"\"";
  for (const std::wstring& box : result.boxes) line += L", box \"" + box + L"\"";
  say(line + L"\n");
  if (!result.strangers.empty() || result.timedOut) return Outcome::Failed;
  if (plant && !refused) return Outcome::Failed;
  return publisher ? Outcome::Publisher : refused ? Outcome::Refused : Outcome::Failed;
}

std::string readWholeFile(const std::wstring& path) {
  std::string bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  return bytes;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc == 7 ? argv[1] : L"";
  if ((mode != L"race" && mode != L"plant") || std::wstring(argv[5]) != L"--") {
    say(L"usage: manifest_racer.exe race|plant RUNS CAPTION HOSTILE -- UPDATER.EXE\n");
    return 2;
  }
  const bool plant = mode == L"plant";
  const int runs = _wtoi(argv[2]);
  const std::wstring caption = argv[3];
  const std::string hostile = readWholeFile(argv[4]);
  if (runs <= 0 || hostile.empty()) {
    say(L"manifest_racer: no runs, or no hostile manifest\n");
    return 2;
  }
  int counts[3] = {};
  for (int run = 1; run <= runs; ++run) ++counts[static_cast<int>(runOnce(plant, argv[6], caption, hostile, run))];
  const int failed = counts[static_cast<int>(Outcome::Failed)];
  say(L"manifest race: " + std::to_wstring(runs) + L" runs: publisher's manifest " +
      std::to_wstring(counts[static_cast<int>(Outcome::Publisher)]) + L", refused " +
      std::to_wstring(counts[static_cast<int>(Outcome::Refused)]) + L", failed " + std::to_wstring(failed) + L"\n");
  return failed == 0 ? 0 : 1;
}
