// Links below the updater's base folders.
//
// The updater runs elevated, and its base folders (the install folder, the
// data folder, a game disc's root) are the player's: any process of the
// player can plant a link there (a junction needs no special right), so that
// a write, read or copy below the base would land outside it. Before any of
// these, every component of the path below its base is checked, the target
// itself included: none may be a link (plat::isReparsePoint). The base
// folder itself may be one; where the game lives is the player's choice.
//
// A check is one look at the path: a link planted between the check and the
// use is not seen here. The reads that follow open their target without
// following a link (plat::openFileForRead), and a file is written through a
// new temporary name beside it that no link can occupy.
#pragma once

#include "core/updater_state.h"

// 1 when `path` lies below `base` (or is `base`) and no component of it
// after `base` is a link. A component that does not exist passes, and so
// does everything after it. 0 when a component is a link or `path` does not
// begin with `base` followed by a separator.
int isFreeOfLinks(const char* base, const char* path);

// Where the shell copy puts `source` (a file or a folder) when told to copy
// it to `destination`: inside `destination` under the source's last name
// when `destination` is a folder, else at `destination` itself. 0 when that
// path does not fit.
int copyLandingPath(const char* source, const char* destination, char (&landing)[kPathSize]);

// The disc copy's check: no link below the disc's root `drive` ("D:") on
// the way to `source`, and none below `instPath` on the way to what the copy
// lands on (copyLandingPath).
int isCopyFreeOfLinks(const char* drive, const char* source, const char* instPath, const char* destination);
