// The update action behind the wizard's second confirmation.
#pragma once

#include "core/updater_state.h"

// Leaves the wizard refused (disk space), completed, or ended with -1.
void runUpdate(UpdaterState& state, plat::Window window);
