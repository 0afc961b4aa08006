// Loading and validating the installed SETUP.INI.
#pragma once

#include "core/updater_state.h"

// Reads section "SETUP" of state.setupIniPath by its rules; 1 when the file
// meets every rule, 0 at the first one it breaks (after its notice, if any).
// Leaves companyName, gameTitle, gameClass, gameDir and diskCheckFiles.
int loadSetupConfig(UpdaterState& state);
