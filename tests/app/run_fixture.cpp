#include "run_fixture.h"

#include <filesystem>

#include "app/startup.h"
#include "package/package_digest.h"
#include "support/host_fixture.h"
#include "support/package_fixture.h"

namespace fs = std::filesystem;

void PrintTo(const Box& box, std::ostream* out) {
  *out << "{text " << ::testing::PrintToString(box.text) << ", caption " << ::testing::PrintToString(box.caption)
       << ", type " << box.type << ", owner " << box.owner << "}";
}

void RunTest::SetUp() {
  hostfix::startFreshWindows();
  hostfix::makeFolder(kInstallFolder);
  hostsim::setProcessId(4242);

  hostsim::putRegistryString(kRecordKey, "InstPath", kInstallFolder);
  hostsim::putRegistryString(kRecordKey, "DataPath", "C:\\Data");
  hostsim::putRegistryDword(kRecordKey, "InstMode", 0);

  manifestSetup = {{"CompanyName", "Maker"},
                   {"GameTitle", "Game"},
                   {"GameClass", "ManifestClass"},
                   {"GameDir", "Game"},
                   {"UpdaterVersion", "1.10"}};
  manifestUpdate = {{"UpdateFile00", "GAME.DAT"}};
  setupIni = {{"CompanyName", "Maker"}, {"GameTitle", kInstalledTitle}, {"GameDir", "Game"},
              {"GameExe", "game.exe"},  {"UninstExe", "uninst.exe"},    {"SetupBmp", "setup.bmp"},
              {"InstallSelects", "1"},  {"InstallTitle0", "通常"},      {"InstallFiles0", "game.exe,GAME.DAT"},
              {"Shortcuts", "0"},       {"GameClass", kInstalledClass}};
  entries = {{"GAME.DAT", bytesOf("new game data"), fileTimeOf(2005, 6, 1), true}};
  state = std::make_unique<UpdaterState>();
}

void RunTest::TearDown() { hostfix::expectCleanScript(); }

std::string RunTest::manifestText() const {
  return sectionText("SETUP", manifestSetup) + sectionText("UPDATE", manifestUpdate);
}

std::vector<uint8_t> RunTest::buildImage() const {
  std::vector<PackageInput> all;
  if (packageHasManifest) all.push_back({"UPDATE.INI", bytesOf(manifestText()), fileTimeOf(2005, 6, 1), true});
  all.insert(all.end(), entries.begin(), entries.end());
  return makePackage(all);
}

void RunTest::writeSetupIni() const {
  hostfix::writeFile(std::string(kInstallFolder) + "\\SETUP.INI", sectionText("SETUP", setupIni));
}

int RunTest::run() {
  if (installSetupIni) writeSetupIni();
  if (!noPackage) {
    image = useCustomImage ? customImage : buildImage();
    hostsim::setPackageResource(image);
  }
  if (customDigest) {
    hostsim::setDigestResource(*customDigest);
  } else if (withDigest) {
    hostsim::setDigestResource(digestOf(image));
  }
  const int exitCode = runUpdater(*state, nullptr);
  hostfix::expectCleanScript();
  EXPECT_EQ(hostsim::openFileCount(), openFilesOfOthers);
  EXPECT_EQ(hostsim::openRegistryKeyCount(), 0);
  if (expectEmptyTempFolder) {
    EXPECT_TRUE(tempFolderContents().empty()) << ::testing::PrintToString(tempFolderContents());
  }
  EXPECT_EQ(state->directory, nullptr);
  return exitCode;
}

std::vector<std::string> RunTest::tempFolderContents() {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(hostsim::hostPath(kTempFolder))) {
    names.push_back(item.path().filename().string());
  }
  return names;
}

std::vector<uint8_t> RunTest::digestOf(const std::vector<uint8_t>& package) {
  DigestRecord record{};
  EXPECT_EQ(makePackageDigest(package, record), 1);
  return std::vector<uint8_t>(record.begin(), record.end());
}

std::vector<Box> RunTest::boxes() {
  std::vector<Box> shown;
  for (const auto& box : hostsim::messageBoxes()) shown.push_back({box.text, box.caption, box.type, box.owner});
  return shown;
}

plat::Window RunTest::wizardWindow() {
  const hostsim::DialogRecord* dialog = hostsim::lastDialog();
  return dialog != nullptr ? dialog->window : nullptr;
}

std::vector<std::string> RunTest::statusHistory() {
  const hostsim::DialogRecord* dialog = hostsim::lastDialog();
  return dialog != nullptr ? dialog->statusHistory : std::vector<std::string>{};
}
