// Copying the copy entries from a game disc into the install folder.
#pragma once

#include "core/updater_state.h"

// Serves every copy entry in order. Returns 1 when all were copied; 0 when it
// has ended the wizard with -1.
int copyFromDiscs(UpdaterState& state, plat::Window window);

// Searches drives A: to Z: for an optical drive holding `disc` (identified by
// diskCheckFiles[disc]). 1 with the drive text ("D:") in drive.
int findDiscDrive(const UpdaterState& state, int disc, char (&drive)[3]);
