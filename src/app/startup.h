// The program's entry and its single way out.
#pragma once

#include "core/updater_state.h"

// Start-up steps: the system's critical-error boxes off, COM, the package
// resource and its digest, the directory, the orphaned manifests of killed
// runs removed, the temporary manifest, the launch checks (which end with
// the recovery of a killed update and the wizard). Returns the exit code (1
// or 0); cleanUpRun has run on every path.
int runUpdater(UpdaterState& state, plat::Instance instance);

// Releases the directory and deletes the temporary manifest.
void cleanUpRun(UpdaterState& state);
