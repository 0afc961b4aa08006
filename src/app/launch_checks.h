// Everything between the extracted manifest and the end of the wizard.
#pragma once

#include "core/updater_state.h"

// Returns the exit code: 1 when the wizard ended with 0, else 0.
int runLaunchChecks(UpdaterState& state, plat::Instance instance);
