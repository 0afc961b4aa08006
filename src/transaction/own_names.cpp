#include "transaction/own_names.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/text.h"

namespace {

struct NameForm {
  const char* longPrefix;
  const char* shortPrefix;
  const char* suffix;
};

NameForm formOf(OwnName kind) {
  return kind == OwnName::Temporary ? NameForm{"~UPD", "~U", ".TMP"} : NameForm{"~UPB", "~B", ".BAK"};
}

bool isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Skips 1 to maxDigits upper-case hexadecimal digits at text[at]; false when
// there are none or too many.
bool skipHex(std::string_view text, size_t& at, size_t maxDigits) {
  const size_t start = at;
  while (at < text.size() && isUpperHex(text[at])) ++at;
  return at > start && at - start <= maxDigits;
}

bool skipText(std::string_view text, size_t& at, std::string_view expected) {
  if (text.substr(at, expected.size()) != expected) return false;
  at += expected.size();
  return true;
}

bool isLongForm(std::string_view name, const NameForm& form) {
  size_t at = 0;
  return skipText(name, at, form.longPrefix) && skipHex(name, at, 8) && skipText(name, at, ".") &&
         skipHex(name, at, 6) && skipText(name, at, form.suffix) && at == name.size();
}

bool isShortForm(std::string_view name, const NameForm& form) {
  size_t at = 0;
  return skipText(name, at, form.shortPrefix) && skipHex(name, at, 6) && skipText(name, at, form.suffix) &&
         at == name.size();
}

}  // namespace

int makeOwnName(OwnName kind, const char* target, uint32_t number, char (&name)[kPathSize]) {
  if (number > kLastOwnNumber) return 0;
  const NameForm form = formOf(kind);
  const size_t folder = folderLength(target);
  char component[32];
  std::snprintf(component, sizeof component, "%s%X.%X%s", form.longPrefix,
                static_cast<unsigned>(plat::getProcessId()), static_cast<unsigned>(number), form.suffix);
  if (folder + std::strlen(component) >= sizeof name) {
    std::snprintf(component, sizeof component, "%s%X%s", form.shortPrefix, static_cast<unsigned>(number), form.suffix);
  }
  const size_t length = std::strlen(component);
  if (folder + length >= sizeof name) return 0;
  std::memcpy(name, target, folder);
  std::memcpy(name + folder, component, length + 1);
  return 1;
}

bool isOwnName(OwnName kind, const char* path) {
  const std::string_view name(path + folderLength(path));
  const NameForm form = formOf(kind);
  return isLongForm(name, form) || isShortForm(name, form);
}
