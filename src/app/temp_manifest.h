// The temporary copy of the manifest UPDATE.INI that the profile reader
// reads for the whole run.
//
// The updater runs elevated and the temporary folder is the player's, so the
// file is never out of the updater's hands. It is created under a name that
// nobody else holds (create-new: an existing file is never opened and a link
// never followed), written through the handle that created it, and that
// handle is held until cleanUpRun: it lets others read the file (the profile
// reader opens it by its name) but neither write, rename nor delete it.
// There is no write-elsewhere-then-rename step that another process could
// get between.
//
// Names, tried in this order in the user's temporary folder (the process id
// in decimal):
//   UPDATE-<pid>.INI, UPDATE-<pid>-1.INI, ..., UPDATE-<pid>-15.INI
// A name that cannot be created (a file, a folder or a link is there, or the
// folder refuses it) is skipped; when none of them can be, the run ends with
// "ファイルの書き込みに失敗しました". The file holds the package entry
// "UPDATE.INI" byte for byte.
#pragma once

#include "core/updater_state.h"

// How many names are tried.
inline constexpr int kTempManifestNames = 16;

// The user's temporary folder. 0 when the system names none or the name
// does not fit.
int readTempFolder(char (&folder)[kPathSize]);

// Extracts the package entry "UPDATE.INI" into a new file of the temporary
// folder, names it in state.tempManifestPath and holds it in
// state.tempManifestLock. On failure the user has been told (the package
// reader's notice for a missing entry, a failed decoding or a short disk,
// "ファイルの書き込みに失敗しました" for everything else), no file of ours is
// left behind and the path stays empty; returns 0.
int prepareTempManifest(UpdaterState& state);

// Closes the hold and deletes the file; failures are ignored.
void discardTempManifest(UpdaterState& state);
