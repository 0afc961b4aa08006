// The installation record under HKEY_CURRENT_USER\Software\<company>\<game>.
#pragma once

#include "core/updater_state.h"

// Reads InstPath, DataPath and InstMode into state. 1 when installed.
int readInstallRecord(UpdaterState& state);
