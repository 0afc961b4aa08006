// Whole runs of the updater on the simulated Windows: an installed game
// (registry record, SETUP.INI), a package with its manifest, a scripted user,
// then runUpdater and everything the user saw.
//
// The default installation is complete and a plain run writes GAME.DAT into
// C:\Game; tests change only what their case is about.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/updater_state.h"
#include "package/package_writer.h"
#include "platform/host/host_sim.h"
#include "support/host_fixture.h"
#include "support/profile_fixture.h"

// One message box as the tests compare it.
struct Box {
  std::string text;
  std::string caption;
  uint32_t type;
  plat::Window owner;
  bool operator==(const Box&) const = default;
};
void PrintTo(const Box& box, std::ostream* out);

inline constexpr uint32_t kNoticeType = plat::kMbOk | plat::kMbIconError;
inline constexpr const char* kTempFolder = "C:\\TEMP\\";
inline constexpr const char* kInstallFolder = "C:\\Game";
inline constexpr const char* kRecordKey = "Software\\Maker\\Game";
inline constexpr const char* kInstalledTitle = "ゲーム";
inline constexpr const char* kInstalledClass = "GameWindow";
inline constexpr const char* kInterrupted = "アップデートが中断されました";

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes SETUP.INI and the package (unless a test set its own image) with
  // its digest resource when asked for one, runs the updater and checks that
  // the script was followed and that no temporary manifest is left. Returns
  // the exit code.
  int run();

  // The package, built by run() from the manifest keys and `entries`.
  std::vector<uint8_t> buildImage() const;
  std::string manifestText() const;
  // SETUP.INI of the installation, written from `setupIni`.
  void writeSetupIni() const;

  // Names of everything in the temporary folder.
  static std::vector<std::string> tempFolderContents();
  // The digest resource's bytes for a package.
  static std::vector<uint8_t> digestOf(const std::vector<uint8_t>& package);

  // Scripts OK answers for the next `count` message boxes.
  static void acknowledge(int count = 1) {
    for (int i = 0; i < count; ++i) hostsim::answerMessageBox(plat::kIdOk);
  }
  static std::vector<Box> boxes();
  static Box notice(const std::string& text, const std::string& caption, plat::Window owner = nullptr) {
    return Box{text, caption, kNoticeType, owner};
  }
  // The wizard window of the last dialog (owner of the notices it causes).
  static plat::Window wizardWindow();
  static std::vector<std::string> statusHistory();

  // The caption of the default run: installed title, "アップデータ", version.
  std::string defaultCaption() const { return std::string(kInstalledTitle) + " アップデータ 1.10"; }

  ProfileKeys manifestSetup;          // section "SETUP" of UPDATE.INI
  ProfileKeys manifestUpdate;         // section "UPDATE" of UPDATE.INI
  ProfileKeys setupIni;               // section "SETUP" of the installed SETUP.INI
  std::vector<PackageInput> entries;  // package entries besides UPDATE.INI
  bool packageHasManifest = true;
  bool expectEmptyTempFolder = true;  // run() checks that nothing is left in C:\TEMP
  bool installSetupIni = true;        // run() writes SETUP.INI from setupIni
  std::vector<uint8_t> customImage;   // used instead of buildImage() with useCustomImage
  bool useCustomImage = false;
  bool noPackage = false;
  bool withDigest = false;                           // run() adds the digest record of the package it sets
  std::optional<std::vector<uint8_t>> customDigest;  // a digest resource of these bytes instead
  int openFilesOfOthers = 0;  // files the test holds open as other programs do

  std::unique_ptr<UpdaterState> state;
  std::vector<uint8_t> image;  // must outlive the run: the state points into it
};
