// The installation record under HKEY_CURRENT_USER\Software\<company>\<game>.
#include "settings/install_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "settings_fixture.h"

namespace {

constexpr const char* kRecordKey = "Software\\Maker\\Game";

class InstallRecordTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    copyText(state.companyName, "Maker");
    copyText(state.gameDir, "Game");
    copyText(state.instPath, "stale");
    copyText(state.dataPath, "stale");
    state.instMode = 77;
  }
};

TEST_F(InstallRecordTest, ReadsTheThreeValues) {
  hostsim::putRegistryString(kRecordKey, "InstPath", "C:\\Games\\ゲーム表");
  hostsim::putRegistryString(kRecordKey, "DataPath", "C:\\Save");
  hostsim::putRegistryDword(kRecordKey, "InstMode", 2);
  hostsim::putRegistryString(kRecordKey, "InstAdd", "1");
  EXPECT_EQ(readInstallRecord(state), 1);
  EXPECT_STREQ(state.instPath, "C:\\Games\\ゲーム表");
  EXPECT_STREQ(state.dataPath, "C:\\Save");
  EXPECT_EQ(state.instMode, 2);
  EXPECT_TRUE(noticesShown().empty());
  hostfix::expectCleanScript();
}

TEST_F(InstallRecordTest, FormsTheKeyFromTheManifestValues) {
  hostsim::putRegistryString("Software\\Other\\Game", "InstPath", "C:\\Other");
  hostsim::putRegistryDword("Software\\Other\\Game", "InstMode", 1);
  hostsim::putRegistryString("Software\\Maker", "InstPath", "C:\\Maker");
  hostsim::putRegistryDword("Software\\Maker", "InstMode", 1);
  EXPECT_EQ(readInstallRecord(state), 0);

  copyText(state.companyName, "Other");
  EXPECT_EQ(readInstallRecord(state), 1);
  EXPECT_STREQ(state.instPath, "C:\\Other");
  hostfix::expectCleanScript();
}

// The values stored under the record's key (empty: no such value), the
// result and what the run record holds afterwards.
struct RecordCase {
  const char* what;
  std::vector<uint8_t> instPath;
  std::vector<uint8_t> dataPath;
  std::vector<uint8_t> instMode;
  int result;
  std::string instPathAfter;
  std::string dataPathAfter;
  int32_t instModeAfter;
};

void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.what; }

class InstallRecordValues : public InstallRecordTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(InstallRecordValues, TakesOrRefusesEachValue) {
  const RecordCase& c = GetParam();
  hostsim::createRegistryKey(kRecordKey);
  if (!c.instPath.empty()) hostsim::putRegistryBytes(kRecordKey, "InstPath", c.instPath);
  if (!c.dataPath.empty()) hostsim::putRegistryBytes(kRecordKey, "DataPath", c.dataPath);
  if (!c.instMode.empty()) hostsim::putRegistryBytes(kRecordKey, "InstMode", c.instMode);
  EXPECT_EQ(readInstallRecord(state), c.result);
  EXPECT_LT(strnlen(state.instPath, kPathSize), size_t{kPathSize});
  EXPECT_LT(strnlen(state.dataPath, kPathSize), size_t{kPathSize});
  EXPECT_EQ(std::string(state.instPath), c.instPathAfter);
  EXPECT_EQ(std::string(state.dataPath), c.dataPathAfter);
  EXPECT_EQ(state.instMode, c.instModeAfter);
  hostfix::expectCleanScript();
}

std::vector<uint8_t> text(const std::string& bytes) { return {bytes.begin(), bytes.end()}; }
// A text of `length` bytes and its zero.
std::vector<uint8_t> path(size_t length) { return text(std::string(length, 'p') + std::string(1, '\0')); }
const std::vector<uint8_t> kMode3 = {3, 0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Registry, InstallRecordValues,
    ::testing::Values(
        RecordCase{"all three", path(3), text(std::string("C:\\D\0", 5)), kMode3, 1, "ppp", "C:\\D", 3},
        RecordCase{"no DataPath", path(3), {}, kMode3, 1, "ppp", "", 3},
        RecordCase{"no InstMode", path(3), path(4), {}, 0, "ppp", "pppp", 77},
        RecordCase{"no InstPath", {}, path(4), kMode3, 0, "", "stale", 77},
        RecordCase{"InstPath of 259 bytes and its zero", path(259), {}, kMode3, 1, std::string(259, 'p'), "", 3},
        RecordCase{"InstPath longer than 260 bytes", path(260), {}, kMode3, 0, "", "stale", 77},
        RecordCase{"InstPath stored without its zero", text("C:\\G"), {}, kMode3, 1, "C:\\G", "", 3},
        // 260 bytes and no zero among them: no path can be taken from it.
        RecordCase{
            "InstPath filling 260 bytes without a zero", text(std::string(260, 'p')), {}, kMode3, 0, "", "stale", 77},
        RecordCase{"DataPath filling 260 bytes without a zero", path(3), text(std::string(260, 'd')), kMode3, 1, "ppp",
                   "", 3},
        RecordCase{"DataPath longer than 260 bytes", path(3), path(300), kMode3, 1, "ppp", "", 3},
        RecordCase{"InstMode negative", path(3), {}, {0xFF, 0xFF, 0xFF, 0xFF}, 1, "ppp", "", -1},
        RecordCase{"InstMode little-endian", path(3), {}, {0x04, 0x03, 0x02, 0x01}, 1, "ppp", "", 0x01020304},
        RecordCase{"InstMode of 8 bytes", path(3), {}, {1, 0, 0, 0, 0, 0, 0, 0}, 0, "ppp", "", 77}));

TEST_F(InstallRecordTest, NoKeyMeansNotInstalled) {
  EXPECT_EQ(readInstallRecord(state), 0);
  hostsim::createRegistryKey(kRecordKey);
  EXPECT_EQ(readInstallRecord(state), 0);
  EXPECT_TRUE(noticesShown().empty());
  hostfix::expectCleanScript();
}

}  // namespace
