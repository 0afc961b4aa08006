// Links (reparse points: symbolic links and junctions) through the seam. A
// link tells itself apart from what it leads to, paths through a link to a
// folder are followed, and the calls that must not follow a link (opening
// for reading, the create-new calls) never do: nothing is read, created or
// changed where a link leads.
//
// Under Wine the links are Linux symbolic links in the drive folders. Wine 8
// reports a link to a folder with kAttrReparsePoint and kAttrDirectory, a
// link to a file as the plain file it leads to (isReparsePoint still tells
// it, by the name the file resolves to), and a link that leads nowhere not at
// all: for Wine that name is free, yet Wine refuses to create a file there.
#include <string>

#include "contract_support.h"

namespace {

class LinkContract : public ContractTest {
 protected:
  void SetUp() override {
    ContractTest::SetUp();
    outside = contractScratchFolder();
    ASSERT_TRUE(writeWhole(outside + "\\secret.txt", "outside bytes"));
    ASSERT_EQ(plat::makeDirectory((outside + "\\folder").c_str()), 1);
    ASSERT_TRUE(writeWhole(outside + "\\folder\\inner.txt", "inner bytes"));
    if (!contractMakeLink(path("file-link"), outside + "\\secret.txt") ||
        !contractMakeLink(path("folder-link"), outside + "\\folder") ||
        !contractMakeLink(path("nowhere-link"), outside + "\\missing.txt")) {
      GTEST_SKIP() << "this environment cannot make links";
    }
  }
  std::string outside;  // where the links lead: a folder the tests must not change
};

TEST_F(LinkContract, ALinkTellsItselfApartFromWhatItLeadsTo) {
  ASSERT_TRUE(writeWhole(path("plain.txt"), "plain"));
  ASSERT_EQ(plat::makeDirectory(path("plain-folder").c_str()), 1);
  const struct {
    std::string path;
    int link;
  } cases[] = {
      {path("file-link"), 1},
      {path("folder-link"), 1},
      {path("plain.txt"), 0},
      {path("plain-folder"), 0},
      {path("missing.txt"), 0},
      // Through a link to a folder: the link above is followed, the file
      // itself is no link.
      {path("folder-link\\inner.txt"), 0},
      {outside + "\\secret.txt", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::isReparsePoint(c.path.c_str()), c.link) << c.path;

  const uint32_t folderLink = plat::getFileAttributes(path("folder-link").c_str());
  ASSERT_NE(folderLink, plat::kInvalidAttributes);
  EXPECT_NE(folderLink & plat::kAttrDirectory, 0u);
  EXPECT_NE(folderLink & plat::kAttrReparsePoint, 0u);
  EXPECT_EQ(plat::getFileAttributes(path("plain.txt").c_str()) & plat::kAttrReparsePoint, 0u);
  EXPECT_EQ(readWhole(path("folder-link\\inner.txt")), "inner bytes");
}

TEST_F(LinkContract, OpeningForReadNeverFollowsALink) {
  EXPECT_EQ(plat::openFileForRead(path("file-link").c_str()), nullptr);
  EXPECT_EQ(plat::openFileForRead(path("nowhere-link").c_str()), nullptr);
  EXPECT_EQ(readWhole(outside + "\\secret.txt"), "outside bytes");
}

TEST_F(LinkContract, CreatingNewNeverFollowsALink) {
  using Create = plat::File (*)(const char*);
  const Create creates[] = {plat::createNewFileForWrite, plat::createNewFileSharedForRead};
  for (const Create create : creates) {
    for (const char* name : {"file-link", "folder-link", "nowhere-link"}) {
      plat::File file = create(path(name).c_str());
      EXPECT_EQ(file, nullptr) << name;
      if (file != nullptr) plat::closeFile(file);
    }
  }
  EXPECT_FALSE(exists(outside + "\\missing.txt"));
  EXPECT_FALSE(exists(outside + "\\folder\\folder-link"));
  EXPECT_EQ(readWhole(outside + "\\secret.txt"), "outside bytes");
}

}  // namespace
