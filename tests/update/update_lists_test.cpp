// The two list grammars of the manifest's section "UPDATE", read through the
// profile reader from a manifest on the simulated Windows.
#include "update/update_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "platform/host/host_sim.h"
#include "support/host_fixture.h"

namespace {

class UpdateListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostfix::startFreshWindows();
    copyText(state.tempManifestPath, "C:\\Temp\\UPDATE.INI");
    state.quietMissingKeys = 1;
    state.instMode = 2;
  }

  // Writes the manifest with `lines` (each "Key=Value") in section "UPDATE"
  // and builds the lists from it.
  UpdateListsResult build(const std::vector<std::string>& lines) {
    std::string text = "[SETUP]\r\nGameTitle=x\r\n[UPDATE]\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    hostfix::writeFile(state.tempManifestPath, text);
    return buildUpdateLists(state);
  }

  std::vector<std::string> updateNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < state.updateCount; ++i) names.emplace_back(state.updateEntries[i].name);
    return names;
  }
  std::vector<std::string> copyNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < state.copyCount; ++i) names.emplace_back(state.copyEntries[i].name);
    return names;
  }

  UpdaterState state;
};

struct UpdateLineCase {
  const char* value;
  bool accepted;
  UpdateMode mode;
  const char* name;
  int32_t nameOffset;
};

// Install mode 2 throughout.
TEST_F(UpdateListsTest, UpdateLinesFollowTheirGrammar) {
  const UpdateLineCase cases[] = {
      {"a.dat", true, UpdateMode::Always, "a.dat", 0},
      {"U,sys\\a.dll", true, UpdateMode::Newer, "sys\\a.dll", 4},
      {"2,d,save\\cfg.dat", true, UpdateMode::Data, "save\\cfg.dat", 5},
      {"1,o,a.dat", false, UpdateMode::Always, "", 0},
      {"12,a.dat", true, UpdateMode::Always, "12", 0},
      {"u ,a.dat", true, UpdateMode::Always, "u ", 0},
      {"d,a.dat", true, UpdateMode::Data, "a.dat", 0},
      {"D,a.dat", true, UpdateMode::Data, "a.dat", 0},
      {"u,a.dat", true, UpdateMode::Newer, "a.dat", 0},
      {"o,a.dat", true, UpdateMode::Existing, "a.dat", 0},
      {"O,a.dat", true, UpdateMode::Existing, "a.dat", 0},
      {"2,a.dat", true, UpdateMode::Always, "a.dat", 0},
      {"2,u,u", true, UpdateMode::Newer, "u", 0},
      {"2,u", true, UpdateMode::Newer, "", 0},
      {"du,a.dat", true, UpdateMode::Always, "du", 0},
      // Blanks in front of a field go, blanks behind it stay.
      {"d,  a.dat ,x", true, UpdateMode::Data, "a.dat ", 0},
      // A third field ends the split; a fourth is ignored.
      {"2,o,a\\b.dat,c.dat", true, UpdateMode::Existing, "a\\b.dat", 2},
      // An empty field ends the split.
      {"2,,a.dat", true, UpdateMode::Always, "", 0},
      {",a.dat", true, UpdateMode::Always, "", 0},
      // A field whose second character is a colon loses its first two.
      {"x:dir\\a.dat", true, UpdateMode::Always, "dir\\a.dat", 4},
      {"2,d,C:\\save\\a.dat", true, UpdateMode::Data, "\\save\\a.dat", 6},
      // 表 is 0x95 0x5C: its trail byte is no separator.
      {"dir\\表.dat", true, UpdateMode::Always, "dir\\表.dat", 4},
      {"表\\a.dat", true, UpdateMode::Always, "表\\a.dat", 3},
      {"u,a\\表", true, UpdateMode::Newer, "a\\表", 2},
      {"表示.dat", true, UpdateMode::Always, "表示.dat", 0},
  };
  for (const UpdateLineCase& c : cases) {
    SCOPED_TRACE(c.value);
    const UpdateListsResult result = build({std::string("UpdateFile00=") + c.value});
    EXPECT_EQ(result.anyUpdate, c.accepted);
    EXPECT_FALSE(result.anyCopy);
    EXPECT_TRUE(result.anyListKey);
    ASSERT_EQ(state.updateCount, c.accepted ? 1 : 0);
    if (!c.accepted) continue;
    const UpdateEntry& entry = state.updateEntries[0];
    EXPECT_EQ(entry.mode, c.mode);
    EXPECT_STREQ(entry.name, c.name);
    EXPECT_EQ(entry.nameOffset, c.nameOffset);
  }
}

struct CopyLineCase {
  const char* value;
  bool accepted;
  int32_t disc;
  const char* name;
};

TEST_F(UpdateListsTest, CopyLinesFollowTheirGrammar) {
  const CopyLineCase cases[] = {
      {"2,1:movie", true, 1, "movie"},
      {"3,1:movie", false, 0, ""},
      {"2:bonus,extra", true, 2, "bonus,extra"},
      {"m", true, 0, "m"},
      {"movie\\op.mpg", true, 0, "movie\\op.mpg"},
      {"2,movie", true, 0, "movie"},
      {"2,3:a b, c", true, 3, "a b, c"},
      {"1:", true, 1, ""},
      // Any character counts in front of the colon, as its code minus '0'.
      {"A:movie", true, 'A' - '0', "movie"},
      {"D:\\movie", true, 'D' - '0', "\\movie"},
      // ... taken as a signed byte: half-width katakana ｱ is 0xB1.
      {"ｱ:movie", true, -79 - '0', "movie"},
      // The comma rule looks only at the second character.
      {"12,movie", true, 0, "12,movie"},
      {"b,movie", false, 0, ""},
  };
  for (const CopyLineCase& c : cases) {
    SCOPED_TRACE(c.value);
    const UpdateListsResult result = build({std::string("CopyFile00=") + c.value});
    EXPECT_EQ(result.anyCopy, c.accepted);
    EXPECT_FALSE(result.anyUpdate);
    ASSERT_EQ(state.copyCount, c.accepted ? 1 : 0);
    if (!c.accepted) continue;
    EXPECT_EQ(state.copyEntries[0].disc, c.disc);
    EXPECT_STREQ(state.copyEntries[0].name, c.name);
  }
}

TEST_F(UpdateListsTest, ListsStopAtTheFirstMissingOrEmptyKey) {
  build({"UpdateFile01=b.dat", "CopyFile01=movie"});
  EXPECT_EQ(state.updateCount, 0);
  EXPECT_EQ(state.copyCount, 0);

  const UpdateListsResult result = build({"UpdateFile00=a.dat", "UpdateFile01=b.dat", "UpdateFile02=c.dat",
                                          "UpdateFile03=", "UpdateFile04=e.dat", "CopyFile00=m0", "CopyFile01=",
                                          "CopyFile02=m2"});
  EXPECT_EQ(updateNames(), (std::vector<std::string>{"a.dat", "b.dat", "c.dat"}));
  EXPECT_EQ(copyNames(), (std::vector<std::string>{"m0"}));
  EXPECT_TRUE(result.anyUpdate);
  EXPECT_TRUE(result.anyCopy);
}

TEST_F(UpdateListsTest, SeventeenKeysGiveSixteenEntries) {
  std::vector<std::string> lines;
  std::vector<std::string> expectedUpdates;
  std::vector<std::string> expectedCopies;
  for (int i = 0; i <= 16; ++i) {
    char line[64];
    formatText(line, sizeof line, "UpdateFile%02i=f%02i.dat", i, i);
    lines.emplace_back(line);
    formatText(line, sizeof line, "CopyFile%02i=1:m%02i", i, i);
    lines.emplace_back(line);
    if (i == 16) break;
    formatText(line, sizeof line, "f%02i.dat", i);
    expectedUpdates.emplace_back(line);
    formatText(line, sizeof line, "m%02i", i);
    expectedCopies.emplace_back(line);
  }
  build(lines);
  EXPECT_EQ(updateNames(), expectedUpdates);
  EXPECT_EQ(copyNames(), expectedCopies);
}

TEST_F(UpdateListsTest, DroppedLinesKeepTheLoopGoing) {
  const UpdateListsResult result = build({"UpdateFile00=1,a.dat", "UpdateFile01=b.dat", "UpdateFile02=3,u,c.dat",
                                          "UpdateFile03=2,o,d.dat", "CopyFile00=1,m0", "CopyFile01=2,2:m1"});
  EXPECT_EQ(updateNames(), (std::vector<std::string>{"b.dat", "d.dat"}));
  EXPECT_EQ(state.updateEntries[1].mode, UpdateMode::Existing);
  EXPECT_EQ(copyNames(), (std::vector<std::string>{"m1"}));
  EXPECT_EQ(state.copyEntries[0].disc, 2);
  EXPECT_TRUE(result.anyUpdate);
  EXPECT_TRUE(result.anyCopy);
}

TEST_F(UpdateListsTest, ABuildThatAcceptsNothingReportsItAndReplacesTheLastLists) {
  build({"UpdateFile00=a.dat", "CopyFile00=movie"});
  ASSERT_EQ(state.updateCount, 1);
  ASSERT_EQ(state.copyCount, 1);

  UpdateListsResult result = build({"UpdateFile00=1,a.dat", "CopyFile00=3,movie"});
  EXPECT_EQ(state.updateCount, 0);
  EXPECT_EQ(state.copyCount, 0);
  EXPECT_FALSE(result.anyUpdate);
  EXPECT_FALSE(result.anyCopy);
  EXPECT_TRUE(result.anyListKey);

  result = build({"RequiredDiskSpace=10"});
  EXPECT_FALSE(result.anyUpdate);
  EXPECT_FALSE(result.anyCopy);
  EXPECT_FALSE(result.anyListKey);

  result = build({"CopyFile00=3,movie"});
  EXPECT_TRUE(result.anyListKey);
}

TEST_F(UpdateListsTest, OverLongValuesNeverOverflowAName) {
  const std::string longName(1000, 'n');
  build({"UpdateFile00=d," + longName, "UpdateFile01=" + longName, "CopyFile00=1:" + longName});
  ASSERT_EQ(state.updateCount, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_LE(std::string(state.updateEntries[i].name).size(), 259u);
  }
  ASSERT_EQ(state.copyCount, 1);
  EXPECT_EQ(std::string(state.copyEntries[0].name), longName.substr(0, 257));
}

}  // namespace
