// SHA-256 from the system's CNG provider.
#include <windows.h>

#include <bcrypt.h>

#include "platform/platform.h"

namespace plat {

namespace {

// BCryptHashData takes a 32-bit length: larger inputs go in slices.
constexpr size_t kSliceBytes = 0x40000000;

struct AlgorithmHandle {
  BCRYPT_ALG_HANDLE handle = nullptr;
  ~AlgorithmHandle() {
    if (handle != nullptr) BCryptCloseAlgorithmProvider(handle, 0);
  }
};
struct HashHandle {
  BCRYPT_HASH_HANDLE handle = nullptr;
  ~HashHandle() {
    if (handle != nullptr) BCryptDestroyHash(handle);
  }
};

bool succeeded(NTSTATUS status) { return status >= 0; }

}  // namespace

int computeSha256(const void* data, size_t size, uint8_t (&digest)[kSha256Size]) {
  AlgorithmHandle algorithm;
  if (!succeeded(BCryptOpenAlgorithmProvider(&algorithm.handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return 0;
  HashHandle hash;
  if (!succeeded(BCryptCreateHash(algorithm.handle, &hash.handle, nullptr, 0, nullptr, 0, 0))) return 0;
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t done = 0; done < size;) {
    const size_t slice = size - done < kSliceBytes ? size - done : kSliceBytes;
    // BCryptHashData does not write its input; the parameter is not const.
    if (!succeeded(BCryptHashData(hash.handle, const_cast<PUCHAR>(bytes + done), static_cast<ULONG>(slice), 0))) {
      return 0;
    }
    done += slice;
  }
  return succeeded(BCryptFinishHash(hash.handle, digest, static_cast<ULONG>(kSha256Size), 0)) ? 1 : 0;
}

}  // namespace plat
