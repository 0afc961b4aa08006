// Recovery at start: what a killed run left in the installation.
//
// A journal in the install folder means an update run did not end. It is
// untrusted (any process of the user could have written it), so it is
// acted on only when it parses (journal.h) and every step stays inside the
// install folder or the data folder, under the same rule as the manifest's
// names, with temporary and backup names of the updater's own forms beside
// their targets (own_names.h). Then:
//   not committed  every step is undone, as the run's own rollback does;
//   committed      the backups and temporary files are removed.
// When that succeeds the journal is removed. A journal that fails the checks,
// is held by a running updater, or whose steps cannot all be carried out is
// left where it is (and, being there, keeps the next update from starting).
#pragma once

#include "core/updater_state.h"

// Silent: nothing is shown whatever happens.
void recoverInterruptedUpdate(const UpdaterState& state);
