// The package resource through the seam: found with its exact bytes in this
// program, which carries one; absent in a module without one.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "platform/platform.h"

namespace {

// The bytes of resource_test.rc: a string, words and a double word, little-endian.
const std::vector<uint8_t> kPackageBytes = {'U',  'P',  'D',  'P',  'K',  'G', 0,   1,   0x02, 0x03,
                                            0x04, 0x05, 0x06, 0x07, 0xEE, 0xFF, 't', 'a', 'i',  'l'};

plat::Instance ownInstance() { return reinterpret_cast<plat::Instance>(GetModuleHandleA(nullptr)); }

TEST(PackageResource, FoundWithItsBytes) {
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(plat::findPackageResource(ownInstance(), &bytes, &size), 1);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + size), kPackageBytes);
}

TEST(PackageResource, IsJapanese) {
  EXPECT_NE(FindResourceExA(nullptr, "UPDATE", MAKEINTRESOURCEA(102), MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN)),
            nullptr);
}

TEST(PackageResource, NullInstanceMeansThisProgram) {
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(plat::findPackageResource(nullptr, &bytes, &size), 1);
  EXPECT_EQ(size, kPackageBytes.size());
}

TEST(PackageResource, ModuleWithoutOneAnswersNone) {
  const uint8_t* bytes = nullptr;
  uint32_t size = 7;
  auto kernel = reinterpret_cast<plat::Instance>(GetModuleHandleA("kernel32.dll"));
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(plat::findPackageResource(kernel, &bytes, &size), 0);
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(size, 7u);
}

}  // namespace
