// Links planted below the base folders: whole update runs and disc copies
// that meet a link on the way to their target. Each is refused like a failed
// write or copy, and nothing is written, created or read where the link
// leads (a host folder outside every drive).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/text.h"
#include "platform/host/host_sim.h"
#include "run_fixture.h"
#include "support/host_fixture.h"
#include "support/package_fixture.h"

namespace {

using Names = std::vector<std::string>;

const std::string kPackageBytes = "package bytes";

PackageInput entryOf(const std::string& name) {
  return PackageInput{name, std::vector<uint8_t>(kPackageBytes.begin(), kPackageBytes.end()), kPackageTime, true};
}

std::string readHost(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LinkedRunTest : public UpdateRunTest {
 protected:
  void SetUp() override {
    UpdateRunTest::SetUp();
    outside = hostsim::newHostFolder();
    hostfix::writeHostFile(outside + "/secret.dat", "outside bytes");
    hostfix::writeHostFile(outside + "/folder/keep.txt", "keep");
  }
  // Nothing was added or changed where the links lead.
  void expectOutsideUntouched() {
    EXPECT_EQ(hostfix::hostFolderContents(outside), (Names{"folder", "secret.dat"}));
    EXPECT_EQ(hostfix::hostFolderContents(outside + "/folder"), Names{"keep.txt"});
    EXPECT_EQ(readHost(outside + "/secret.dat"), "outside bytes");
  }
  std::string outside;
};

TEST_F(LinkedRunTest, AnUpdateEntryMeetingALinkIsRefusedLikeAFailedWrite) {
  struct LinkCase {
    const char* what;
    const char* link;          // where the link is planted
    const char* leadsTo;       // below `outside`
    const char* dataFolder;
    const char* line;
  };
  const LinkCase cases[] = {
      {"a folder in the name", "C:\\Game\\sub", "folder", "", "UpdateFile00=sub\\a.dat"},
      {"the data folder level", "C:\\Game\\Saves", "folder", "Saves", "UpdateFile00=a.dat"},
      {"a folder above the data folder level", "C:\\Save\\Saves", "folder", "Saves\\New", "UpdateFile00=d,a.dat"},
      {"the target of mode Always", "C:\\Game\\a.dat", "secret.dat", "", "UpdateFile00=a.dat"},
      {"the target of mode Newer", "C:\\Game\\a.dat", "secret.dat", "", "UpdateFile00=u,a.dat"},
      {"the target of mode Existing", "C:\\Game\\a.dat", "secret.dat", "", "UpdateFile00=o,a.dat"},
      {"a data file of mode Data", "C:\\Save\\a.dat", "secret.dat", "", "UpdateFile00=d,a.dat"},
      {"a target leading nowhere", "C:\\Game\\a.dat", "new.dat", "", "UpdateFile00=a.dat"},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    hostfix::plantLink(c.link, outside + "/" + c.leadsTo);
    copyText(state.dataFolder, c.dataFolder);
    usePackage({entryOf("a.dat")});
    writeManifest({c.line});

    runWizard(Ending::EndsWizard, 1);

    expectEnded();
    EXPECT_EQ(noticeTexts(), std::vector<std::string>{kWriteFailed});
    expectOutsideUntouched();
    // The link is still there: no bytes read through it were written back
    // in its place, and no file was moved over it.
    EXPECT_EQ(plat::isReparsePoint(c.link), 1);
    EXPECT_FALSE(hostfix::fileExists("C:\\Game\\sub\\a.dat"));
  }
}

TEST_F(LinkedRunTest, AFolderLinkAboveTheInstallFolderIsTheInstallationsOwnBusiness) {
  // The base folder itself may lead elsewhere: the game lives there.
  hostfix::plantLink("C:\\Moved", outside + "/folder");
  copyText(state.instPath, "C:\\Moved");
  usePackage({entryOf("a.dat")});
  writeManifest({"UpdateFile00=a.dat"});

  runWizard(Ending::StaysOpen);

  expectCompleted();
  EXPECT_EQ(readHost(outside + "/folder/a.dat"), kPackageBytes);
}

class LinkedCopyTest : public LinkedRunTest {
 protected:
  void SetUp() override {
    LinkedRunTest::SetUp();
    copyText(state.diskCheckFiles[1], "DISC1.ID");
    disc = hostsim::newHostFolder();
    hostfix::writeHostFile(disc + "/DISC1.ID", "1");
    hostfix::writeHostFile(disc + "/movie/op.mpg", "opening");
    hostfix::writeHostFile(disc + "/movie.dat", "movie");
    hostsim::mapDrive('D', hostsim::kDriveCdrom);
  }
  std::string disc;
};

TEST_F(LinkedCopyTest, ACopyMeetingALinkIsRefusedLikeAFailedCopy) {
  struct CopyCase {
    const char* what;
    const char* link;
    const char* name;
    const char* folder = nullptr;  // made in the install folder before the link
  };
  const CopyCase cases[] = {
      {"a folder on the way to a file", "C:\\Game\\movie", "movie\\op.mpg"},
      {"the file's own name", "C:\\Game\\movie.dat", "movie.dat"},
      {"where a folder lands", "C:\\Game\\movie", "movie"},
      // The shell copy puts a file into a folder that stands at its name.
      {"where a file lands inside a folder of its name", "C:\\Game\\movie.dat\\movie.dat", "movie.dat",
       "C:\\Game\\movie.dat"},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    hostsim::insertDisc('D', disc);
    if (c.folder != nullptr) hostfix::makeFolder(c.folder);
    hostfix::plantLink(c.link, outside + "/folder");
    writeManifest({std::string("CopyFile00=1:") + c.name});

    runWizard(Ending::EndsWizard, 1);

    expectEnded({kRunning});
    EXPECT_EQ(noticeTexts(), std::vector<std::string>{copyFailedText(c.name)});
    EXPECT_TRUE(hostsim::shellCopies().empty());
    expectOutsideUntouched();
  }
}

// Below the levels checked before the copy: the walk of a folder source
// meets a link inside the tree, where the copy would land or on the disc.
TEST_F(LinkedCopyTest, ALinkDeepInsideAFolderCopyIsRefused) {
  struct DeepCase {
    const char* what;
    std::function<void()> plant;
  };
  const DeepCase cases[] = {
      {"a folder inside where the copy lands",
       [&] {
         hostfix::makeFolder("C:\\Game\\movie");
         hostfix::plantLink("C:\\Game\\movie\\sub", outside + "/folder");
       }},
      {"a file inside where the copy lands",
       [&] {
         hostfix::makeFolder("C:\\Game\\movie");
         hostfix::plantLink("C:\\Game\\movie\\op.mpg", outside + "/folder/a.dat");
       }},
      {"a folder inside the tree on the disc",
       [&] { std::filesystem::create_symlink(outside + "/folder", disc + "/movie/linked"); }},
  };
  for (const DeepCase& c : cases) {
    SCOPED_TRACE(c.what);
    restart();  // a fresh simulation, disc and outside folder
    hostfix::writeHostFile(disc + "/movie/sub/clip.mpg", "clip");
    hostsim::insertDisc('D', disc);
    c.plant();
    writeManifest({"CopyFile00=1:movie"});

    runWizard(Ending::EndsWizard, 1);

    expectEnded({kRunning, "movie をコピーしています"});
    EXPECT_EQ(noticeTexts(), std::vector<std::string>{copyFailedText("movie")});
    EXPECT_TRUE(hostsim::shellCopies().empty());
    expectOutsideUntouched();
  }
}

TEST_F(LinkedCopyTest, ALinkOnTheDiscIsNotCopiedFrom) {
  std::filesystem::create_symlink(outside + "/secret.dat", disc + "/secret.dat");
  hostsim::insertDisc('D', disc);
  writeManifest({"CopyFile00=1:secret.dat"});

  runWizard(Ending::EndsWizard, 1);

  expectEnded({kRunning});
  EXPECT_EQ(noticeTexts(), std::vector<std::string>{copyFailedText("secret.dat")});
  EXPECT_TRUE(hostsim::shellCopies().empty());
  EXPECT_FALSE(hostfix::fileExists("C:\\Game\\secret.dat"));
}

}  // namespace
