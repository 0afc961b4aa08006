// The package resource and its digest resource through the seam: found with
// their exact bytes in this program, which carries both; absent in a module
// without them.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "platform/platform.h"

namespace {

// The bytes of resource_test.rc: strings, words and a double word, little-endian.
const std::vector<uint8_t> kPackageBytes = {'U',  'P',  'D',  'P',  'K',  'G', 0,   1,   0x02, 0x03,
                                            0x04, 0x05, 0x06, 0x07, 0xEE, 0xFF, 't', 'a', 'i',  'l'};
const std::vector<uint8_t> kDigestBytes = {'U', 'P', 'D', 'G', 0x01, 0x00, 0x00, 0x00, 'd', 'i', 'g', 'e', 's', 't'};

using ResourceFinder = int (*)(plat::Instance, const uint8_t**, uint32_t*);
struct Resource {
  const char* what;
  ResourceFinder find;
  const std::vector<uint8_t>& bytes;
};
const Resource kResources[] = {
    {"package", plat::findPackageResource, kPackageBytes},
    {"digest", plat::findDigestResource, kDigestBytes},
};

plat::Instance ownInstance() { return reinterpret_cast<plat::Instance>(GetModuleHandleA(nullptr)); }

TEST(PackageResources, FoundWithTheirBytes) {
  for (const Resource& resource : kResources) {
    for (const plat::Instance instance : {ownInstance(), plat::Instance{}}) {  // null: this program
      const uint8_t* bytes = nullptr;
      uint32_t size = 0;
      ASSERT_EQ(resource.find(instance, &bytes, &size), 1) << resource.what;
      ASSERT_NE(bytes, nullptr) << resource.what;
      EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + size), resource.bytes) << resource.what;
    }
  }
}

TEST(PackageResources, AreJapanese) {
  for (const int id : {102, 103}) {
    EXPECT_NE(FindResourceExA(nullptr, "UPDATE", MAKEINTRESOURCEA(id), MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN)),
              nullptr)
        << id;
  }
}

TEST(PackageResources, ModuleWithoutThemAnswersNone) {
  auto kernel = reinterpret_cast<plat::Instance>(GetModuleHandleA("kernel32.dll"));
  ASSERT_NE(kernel, nullptr);
  for (const Resource& resource : kResources) {
    const uint8_t* bytes = nullptr;
    uint32_t size = 7;
    EXPECT_EQ(resource.find(kernel, &bytes, &size), 0) << resource.what;
    EXPECT_EQ(bytes, nullptr) << resource.what;
    EXPECT_EQ(size, 7u) << resource.what;
  }
}

}  // namespace
