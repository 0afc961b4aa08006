#include "app/launch_checks.h"

#include <cstring>
#include <new>

#include "app/update_notice.h"
#include "app/wizard_dialog.h"
#include "core/notices.h"
#include "core/text.h"
#include "package/package_reader.h"
#include "settings/install_record.h"
#include "settings/profile_reader.h"
#include "settings/setup_config.h"
#include "transaction/recovery.h"

namespace {

constexpr const char* kSetupSection = "SETUP";

// The four keys without which the manifest is refused, in reading order.
// Only the first missing one is reported (by the profile reader).
int readRequiredKeys(UpdaterState& state) {
  return readManifestKey(state, kSetupSection, "CompanyName", state.companyName, kPathSize) &&
         readManifestKey(state, kSetupSection, "GameTitle", state.gameTitle, kPathSize) &&
         readManifestKey(state, kSetupSection, "GameClass", state.gameClass, kPathSize) &&
         readManifestKey(state, kSetupSection, "GameDir", state.gameDir, kPathSize);
}

// A missing optional key leaves its field empty; the quiet flag is set.
void readOptionalKeys(UpdaterState& state) {
  readManifestKey(state, kSetupSection, "GameTitleA", state.gameTitleA, kPathSize);
  readManifestKey(state, kSetupSection, "UpdaterVersion", state.updaterVersion, kPathSize);
  readManifestKey(state, kSetupSection, "UpdaterTitle", state.updaterTitle, kPathSize);
  readManifestKey(state, kSetupSection, "DataFolder", state.dataFolder, kPathSize);
  readManifestKey(state, kSetupSection, "UpdateMessage", state.updateMessage, kLongTextSize);
}

// Copies the package entry named by manifest key `key` into `text`: a block
// two bytes longer than the entry, zero-filled, so that the text is ended by
// at least two zeros. An absent key leaves `text` empty and passes; an entry
// of size 0 gives an empty text that still counts as present.
int loadPackageText(UpdaterState& state, const char* key, std::unique_ptr<char[]>& text) {
  char name[kPathSize] = {};
  if (!readManifestKey(state, kSetupSection, key, name, sizeof name)) return 1;

  const PackageBytes entry = loadPackageEntry(state, name);
  if (entry.data == nullptr) {
    // The package reader has shown its notice for the cause already.
    char message[kLongTextSize];
    formatText(message, sizeof message, "'%s' not found at UPDATE.FA3", name);
    showUpdaterNotice(state, message);
    return 0;
  }
  const size_t blockSize = static_cast<size_t>(entry.size) + 2;
  std::unique_ptr<char[]> block(new (std::nothrow) char[blockSize]());
  if (block == nullptr) {
    showUpdaterNotice(state, "Can't Allocate Memory !!");
    return 0;
  }
  if (entry.size > 0) std::memcpy(block.get(), entry.data, entry.size);
  text = std::move(block);
  return 1;
}

void showUpdateNotice(const UpdaterState& state) {
  if (state.updateMessage[0] == '\0') return;
  char text[kLongTextSize];
  convertNoticeLineBreaks(state.updateMessage, text, sizeof text);
  showUpdaterNotice(state, text);
}

// Only existence counts: a folder of that name passes.
int findInstalledSetupFile(UpdaterState& state) {
  copyText(state.setupIniPath, state.instPath);
  if (joinPath(state.setupIniPath, "SETUP.INI") &&
      plat::getFileAttributes(state.setupIniPath) != plat::kInvalidAttributes) {
    return 1;
  }
  showUpdaterNotice(state, "インストール先に \"SETUP.INI\" ファイルが見つかりません");
  return 0;
}

void setUpdaterCaption(UpdaterState& state) {
  if (state.updaterTitle[0] != '\0') {
    copyText(state.caption, state.updaterTitle);
  } else {
    formatText(state.caption, sizeof state.caption, "%s アップデータ %s", state.gameTitle, state.updaterVersion);
  }
}

// Another copy of the updater shows a dialog with our caption: bring it up
// and leave quietly.
int isAnotherCopyRunning(const UpdaterState& state) {
  const plat::Window other = plat::findTopLevelWindow(plat::kDialogClass, state.caption);
  if (other == nullptr) return 0;
  plat::bringWindowToFront(other);
  return 1;
}

// Asks the user to quit the game for as long as a window of the game's
// class with `title` exists. 1 once none is left; 0 when the user gave up
// (the game window is then brought to the front).
int waitForGameToClose(const UpdaterState& state, const char* title) {
  for (;;) {
    const plat::Window game = plat::findTopLevelWindow(state.gameClass, title);
    if (game == nullptr) return 1;
    char question[kLongTextSize];
    formatText(question, sizeof question,
               "「%s」が実行中です。アップデートを続行する場合はゲームを終了してから [OK] "
               "を、アップデートを中止する場合は [キャンセル] を押して下さい",
               title);
    if (plat::showMessageBox(nullptr, question, state.caption, plat::kMbOkCancel) != plat::kIdOk) {
      plat::bringWindowToFront(game);
      return 0;
    }
  }
}

int runWizard(UpdaterState& state, plat::Instance instance) {
  const int templateId = state.agreementText != nullptr ? kTemplateWizardAgreement : kTemplateWizard;
  attachWizardState(&state);
  const intptr_t result = plat::runModalDialog(instance, templateId, nullptr, wizardDialogProc, 0);
  attachWizardState(nullptr);
  state.ownerWindow = nullptr;
  if (result == 0) return 1;
  showUpdaterNotice(state, "アップデートが中断されました");
  return 0;
}

}  // namespace

int runLaunchChecks(UpdaterState& state, plat::Instance instance) {
  if (!readRequiredKeys(state)) return 0;
  state.quietMissingKeys = 1;
  readOptionalKeys(state);

  if (!loadPackageText(state, "AgreementText", state.agreementText)) return 0;
  if (!loadPackageText(state, "AgreementTitle", state.introText)) return 0;

  if (!readInstallRecord(state)) {
    char message[kLongTextSize];
    formatText(message, sizeof message, "「%s」がインストールされていません", state.gameTitle);
    showUpdaterNotice(state, message);
    return 0;
  }
  showUpdateNotice(state);
  if (!findInstalledSetupFile(state)) return 0;
  // Reports its own failures; from here on the game's names are the
  // installed file's.
  if (!loadSetupConfig(state)) return 0;

  setUpdaterCaption(state);
  if (isAnotherCopyRunning(state)) return 0;
  if (!waitForGameToClose(state, state.gameTitle)) return 0;
  if (state.gameTitleA[0] != '\0' && !waitForGameToClose(state, state.gameTitleA)) return 0;
  // Only now, with no other copy and no game running: what a killed run left.
  recoverInterruptedUpdate(state);
  return runWizard(state, instance);
}
