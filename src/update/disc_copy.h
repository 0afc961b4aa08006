// Copying the copy entries from a game disc into the install folder.
#pragma once

#include "core/updater_state.h"

// Serves every copy entry in order. Returns 1 when all were copied; 0 when it
// has ended the wizard with -1 (the player cancelled the disc prompt or the
// copy, or a copy failed after its notice). An entry whose disc number is
// outside 0 to 9 fails like a failed copy; an entry without a disc number
// uses the drive of the previous entry's disc, or is searched for as disc 1
// when no disc has been found yet in this run. Every copy is a part of
// state.transaction, which must be open.
int copyFromDiscs(UpdaterState& state, plat::Window window);

// Searches drives A: to Z: for an optical drive holding `disc` (identified by
// diskCheckFiles[disc]; disc 0 and an empty check file: any readable disc).
// 1 with the drive text ("D:") in drive; 0 with drive unchanged.
int findDiscDrive(const UpdaterState& state, int disc, char (&drive)[3]);
