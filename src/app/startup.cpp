#include "app/startup.h"

#include "app/launch_checks.h"
#include "app/orphan_manifests.h"
#include "app/temp_manifest.h"
#include "core/notices.h"
#include "package/package_reader.h"

// Steps up to the launch checks; the exit code of the run.
static int runFromPackage(UpdaterState& state, plat::Instance instance) {
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
  // No package, or an empty one: nothing to do and nothing to say.
  if (!plat::findPackageResource(instance, &bytes, &size) || bytes == nullptr || size == 0) return 0;
  state.packageImage = bytes;
  state.packageSize = size;

  state.directory = openPackageDirectory(state);
  if (state.directory == nullptr) {
    showUpdaterNotice(state, "RESOURCE READ ERROR");
    return 0;
  }
  removeOrphanManifests();
  if (!prepareTempManifest(state)) return 0;
  return runLaunchChecks(state, instance);
}

int runUpdater(UpdaterState& state, plat::Instance instance) {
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
