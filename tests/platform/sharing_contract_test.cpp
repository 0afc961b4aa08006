// Sharing of open files: a read handle (FILE_SHARE_READ) lets readers in and
// keeps writers, replacement and deletion out, this process included; a
// write handle keeps everyone out, except a new file's writer that shares
// reading, which lets in readers that share writing (the profile reader
// does). The updater holds its temporary manifest that last way.
#include <string>

#include "contract_support.h"

namespace {

using SharingContract = ContractTest;

TEST_F(SharingContract, ReadHandleBlocksWriteReplaceAndDeleteUntilClosed) {
  const std::string held = path("held.ini");
  const std::string other = path("other.ini");
  ASSERT_TRUE(writeWhole(held, "held"));
  ASSERT_TRUE(writeWhole(other, "other"));

  plat::File hold = plat::openFileForRead(held.c_str());
  ASSERT_NE(hold, nullptr);
  EXPECT_EQ(plat::createFileForWrite(held.c_str()), nullptr);
  EXPECT_EQ(plat::replaceFileWith(other.c_str(), held.c_str()), 0);
  EXPECT_EQ(plat::removeFile(held.c_str()), 0);
  EXPECT_EQ(plat::replaceFileWith(held.c_str(), path("moved.ini").c_str()), 0);
  EXPECT_TRUE(exists(other));

  // Other readers are welcome.
  plat::File second = plat::openFileForRead(held.c_str());
  EXPECT_NE(second, nullptr);
  if (second) plat::closeFile(second);
  plat::closeFile(hold);

  EXPECT_EQ(readWhole(held), "held");
  EXPECT_EQ(plat::replaceFileWith(other.c_str(), held.c_str()), 1);
  EXPECT_EQ(readWhole(held), "other");
  EXPECT_EQ(plat::removeFile(held.c_str()), 1);
}

TEST_F(SharingContract, WriteHandleKeepsEveryoneOut) {
  const std::string file = path("busy.bin");
  plat::File writer = plat::createFileForWrite(file.c_str());
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(plat::openFileForRead(file.c_str()), nullptr);
  EXPECT_EQ(plat::createFileForWrite(file.c_str()), nullptr);
  EXPECT_EQ(plat::removeFile(file.c_str()), 0);
  uint32_t done = 0;
  EXPECT_EQ(plat::writeFileBytes(writer, "done", 4, &done), 1);
  plat::closeFile(writer);

  EXPECT_EQ(readWhole(file), "done");
  EXPECT_EQ(plat::removeFile(file.c_str()), 1);
}

TEST_F(SharingContract, ANewFileSharedForReadIsReadableButNotChangeableWhileHeld) {
  const std::string held = path("held.ini");
  const std::string other = path("other.ini");
  ASSERT_TRUE(writeWhole(other, "other"));
  plat::File hold = plat::createNewFileSharedForRead(held.c_str());
  ASSERT_NE(hold, nullptr);
  const std::string text = "[SETUP]\r\nGameTitle=held\r\n";
  uint32_t done = 0;
  ASSERT_EQ(plat::writeFileBytes(hold, text.data(), static_cast<uint32_t>(text.size()), &done), 1);
  ASSERT_EQ(done, text.size());

  // The profile reader reads the file by its name while it is held.
  char value[32] = {};
  EXPECT_EQ(plat::readProfileString("SETUP", "GameTitle", "", value, sizeof value, held.c_str()), 4u);
  EXPECT_STREQ(value, "held");
  // Nobody can write, replace, rename or delete it; a reader that does not
  // share writing is kept out as well.
  EXPECT_EQ(plat::createFileForWrite(held.c_str()), nullptr);
  EXPECT_EQ(plat::replaceFileWith(other.c_str(), held.c_str()), 0);
  EXPECT_EQ(plat::replaceFileWith(held.c_str(), path("moved.ini").c_str()), 0);
  EXPECT_EQ(plat::removeFile(held.c_str()), 0);
  EXPECT_EQ(plat::openFileForRead(held.c_str()), nullptr);
  EXPECT_EQ(plat::createNewFileSharedForRead(held.c_str()), nullptr);
  plat::closeFile(hold);

  EXPECT_EQ(readWhole(held), text);
  EXPECT_EQ(readWhole(other), "other");
  EXPECT_EQ(plat::removeFile(held.c_str()), 1);
}

}  // namespace
