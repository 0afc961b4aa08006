// The temporary copy of the manifest UPDATE.INI that the profile reader
// reads for the whole run.
//
// Each process uses its own file, "UPDATE-<process id>.INI" in the user's
// temporary folder (decimal id), so that a second copy of the updater can
// neither overwrite nor delete the first one's manifest. The file holds the
// package entry "UPDATE.INI" byte for byte; only its name differs. Right
// after extraction it is opened for reading with read-only sharing and held
// so until cleanUpRun: no other process can change or delete it meanwhile.
#pragma once

#include "core/updater_state.h"

// Names the file into state.tempManifestPath. 0 (path left empty) when the
// system names no temporary folder or the name does not fit 260 bytes.
int nameTempManifest(UpdaterState& state);

// Names the file, extracts the package entry "UPDATE.INI" into it
// (replacing a file of that name) and holds it open. On failure the user
// has been told and no file of ours is left behind; returns 0.
int prepareTempManifest(UpdaterState& state);

// Closes the hold and deletes the file; failures are ignored.
void discardTempManifest(UpdaterState& state);
