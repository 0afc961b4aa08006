// Files through the seam: bytes, attributes, replacement, removal, folders.
#include <map>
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

TEST_F(FileContract, MoveRenamesButNeverReplaces) {
  ASSERT_TRUE(writeWhole(path("a.txt"), "a"));
  ASSERT_TRUE(writeWhole(path("b.txt"), "b"));
  EXPECT_EQ(plat::moveFile(path("a.txt").c_str(), path("b.txt").c_str()), 0);
  EXPECT_EQ(readWhole(path("a.txt")), "a");
  EXPECT_EQ(readWhole(path("b.txt")), "b");

  EXPECT_EQ(plat::moveFile(path("a.txt").c_str(), path("c.txt").c_str()), 1);
  EXPECT_FALSE(exists(path("a.txt")));
  EXPECT_EQ(readWhole(path("c.txt")), "a");
  EXPECT_EQ(plat::moveFile(path("missing.txt").c_str(), path("d.txt").c_str()), 0);
  EXPECT_FALSE(exists(path("d.txt")));

  // A read-only file can be renamed; it stays read-only.
  ASSERT_EQ(plat::setFileAttributes(path("c.txt").c_str(), plat::kAttrReadOnly), 1);
  EXPECT_EQ(plat::moveFile(path("c.txt").c_str(), path("e.txt").c_str()), 1);
  EXPECT_NE(plat::getFileAttributes(path("e.txt").c_str()) & plat::kAttrReadOnly, 0u);
  ASSERT_EQ(plat::setFileAttributes(path("e.txt").c_str(), plat::kAttrNormal), 1);
}

TEST_F(FileContract, FlushPushesAWriteHandle) {
  plat::File file = plat::createFileForWrite(path("a.txt").c_str());
  ASSERT_NE(file, nullptr);
  uint32_t done = 0;
  ASSERT_EQ(plat::writeFileBytes(file, "abc", 3, &done), 1);
  EXPECT_EQ(plat::flushFile(file), 1);
  plat::closeFile(file);
  EXPECT_EQ(readWhole(path("a.txt")), "abc");
}

TEST_F(FileContract, RemoveFolderRemovesOnlyEmptyFolders) {
  ASSERT_EQ(plat::makeDirectory(path("full").c_str()), 1);
  ASSERT_TRUE(writeWhole(path("full\\a.txt"), "a"));
  ASSERT_EQ(plat::makeDirectory(path("empty").c_str()), 1);
  EXPECT_EQ(plat::removeFolder(path("full").c_str()), 0);
  EXPECT_EQ(readWhole(path("full\\a.txt")), "a");
  EXPECT_EQ(plat::removeFolder(path("full\\a.txt").c_str()), 0);
  EXPECT_EQ(plat::removeFolder(path("empty").c_str()), 1);
  EXPECT_FALSE(exists(path("empty")));
  EXPECT_EQ(plat::removeFolder(path("empty").c_str()), 0);
}

// Every entry once, with its attributes; "." and ".." never.
std::map<std::string, uint32_t> listFolder(const std::string& folder, int* opened) {
  std::map<std::string, uint32_t> entries;
  plat::FolderSearch search = nullptr;
  *opened = plat::openFolderSearch(folder.c_str(), &search);
  if (*opened != 1) return entries;
  plat::FolderEntry entry;
  while (plat::nextFolderEntry(search, &entry)) {
    EXPECT_EQ(entries.count(entry.name), 0u) << entry.name;
    entries[entry.name] = entry.attributes & (plat::kAttrDirectory | plat::kAttrReadOnly);
  }
  EXPECT_EQ(plat::nextFolderEntry(search, &entry), 0) << "the end stays the end";
  plat::closeFolderSearch(search);
  return entries;
}

TEST_F(FileContract, AFolderSearchListsEveryEntryOnce) {
  ASSERT_TRUE(writeWhole(path("a.txt"), "a"));
  ASSERT_TRUE(writeWhole(path("表.dat"), "b"));
  ASSERT_EQ(plat::setFileAttributes(path("表.dat").c_str(), plat::kAttrReadOnly), 1);
  ASSERT_EQ(plat::makeDirectory(path("sub").c_str()), 1);
  ASSERT_TRUE(writeWhole(path("sub\\inner.txt"), "c"));
  ASSERT_EQ(plat::makeDirectory(path("empty").c_str()), 1);

  int opened = 0;
  const std::map<std::string, uint32_t> expected = {
      {"a.txt", 0}, {"表.dat", plat::kAttrReadOnly}, {"sub", plat::kAttrDirectory}, {"empty", plat::kAttrDirectory}};
  EXPECT_EQ(listFolder(folder, &opened), expected);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(listFolder(folder + "\\", &opened), expected) << "with a separator at the end";
  EXPECT_EQ(listFolder(path("sub"), &opened), (std::map<std::string, uint32_t>{{"inner.txt", 0}}));
  EXPECT_TRUE(listFolder(path("empty"), &opened).empty());
  EXPECT_EQ(opened, 1) << "an empty folder is read, not refused";
  listFolder(path("missing"), &opened);
  EXPECT_EQ(opened, 0);
  listFolder(path("a.txt"), &opened);
  EXPECT_EQ(opened, 0);
  ASSERT_EQ(plat::setFileAttributes(path("表.dat").c_str(), plat::kAttrNormal), 1);
}

}  // namespace
