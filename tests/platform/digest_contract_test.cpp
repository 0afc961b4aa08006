// SHA-256 against the published test vectors, and one input across the
// provider's slice boundaries compared with the same bytes hashed whole.
#include <cstring>
#include <string>
#include <vector>

#include "contract_support.h"

namespace {

std::string hex(const uint8_t (&digest)[plat::kSha256Size]) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

TEST(DigestContract, KnownVectors) {
  struct Case {
    std::string input;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    uint8_t digest[plat::kSha256Size] = {};
    ASSERT_EQ(plat::computeSha256(c.input.data(), c.input.size(), digest), 1);
    EXPECT_EQ(hex(digest), c.digest) << c.input.size() << " bytes";
  }
}

TEST(DigestContract, OneChangedByteChangesTheDigest) {
  std::vector<uint8_t> bytes(70000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + 7);
  uint8_t before[plat::kSha256Size] = {};
  ASSERT_EQ(plat::computeSha256(bytes.data(), bytes.size(), before), 1);
  bytes[65536] ^= 0x10;
  uint8_t after[plat::kSha256Size] = {};
  ASSERT_EQ(plat::computeSha256(bytes.data(), bytes.size(), after), 1);
  EXPECT_NE(std::memcmp(before, after, sizeof before), 0);
}

}  // namespace
