// Whole update runs on the simulated Windows: an installation on C:, a
// package, a manifest, and runUpdate driven from a small test dialog the way
// the wizard drives it (Next pressed on the confirmation page).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/updater_state.h"
#include "package/package_writer.h"
#include "platform/host/host_sim.h"

inline constexpr const char* kCaption = "テストゲーム アップデータ 1.10";
inline constexpr const char* kGameTitle = "テストゲーム";
inline constexpr const char* kWriteFailed = "ファイルの書き込みに失敗しました";
inline constexpr const char* kRunning = "アップデートを実行しています";
inline constexpr const char* kCompleted = "アップデートは完了しました";

// A time older and one newer than the package's entries.
extern const plat::FileTime kOldTime;
extern const plat::FileTime kPackageTime;
extern const plat::FileTime kNewTime;

class UpdateRunTest : public ::testing::Test {
 protected:
  // C:\Game (install folder, install mode 1), C:\Save (data folder), the
  // manifest at C:\TEMP\UPDATE.INI, no package.
  void SetUp() override;
  void TearDown() override;
  // For a table of whole runs in one test: checks the last run's script and
  // starts again from a fresh state and a fresh simulated Windows.
  void restart();

  // The package of this run (kept alive by the fixture).
  void usePackage(const std::vector<PackageInput>& entries);
  // Writes the manifest with `lines` ("Key=Value") in its section "UPDATE".
  void writeManifest(const std::vector<std::string>& lines);

  // Presses Next once in a fresh test dialog, which runs runUpdate;
  // `answers` queues the scripted user's answers to the boxes of the run.
  // When the run is expected to leave the dialog open, the test then closes
  // it with result 42. Returns the dialog's result.
  enum class Ending { StaysOpen, EndsWizard };
  intptr_t runWizard(Ending ending, const std::function<void()>& answers = {});
  // The same, with OK as the answer to each of `notices` notices.
  intptr_t runWizard(Ending ending, int notices);

  // The three end states of a run, with the status line's texts in order.
  void expectCompleted(const std::vector<std::string>& statusTexts = {kRunning, kCompleted});
  void expectEnded(const std::vector<std::string>& statusTexts = {kRunning});
  void expectRefused(const std::string& statusText);

  // The message boxes shown, as their texts; every box checked for the
  // wizard window as owner and the updater caption.
  std::vector<std::string> noticeTexts();
  // Every shown box must have been an updater notice (error icon, OK).
  void expectOnlyUpdaterNotices();

  plat::Window dialogWindow() const;

  UpdaterState state;
  std::vector<uint8_t> packageImage;
};

// The text of the updater's copy-failure notice for `name`.
std::string copyFailedText(const std::string& name);
// The text of the insert-disc prompt for disc `disc`.
std::string insertDiscText(int disc);
