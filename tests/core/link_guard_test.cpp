// The link check below a base folder on the simulated Windows: every
// component after the base, the target included, and a disc copy both on the
// disc and where it lands.
#include "core/link_guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/host/host_sim.h"
#include "support/host_fixture.h"

namespace {

// "表" in code page 932: its trail byte is 0x5C, the value of '\'.
const std::string kTable = "\x95\x5C";

class LinkGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostfix::startFreshWindows();
    outside = hostsim::newHostFolder();
    hostfix::writeHostFile(outside + "/secret.dat", "outside bytes");
    hostfix::makeFolder("C:\\Game\\real");
  }
  void TearDown() override { hostfix::expectCleanScript(); }
  std::string outside;
};

TEST_F(LinkGuardTest, EveryComponentBelowTheBaseIsChecked) {
  hostfix::plantLink("C:\\Game\\sub", outside);
  hostfix::plantLink("C:\\Game\\real\\file.dat", outside + "/secret.dat");
  hostfix::plantLink("C:\\Game\\gone", outside + "/missing");
  hostfix::plantLink("C:\\Linked", outside);
  hostfix::plantLink("C:\\Game\\" + kTable, outside);
  hostfix::makeFolder("C:\\Game\\real\\" + kTable);
  const struct {
    const char* base;
    std::string path;
    int free;
  } cases[] = {
      {"C:\\Game", "C:\\Game\\real\\a.dat", 1},
      {"C:\\Game", "C:\\Game", 1},
      {"C:\\Game\\", "C:\\Game\\real\\a.dat", 1},
      {"C:\\Game", "C:\\Game\\new\\deeper\\a.dat", 1},  // missing folders pass
      {"C:\\Game", "C:\\Game\\sub", 0},
      {"C:\\Game", "C:\\Game\\sub\\a.dat", 0},
      {"C:\\Game", "C:\\Game/sub/a.dat", 0},
      {"C:\\Game", "C:\\Game\\real\\file.dat", 0},  // the target itself
      {"C:\\Game", "C:\\Game\\gone", 0},            // a link that leads nowhere
      {"C:\\Game", "C:\\Game\\gone\\a.dat", 0},
      // A double-byte name ending in 0x5C is one component, not a folder
      // "\x95" above a name.
      {"C:\\Game", "C:\\Game\\" + kTable + "\\a.dat", 0},
      {"C:\\Game", "C:\\Game\\real\\" + kTable + "\\a.dat", 1},
      // The base folder itself may be a link.
      {"C:\\Linked", "C:\\Linked\\secret.dat", 1},
      // Not below the base.
      {"C:\\Game", "C:\\Gamex\\a.dat", 0},
      {"C:\\Game", "D:\\Game\\a.dat", 0},
      {"C:\\Game", "C:\\Linked\\secret.dat", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isFreeOfLinks(c.base, c.path.c_str()), c.free) << c.base << " | " << c.path;
  }
}

TEST_F(LinkGuardTest, ADiscCopyIsCheckedOnTheDiscAndWhereItLands) {
  hostsim::mapDrive('D', hostsim::kDriveCdrom);
  const std::string disc = hostsim::newHostFolder();
  hostfix::writeHostFile(disc + "/movie/op.mpg", "opening");
  hostfix::writeHostFile(disc + "/extra/bonus/art.txt", "art");
  std::filesystem::create_symlink(outside, disc + "/linked");
  hostsim::insertDisc('D', disc);
  hostfix::plantLink("C:\\Game\\bonus", outside);
  const struct {
    const char* source;
    const char* destination;
    int free;
  } cases[] = {
      {"D:\\movie\\op.mpg", "C:\\Game\\movie\\op.mpg", 1},
      {"D:\\movie", "C:\\Game", 1},
      {"D:\\linked\\secret.dat", "C:\\Game\\linked\\secret.dat", 0},  // a link on the disc
      {"D:\\extra\\bonus\\art.txt", "C:\\Game\\bonus\\art.txt", 0},
      {"D:\\extra\\bonus", "C:\\Game", 0},  // lands in C:\Game\bonus
      {"D:\\extra\\bonus\\", "C:\\Game", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isCopyFreeOfLinks("D:", c.source, "C:\\Game", c.destination), c.free) << c.source;
  }
}

}  // namespace
