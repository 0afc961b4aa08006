// Temporary manifests that earlier runs left behind.
//
// Each run keeps its manifest as "UPDATE-<process id>.INI" (or a name of
// that form with a number after the id) in the user's temporary folder and
// removes it on every way out; a run that was killed cannot. Earlier
// versions wrote the manifest through a temporary file of the file writer's
// form ("~UPD<pid>.<n>.TMP"), which a kill left behind as well. At start
// every such file there is removed that can be: a running copy holds its own
// open against deletion, so they stay.
#pragma once

// Silent; failures are ignored.
void removeOrphanManifests();

// Whether `name` (a bare file name) has the form "UPDATE-*.INI", without
// regard to ASCII case.
bool isManifestName(const char* name);
