#include "core/relative_names.h"

#include <cstdint>

#include "core/text.h"

namespace {

bool isSeparator(char byte) { return byte == '\\' || byte == '/'; }

// A part that Windows would resolve to the parent folder.
bool isParentPart(std::string_view part) {
  int dots = 0;
  for (const char byte : part) {
    if (byte == '.') {
      ++dots;
    } else if (byte != ' ') {
      return false;
    }
  }
  return dots >= 2;
}

}  // namespace

bool staysInsideBase(std::string_view name) {
  if (!name.empty() && isSeparator(name.front())) return false;
  size_t partStart = 0;
  size_t at = 0;
  while (at < name.size()) {
    const auto byte = static_cast<uint8_t>(name[at]);
    if (isLeadByte(byte) && at + 1 < name.size()) {
      at += 2;
      continue;
    }
    if (byte == ':') return false;
    if (isSeparator(name[at])) {
      if (isParentPart(name.substr(partStart, at - partStart))) return false;
      partStart = at + 1;
    }
    ++at;
  }
  return !isParentPart(name.substr(partStart));
}

bool namesBelowBase(std::string_view name) { return name.find_first_not_of(". \\/") != std::string_view::npos; }
