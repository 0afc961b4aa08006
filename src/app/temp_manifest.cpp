#include "app/temp_manifest.h"

#include <cstdio>

#include "core/notices.h"
#include "core/text.h"
#include "package/package_reader.h"

// Shown when the manifest cannot be put into the temporary folder for a
// reason the package reader does not report itself.
static constexpr const char* kWriteFailedNotice = "ファイルの書き込みに失敗しました";

int nameTempManifest(UpdaterState& state) {
  state.tempManifestPath[0] = '\0';
  char folder[kPathSize] = {};
  const uint32_t length = plat::getTempFolder(folder, sizeof folder);
  // A length of the buffer's size or more is the size the system needed.
  if (length == 0 || length >= sizeof folder || folder[0] == '\0') return 0;

  char fileName[32];
  std::snprintf(fileName, sizeof fileName, "UPDATE-%u.INI", static_cast<unsigned>(plat::getProcessId()));
  char path[kPathSize];
  copyText(path, folder);
  if (!joinPath(path, fileName)) return 0;
  copyText(state.tempManifestPath, path);
  return 1;
}

int prepareTempManifest(UpdaterState& state) {
  if (!nameTempManifest(state)) {
    showUpdaterNotice(state, kWriteFailedNotice);
    return 0;
  }
  // The package reader shows its own notice for every failure it reports,
  // and its atomic write leaves no partial file.
  if (!extractPackageEntry(state, "UPDATE.INI", state.tempManifestPath, false)) return 0;
  state.tempManifestLock = plat::openFileForRead(state.tempManifestPath);
  if (state.tempManifestLock == nullptr) {
    plat::removeFile(state.tempManifestPath);
    showUpdaterNotice(state, kWriteFailedNotice);
    return 0;
  }
  return 1;
}

void discardTempManifest(UpdaterState& state) {
  if (state.tempManifestLock != nullptr) {
    plat::closeFile(state.tempManifestLock);
    state.tempManifestLock = nullptr;
  }
  // An empty path was never ours: no folder-relative "UPDATE.INI" is touched.
  if (state.tempManifestPath[0] != '\0') plat::removeFile(state.tempManifestPath);
}
