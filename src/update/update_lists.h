// The manifest's section "UPDATE" turned into the update and copy lists.
#pragma once

#include "core/updater_state.h"

struct UpdateListsResult {
  bool anyUpdate;      // updateCount > 0
  bool anyCopy;        // copyCount > 0
  bool anyListKey;     // UpdateFile00 or CopyFile00 was present
};

UpdateListsResult buildUpdateLists(UpdaterState& state);
