// Everything below some folders of the simulated Windows, to tell whether a
// run left an installation exactly as it was (or exactly as a clean run
// leaves it): every file's bytes, creation and last-write time and
// attributes, and every folder.
//
//   const hostfix::Snapshot before = hostfix::snapshotOf({"C:\\Game", "C:\\Save"});
//   ... a run ...
//   EXPECT_EQ(hostfix::differences(before, hostfix::snapshotOf({"C:\\Game", "C:\\Save"})),
//             std::vector<std::string>{});
//
// Host builds only. Last-access times are left out: reading a file moves them.
#pragma once

#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace hostfix {

struct FileState {
  std::string bytes;
  plat::FileTime creation;
  plat::FileTime lastWrite;
  uint32_t attributes;
};

struct Snapshot {
  std::map<std::string, FileState> files;  // by Windows path
  std::set<std::string> folders;           // below the roots, by Windows path
};

// The folders given and everything below them; a missing root adds nothing.
Snapshot snapshotOf(std::initializer_list<std::string> windowsFolders);

// What differs, one line each; empty when the two agree. A time of
// `expected` at or after `madeSince` was made during its run (the current
// time of the system): then `actual` only has to be at or after it too.
std::vector<std::string> differences(const Snapshot& expected, const Snapshot& actual, plat::FileTime madeSince = 0);

// `found` without the lines saying that a file's creation time is
// `tunnelled`: a file put back from its backup takes the creation time of
// the file it replaces (tunnelling) until the updater sets it again.
std::vector<std::string> withoutCreationTime(const std::vector<std::string>& found, plat::FileTime tunnelled);

// The files of the snapshot whose names have the forms of the updater's
// temporary files, backups and journal ("~U...", "~B...").
std::vector<std::string> leftovers(const Snapshot& snapshot);

}  // namespace hostfix
