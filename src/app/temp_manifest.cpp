#include "app/temp_manifest.h"

#include <cstdio>

#include "core/notices.h"
#include "core/text.h"
#include "package/package_reader.h"

static constexpr const char* kManifestEntry = "UPDATE.INI";

// Shown when the manifest cannot be put into the temporary folder for a
// reason the package reader does not report itself.
static constexpr const char* kWriteFailedNotice = "ファイルの書き込みに失敗しました";

int readTempFolder(char (&folder)[kPathSize]) {
  const uint32_t length = plat::getTempFolder(folder, sizeof folder);
  // A length of the buffer's size or more is the size the system needed.
  return length != 0 && length < sizeof folder && folder[0] != '\0';
}

// Creates the file under the first free name of the list. Null when no
// name could be created; the path is set only for the file made.
static plat::File createUnderFreshName(UpdaterState& state, const char* folder) {
  const unsigned processId = plat::getProcessId();
  for (int attempt = 0; attempt < kTempManifestNames; ++attempt) {
    char fileName[40];
    if (attempt == 0) {
      std::snprintf(fileName, sizeof fileName, "UPDATE-%u.INI", processId);
    } else {
      std::snprintf(fileName, sizeof fileName, "UPDATE-%u-%d.INI", processId, attempt);
    }
    char path[kPathSize];
    copyText(path, folder);
    if (!joinPath(path, fileName)) return nullptr;
    if (plat::File file = plat::createNewFileSharedForRead(path)) {
      copyText(state.tempManifestPath, path);
      return file;
    }
  }
  return nullptr;
}

static int writeAllBytes(plat::File file, const uint8_t* data, uint32_t size) {
  while (size > 0) {
    uint32_t done = 0;
    if (!plat::writeFileBytes(file, data, size, &done) || done == 0 || done > size) return 0;
    data += done;
    size -= done;
  }
  return 1;
}

int prepareTempManifest(UpdaterState& state) {
  state.tempManifestPath[0] = '\0';
  char folder[kPathSize] = {};
  if (!readTempFolder(folder)) {
    showUpdaterNotice(state, kWriteFailedNotice);
    return 0;
  }
  // The package reader shows its own notice for each of these failures.
  FoundEntry entry;
  if (!findPackageEntry(state, kManifestEntry, &entry)) return 0;
  if (!hasRoomFor(state, folder, entry.unpackedSize)) return 0;
  const PackageBytes bytes = loadPackageEntry(state, kManifestEntry);
  if (bytes.data == nullptr) return 0;

  state.tempManifestLock = createUnderFreshName(state, folder);
  if (state.tempManifestLock == nullptr || !writeAllBytes(state.tempManifestLock, bytes.data, bytes.size)) {
    discardTempManifest(state);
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
  state.tempManifestPath[0] = '\0';
}
