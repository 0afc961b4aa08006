// A simulated Windows with drive C: for the settings tests, and the notices
// they expect.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "core/updater_state.h"
#include "platform/host/host_sim.h"
#include "support/host_fixture.h"

inline constexpr const char* kManifestPath = "C:\\TEMP\\UPDATE.INI";
inline constexpr const char* kSetupIniPath = "C:\\Game\\SETUP.INI";

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostfix::startFreshWindows();
    copyText(state.tempManifestPath, kManifestPath);
    copyText(state.setupIniPath, kSetupIniPath);
    state.ownerWindow = hostsim::addWindow("Owner", "owner");
  }

  // The user acknowledges the next `count` notices.
  static void expectNotices(int count) {
    for (int i = 0; i < count; ++i) hostsim::answerMessageBox(plat::kIdOk);
  }

  // The texts of the notices shown; each must have been a settings notice
  // owned by the owner window.
  std::vector<std::string> noticesShown() const {
    std::vector<std::string> texts;
    for (const auto& box : hostsim::messageBoxes()) {
      EXPECT_EQ(box.caption, "INSTCMMN");
      EXPECT_EQ(box.type, plat::kMbOk | plat::kMbIconError);
      EXPECT_EQ(box.owner, state.ownerWindow);
      texts.push_back(box.text);
    }
    return texts;
  }

  UpdaterState state;
};
