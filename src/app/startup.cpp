#include "app/startup.h"

#include "app/launch_checks.h"
#include "app/orphan_manifests.h"
#include "app/temp_manifest.h"
#include "core/notices.h"
#include "package/package_digest.h"
#include "package/package_reader.h"

// When the program carries a digest of its package, the package must match
// it: a damaged download is refused before anything is read from it or
// written anywhere. A program without one (its package embedded by another
// tool) runs as it always has.
static bool isPackageIntact(plat::Instance instance, const uint8_t* package, uint32_t size) {
  const uint8_t* record = nullptr;
  uint32_t recordSize = 0;
  if (!plat::findDigestResource(instance, &record, &recordSize)) return true;
  return checkPackageDigest(std::span<const uint8_t>(record, recordSize), std::span<const uint8_t>(package, size)) ==
         DigestCheck::Matches;
}

// Steps up to the launch checks; the exit code of the run.
static int runFromPackage(UpdaterState& state, plat::Instance instance) {
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
  // No package, or an empty one: nothing to do and nothing to say.
  if (!plat::findPackageResource(instance, &bytes, &size) || bytes == nullptr || size == 0) return 0;
  state.packageImage = bytes;
  state.packageSize = size;

  if (isPackageIntact(instance, bytes, size)) state.directory = openPackageDirectory(state);
  if (state.directory == nullptr) {
    showUpdaterNotice(state, "RESOURCE READ ERROR");
    return 0;
  }
  removeOrphanManifests();
  if (!prepareTempManifest(state)) return 0;
  return runLaunchChecks(state, instance);
}

int runUpdater(UpdaterState& state, plat::Instance instance) {
  // Before anything looks at a drive: a probe of an empty optical or
  // removable drive must fail quietly, not stop the run with a system box.
  plat::suppressCriticalErrorBoxes();
  plat::initializeCom();
  const int exitCode = runFromPackage(state, instance);
  cleanUpRun(state);
  return exitCode;
}

void cleanUpRun(UpdaterState& state) {
  if (state.directory != nullptr) {
    releasePackageDirectory(state.directory);
    state.directory = nullptr;
  }
  discardTempManifest(state);
}
