// Text services of the simulated Windows.
#include "platform/host/host_world.h"

namespace plat {

// Equality without regard to ASCII case; bytes of 0x80 and above compare
// exactly, and the trail byte of a double-byte character is never folded.
int compareNoCase(const char* a, const char* b) {
  return hostsim::detail::compareFolded(a ? a : "", b ? b : "");
}

}  // namespace plat
