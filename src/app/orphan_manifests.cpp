#include "app/orphan_manifests.h"

#include <cstring>

#include "app/temp_manifest.h"
#include "core/text.h"
#include "core/updater_state.h"
#include "platform/platform.h"
#include "transaction/own_names.h"

namespace {

constexpr char kPrefix[] = "UPDATE-";
constexpr char kSuffix[] = ".INI";

bool equalsAscii(const char* text, const char* expected, size_t length) {
  for (size_t at = 0; at < length; ++at) {
    char c = text[at];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != expected[at]) return false;
  }
  return true;
}

}  // namespace

bool isManifestName(const char* name) {
  const size_t length = std::strlen(name);
  const size_t prefix = sizeof kPrefix - 1;
  const size_t suffix = sizeof kSuffix - 1;
  return length >= prefix + suffix && equalsAscii(name, kPrefix, prefix) &&
         equalsAscii(name + length - suffix, kSuffix, suffix);
}

void removeOrphanManifests() {
  char folder[kPathSize] = {};
  if (!readTempFolder(folder)) return;
  plat::FolderSearch search = nullptr;
  if (!plat::openFolderSearch(folder, &search)) return;
  plat::FolderEntry entry;
  while (plat::nextFolderEntry(search, &entry)) {
    // Only plain files: a folder or a link at such a name is no manifest of
    // ours, and the manifest's own creation skips those names.
    if ((entry.attributes & (plat::kAttrDirectory | plat::kAttrReparsePoint)) != 0) continue;
    if (!isManifestName(entry.name) && !isOwnName(OwnName::Temporary, entry.name)) continue;
    char path[kPathSize];
    copyText(path, folder);
    if (joinPath(path, entry.name)) plat::removeFile(path);
  }
  plat::closeFolderSearch(search);
}
