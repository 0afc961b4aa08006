// Files through the seam: bytes, attributes, replacement, removal, folders.
#include <string>

#include "contract_support.h"

namespace {

using FileContract = ContractTest;

TEST_F(FileContract, WritesAndReadsBackEveryByteValue) {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  bytes += bytes;
  ASSERT_TRUE(writeWhole(path("bytes.bin"), bytes));

  plat::File file = plat::openFileForRead(path("bytes.bin").c_str());
  ASSERT_NE(file, nullptr);
  uint64_t size = 0;
  EXPECT_EQ(plat::getFileSize(file, &size), 1);
  EXPECT_EQ(size, bytes.size());
  plat::closeFile(file);
  EXPECT_EQ(readWhole(path("bytes.bin")), bytes);
}

TEST_F(FileContract, CreateTruncatesButCreateNewRefusesAnExistingPath) {
  ASSERT_TRUE(writeWhole(path("a.txt"), "a long first content"));
  ASSERT_TRUE(writeWhole(path("a.txt"), "ab"));
  EXPECT_EQ(readWhole(path("a.txt")), "ab");

  EXPECT_EQ(plat::createNewFileForWrite(path("a.txt").c_str()), nullptr);
  EXPECT_EQ(plat::createNewFileForWrite(folder.c_str()), nullptr);
  EXPECT_EQ(readWhole(path("a.txt")), "ab");
  plat::File fresh = plat::createNewFileForWrite(path("b.txt").c_str());
  ASSERT_NE(fresh, nullptr);
  plat::closeFile(fresh);
  EXPECT_EQ(readWhole(path("b.txt")), "");
}

TEST_F(FileContract, OpeningFailsForMissingFilesFoldersAndParents) {
  EXPECT_EQ(plat::openFileForRead(path("missing.txt").c_str()), nullptr);
  EXPECT_EQ(plat::openFileForRead(folder.c_str()), nullptr);
  EXPECT_EQ(plat::createFileForWrite(path("no\\such\\file.txt").c_str()), nullptr);
  EXPECT_EQ(plat::createFileForWrite(folder.c_str()), nullptr);
}

TEST_F(FileContract, HandlesOnlyDoWhatTheyWereOpenedFor) {
  ASSERT_TRUE(writeWhole(path("a.txt"), "abc"));
  char buffer[4] = {};
  uint32_t done = 99;

  plat::File writer = plat::createFileForWrite(path("b.txt").c_str());
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(plat::readFileBytes(writer, buffer, sizeof buffer, &done), 0);
  plat::closeFile(writer);

  plat::File reader = plat::openFileForRead(path("a.txt").c_str());
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(plat::writeFileBytes(reader, "x", 1, &done), 0);
  plat::closeFile(reader);
  EXPECT_EQ(readWhole(path("a.txt")), "abc");
}

TEST_F(FileContract, NamesMatchWithoutRegardToCase) {
  ASSERT_TRUE(writeWhole(path("Data.Txt"), "mixed"));
  EXPECT_EQ(readWhole(path("DATA.TXT")), "mixed");
  EXPECT_EQ(readWhole(path("data.txt")), "mixed");
  ASSERT_TRUE(writeWhole(path("DATA.TXT"), "upper"));
  EXPECT_EQ(readWhole(path("Data.Txt")), "upper");
  EXPECT_EQ(plat::makeDirectory(path("SUB").c_str()), 1);
  EXPECT_EQ(plat::makeDirectory(path("sub").c_str()), 0);
}

TEST_F(FileContract, AttributesTellFilesFromFoldersAndMissingPaths) {
  ASSERT_TRUE(writeWhole(path("a.txt"), "abc"));
  const uint32_t file = plat::getFileAttributes(path("a.txt").c_str());
  ASSERT_NE(file, plat::kInvalidAttributes);
  EXPECT_EQ(file & (plat::kAttrDirectory | plat::kAttrReadOnly), 0u);

  const uint32_t dir = plat::getFileAttributes(folder.c_str());
  ASSERT_NE(dir, plat::kInvalidAttributes);
  EXPECT_NE(dir & plat::kAttrDirectory, 0u);
  EXPECT_NE(plat::getFileAttributes((folder + "\\").c_str()) & plat::kAttrDirectory, 0u);

  EXPECT_EQ(plat::getFileAttributes(path("missing.txt").c_str()), plat::kInvalidAttributes);
  EXPECT_EQ(plat::getFileAttributes(path("missing\\a.txt").c_str()), plat::kInvalidAttributes);
}

// Opening for write and replacing are refused too on Windows and in the
// simulation (host_sim_test), but Wine run as root lets both through: it
// maps the attribute to Unix permission bits, which the superuser passes.
TEST_F(FileContract, ReadOnlyFileRefusesDeletionUntilCleared) {
  const std::string file = path("locked.txt");
  ASSERT_TRUE(writeWhole(file, "keep me"));
  ASSERT_EQ(plat::setFileAttributes(file.c_str(), plat::kAttrReadOnly), 1);
  EXPECT_NE(plat::getFileAttributes(file.c_str()) & plat::kAttrReadOnly, 0u);
  EXPECT_EQ(plat::removeFile(file.c_str()), 0);
  EXPECT_EQ(readWhole(file), "keep me");  // reading is still allowed

  ASSERT_EQ(plat::setFileAttributes(file.c_str(), plat::kAttrNormal), 1);
  EXPECT_EQ(plat::getFileAttributes(file.c_str()) & (plat::kAttrReadOnly | plat::kAttrDirectory), 0u);
  EXPECT_EQ(plat::removeFile(file.c_str()), 1);
  EXPECT_FALSE(exists(file));
}

TEST_F(FileContract, ReplaceMovesTheFileOverAnExistingOne) {
  ASSERT_TRUE(writeWhole(path("old.txt"), "old content that is longer"));
  ASSERT_TRUE(writeWhole(path("new.tmp"), "new"));
  EXPECT_EQ(plat::replaceFileWith(path("new.tmp").c_str(), path("old.txt").c_str()), 1);
  EXPECT_EQ(readWhole(path("old.txt")), "new");
  EXPECT_FALSE(exists(path("new.tmp")));

  // Onto a path that does not exist yet: a plain move.
  EXPECT_EQ(plat::replaceFileWith(path("old.txt").c_str(), path("moved.txt").c_str()), 1);
  EXPECT_EQ(readWhole(path("moved.txt")), "new");
  EXPECT_FALSE(exists(path("old.txt")));
}

TEST_F(FileContract, ReplaceFailsWithoutSourceOrOntoAFolder) {
  ASSERT_TRUE(writeWhole(path("a.txt"), "a"));
  ASSERT_EQ(plat::makeDirectory(path("dir").c_str()), 1);
  EXPECT_EQ(plat::replaceFileWith(path("missing.txt").c_str(), path("a.txt").c_str()), 0);
  EXPECT_EQ(readWhole(path("a.txt")), "a");
  EXPECT_EQ(plat::replaceFileWith(path("a.txt").c_str(), path("dir").c_str()), 0);
  EXPECT_EQ(readWhole(path("a.txt")), "a");
  EXPECT_NE(plat::getFileAttributes(path("dir").c_str()) & plat::kAttrDirectory, 0u);
}

TEST_F(FileContract, RemoveDeletesFilesOnly) {
  ASSERT_TRUE(writeWhole(path("a.txt"), "a"));
  ASSERT_EQ(plat::makeDirectory(path("dir").c_str()), 1);
  EXPECT_EQ(plat::removeFile(path("a.txt").c_str()), 1);
  EXPECT_FALSE(exists(path("a.txt")));
  EXPECT_EQ(plat::removeFile(path("a.txt").c_str()), 0);
  EXPECT_EQ(plat::removeFile(path("dir").c_str()), 0);
  EXPECT_TRUE(exists(path("dir")));
}

TEST_F(FileContract, MakeDirectoryMakesOneLevelAndRefusesExistingPaths) {
  EXPECT_EQ(plat::makeDirectory(path("one\\two").c_str()), 0);
  EXPECT_FALSE(exists(path("one")));
  EXPECT_EQ(plat::makeDirectory(path("one").c_str()), 1);
  EXPECT_EQ(plat::makeDirectory(path("one\\two").c_str()), 1);
  EXPECT_NE(plat::getFileAttributes(path("one\\two").c_str()) & plat::kAttrDirectory, 0u);
  EXPECT_EQ(plat::makeDirectory(path("one").c_str()), 0);

  ASSERT_TRUE(writeWhole(path("file"), "x"));
  EXPECT_EQ(plat::makeDirectory(path("file").c_str()), 0);
  EXPECT_EQ(readWhole(path("file")), "x");
}

}  // namespace
