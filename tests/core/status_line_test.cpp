// The status line on the simulated wizard: a text longer than the 1024-byte
// status buffer is cut on a character boundary, never after a lone lead byte.
#include <gtest/gtest.h>

#include <string>

#include "core/notices.h"
#include "platform/host/host_sim.h"

namespace {

std::string longStatus;

intptr_t showLongStatus(plat::Window window, uint32_t message, uintptr_t, intptr_t) {
  if (message != plat::kMsgInitDialog) return 0;
  setStatusLine(window, "%s", longStatus.c_str());
  plat::endDialog(window, 0);
  return 0;
}

TEST(StatusLine, AnOverlongTextIsCutBeforeADoubleByteCharacterThatDoesNotFit) {
  hostsim::reset();
  // 1022 single bytes, then 表 (95 5C) at bytes 1022-1023: only 1023 bytes fit.
  longStatus = std::string(1022, 'a') + "表表";
  ASSERT_EQ(plat::runModalDialog(nullptr, 100, nullptr, showLongStatus, 0), 0);
  const hostsim::DialogRecord* dialog = hostsim::lastDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_FALSE(dialog->statusHistory.empty());
  EXPECT_EQ(dialog->statusHistory.back(), std::string(1022, 'a'));

  longStatus = std::string(1021, 'a') + "表表";
  ASSERT_EQ(plat::runModalDialog(nullptr, 100, nullptr, showLongStatus, 0), 0);
  EXPECT_EQ(hostsim::lastDialog()->statusHistory.back(), std::string(1021, 'a') + "表");
  EXPECT_TRUE(hostsim::scriptErrors().empty());
}

}  // namespace
