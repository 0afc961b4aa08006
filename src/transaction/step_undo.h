// What the end of a transaction does with the steps of its journal: undo
// them (a rollback) or remove what a committed run no longer needs. Both
// look at the disk rather than trust that a step was taken, so they can be
// repeated after a kill at any point, by this run or the next start.
#pragma once

#include <cstdint>
#include <span>

#include "transaction/journal.h"

// Undoes the steps in reverse order:
//   TEMP      the temporary file removed;
//   CREATED   the file removed;
//   REPLACED  when the backup exists: the file at the path removed, the
//             backup renamed back, its three times set again (the rename may
//             hand it the removed file's creation time);
//   FOLDER    the folder removed (it must be empty by then);
//   ATTRIB    the attributes set back.
// A step whose object is not there any more needs nothing. Every step is
// tried; true when all of them are undone.
bool undoSteps(std::span<const JournalStep> steps);

// After a commit: every backup and leftover temporary file removed. True
// when all are gone.
bool discardBackups(std::span<const JournalStep> steps);

// The attribute bits worth restoring (read-only, hidden, system, archive,
// not content-indexed); normal (0x80) when none is set.
uint32_t restorableAttributes(uint32_t attributes);
