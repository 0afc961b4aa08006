#include "core/link_guard.h"

#include <cstring>

#include "core/text.h"
#include "core/updater_state.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

int isFreeOfLinks(const char* base, const char* path) {
  const size_t baseLength = std::strlen(base);
  if (std::strncmp(path, base, baseLength) != 0) return 0;
  if (baseLength > 0 && !endsInSeparator(base) && path[baseLength] != '\0' && !isSeparator(path[baseLength])) {
    return 0;
  }
  char prefix[kLongTextSize];
  if (std::strlen(path) >= sizeof prefix) return 0;
  size_t at = baseLength;
  for (;;) {
    while (isSeparator(path[at])) ++at;
    if (path[at] == '\0') return 1;
    while (path[at] != '\0' && !isSeparator(path[at])) at += charLength(path + at);
    std::memcpy(prefix, path, at);
    prefix[at] = '\0';
    if (plat::isReparsePoint(prefix)) return 0;
    // Nothing exists below a missing component.
    if (plat::getFileAttributes(prefix) == plat::kInvalidAttributes) return 1;
  }
}

int copyLandingPath(const char* source, const char* destination, char (&landing)[kPathSize]) {
  if (std::strlen(destination) >= sizeof landing) return 0;
  copyText(landing, destination);
  const uint32_t attributes = plat::getFileAttributes(destination);
  if (attributes == plat::kInvalidAttributes || (attributes & plat::kAttrDirectory) == 0) return 1;
  return joinPath(landing, lastNameOf(source));
}

int isCopyFreeOfLinks(const char* drive, const char* source, const char* instPath, const char* destination) {
  char landing[kPathSize];
  return isFreeOfLinks(drive, source) && copyLandingPath(source, destination, landing) &&
         isFreeOfLinks(instPath, landing);
}
