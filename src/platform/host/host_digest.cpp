// SHA-256 from Nettle, the library pkgtool hashes with on Linux.
#include <nettle/sha2.h>

#include "platform/platform.h"

namespace plat {

int computeSha256(const void* data, size_t size, uint8_t (&digest)[kSha256Size]) {
  static_assert(SHA256_DIGEST_SIZE == kSha256Size);
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, size, static_cast<const uint8_t*>(data));
  sha256_digest(&context, SHA256_DIGEST_SIZE, digest);
  return 1;
}

}  // namespace plat
