// The update as one transaction: every change a run makes to the
// installation is announced in the journal (journal.h) before it is made,
// replaced files are kept as backups beside their targets, and at the end
// the run either commits (the journal marked, then backups and journal
// removed) or rolls back (every change undone in reverse order, then the
// journal removed). If a step of either cannot be done, the journal and
// every backup stay for the next start (recovery.h).
//
// The running updater holds its journal open without sharing, so no other
// process can write or delete it meanwhile.
#pragma once

#include <cstdint>
#include <span>

#include "core/updater_state.h"
#include "transaction/journal.h"

struct Transaction;

// Creates the journal in state.instPath (create-new: a journal already
// there is never taken over) and sets state.transaction. 0 when it cannot.
int beginTransaction(UpdaterState& state);
// Marks the journal committed, then removes the backups and the journal
// (what cannot be removed stays for the next start). 1 once committed; 0
// when the mark could not be written (or a step was left half done): the
// transaction is still open and has to be rolled back.
int commitTransaction(UpdaterState& state);
// Undoes every change in reverse order and removes the journal; when a step
// cannot be undone the journal and every backup stay. 1 when all was undone.
int rollBackTransaction(UpdaterState& state);

// Writes steps to the journal and flushes it, in one write. With no
// transaction there is nothing to write: 1. 0 when the write fails; the
// transaction then takes no further step.
int recordSteps(Transaction* transaction, std::span<const JournalStep> steps);
int recordStep(Transaction* transaction, const JournalStep& step);

// A step of the installation is neither done nor undone: the transaction
// takes no further step and cannot commit, only roll back.
void spoilTransaction(Transaction* transaction);

// The next number for a temporary or backup name of this run (a transaction
// is required).
uint32_t takeNameNumber(Transaction* transaction);
// A backup name beside `target` that is free now (a transaction is
// required). 0 when none is found.
int nameBackup(Transaction* transaction, const char* target, char (&backup)[kPathSize]);

// Creates a folder (one level) as part of the transaction: announced first
// when nothing is at the path. makeDirectory's result.
int makeFolder(Transaction* transaction, const char* path);
// Sets the attributes of an existing file or folder to normal, after the
// old value is in the journal. 1 on success.
int setNormalAttributes(Transaction* transaction, const char* path);
