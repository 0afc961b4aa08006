// File times through the seam: what setFileTimes writes, getLastWriteTime
// reads back exactly, to the 100-ns tick.
#include <string>

#include "contract_support.h"

namespace {

using TimeContract = ContractTest;

constexpr plat::FileTime kTicksPerSecond = 10000000;
constexpr plat::FileTime kSeconds1601To1970 = 11644473600;

constexpr plat::FileTime fromUnixSeconds(plat::FileTime seconds) { return (kSeconds1601To1970 + seconds) * kTicksPerSecond; }

plat::FileTime readLastWrite(const std::string& path) {
  plat::File file = plat::openFileForRead(path.c_str());
  if (!file) return 0;
  plat::FileTime time = 0;
  if (plat::getLastWriteTime(file, &time) != 1) time = 0;
  plat::closeFile(file);
  return time;
}

TEST_F(TimeContract, LastWriteTimeRoundTripsToTheTick) {
  const plat::FileTime times[] = {
      fromUnixSeconds(315532800),                // 1980-01-01 00:00:00
      fromUnixSeconds(1080822600) + 1234567,     // 2004-04-01 12:30:00.1234567
      fromUnixSeconds(1080822600) + 1,           // one tick past a whole second
      fromUnixSeconds(1080822600) + 9999999,     // one tick before the next second
      fromUnixSeconds(2208988800) + 5,           // 2040-01-01, beyond 32-bit seconds
  };
  char name[] = "t0.bin";
  for (const plat::FileTime time : times) {
    const std::string file = path(name);
    ++name[1];
    ASSERT_TRUE(writeWhole(file, "data", time)) << time;
    EXPECT_EQ(readLastWrite(file), time) << "set " << time;
  }
}

TEST_F(TimeContract, OneTickApartStaysOneTickApart) {
  const plat::FileTime base = fromUnixSeconds(1234567890) + 4242;
  ASSERT_TRUE(writeWhole(path("a.bin"), "a", base));
  ASSERT_TRUE(writeWhole(path("b.bin"), "b", base + 1));
  const plat::FileTime a = readLastWrite(path("a.bin"));
  const plat::FileTime b = readLastWrite(path("b.bin"));
  EXPECT_EQ(a, base);
  EXPECT_EQ(b - a, 1u);
}

TEST_F(TimeContract, TimeCanBeReadOnTheWriteHandleAndSurvivesReplacement) {
  const plat::FileTime time = fromUnixSeconds(1100000000) + 77;
  plat::File file = plat::createFileForWrite(path("new.tmp").c_str());
  ASSERT_NE(file, nullptr);
  uint32_t done = 0;
  ASSERT_EQ(plat::writeFileBytes(file, "xyz", 3, &done), 1);
  ASSERT_EQ(plat::setFileTimes(file, time), 1);
  plat::FileTime seen = 0;
  EXPECT_EQ(plat::getLastWriteTime(file, &seen), 1);
  EXPECT_EQ(seen, time);
  plat::closeFile(file);

  ASSERT_TRUE(writeWhole(path("target.bin"), "old"));
  ASSERT_EQ(plat::replaceFileWith(path("new.tmp").c_str(), path("target.bin").c_str()), 1);
  EXPECT_EQ(readLastWrite(path("target.bin")), time);
}

TEST_F(TimeContract, TimesCanBeSetByPathWhileAReaderHoldsTheFile) {
  const plat::FileTime time = fromUnixSeconds(1200000000) + 3;
  ASSERT_TRUE(writeWhole(path("held.bin"), "held"));
  plat::File reader = plat::openFileForRead(path("held.bin").c_str());
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(plat::setFileTimesByPath(path("held.bin").c_str(), time), 1);
  plat::closeFile(reader);
  EXPECT_EQ(readLastWrite(path("held.bin")), time);
  EXPECT_EQ(plat::setFileTimesByPath(path("missing.bin").c_str(), time), 0);
}

// Creation times are left out: Wine keeps none of its own on Linux.
TEST_F(TimeContract, TimesByPathAreReadAndSetEachOnItsOwn) {
  const plat::FileTime access = fromUnixSeconds(1100000000) + 11;
  const plat::FileTime write = fromUnixSeconds(1000000000) + 22;
  ASSERT_TRUE(writeWhole(path("a.bin"), "a"));
  plat::FileTimeSet times{};
  ASSERT_EQ(plat::getFileTimesByPath(path("a.bin").c_str(), &times), 1);
  times.lastAccess = access;
  times.lastWrite = write;
  ASSERT_EQ(plat::setFileTimeSetByPath(path("a.bin").c_str(), times), 1);

  plat::FileTimeSet read{};
  ASSERT_EQ(plat::getFileTimesByPath(path("a.bin").c_str(), &read), 1);
  EXPECT_EQ(read.lastAccess, access);
  EXPECT_EQ(read.lastWrite, write);
  EXPECT_EQ(readLastWrite(path("a.bin")), write);

  // A zero time leaves that one as it is.
  const plat::FileTime laterWrite = write + 1000;
  ASSERT_EQ(plat::setFileTimeSetByPath(path("a.bin").c_str(), plat::FileTimeSet{0, 0, laterWrite}), 1);
  ASSERT_EQ(plat::getFileTimesByPath(path("a.bin").c_str(), &read), 1);
  EXPECT_EQ(read.lastAccess, access);
  EXPECT_EQ(read.lastWrite, laterWrite);

  EXPECT_EQ(plat::getFileTimesByPath(path("missing.bin").c_str(), &read), 0);
  EXPECT_EQ(plat::setFileTimeSetByPath(path("missing.bin").c_str(), times), 0);
}

}  // namespace
