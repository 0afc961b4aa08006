// The one file writer. A file is never rewritten in place:
//
//   begin   a new temporary file beside the target (create-new; a name that
//           is taken is skipped, never overwritten), announced in the
//           journal first when the write belongs to a transaction;
//   append  the bytes, in as many pieces as the caller likes;
//   finish  flush, the file time, then the target: inside a transaction the
//           old file is renamed aside to a backup (announced in the journal
//           first; a missing one is announced as created) and the temporary
//           file moved into its place; outside one it replaces the old file
//           in one move. Both moves are write-through. The time is set once
//           more by path, since the move may hand the new file the old
//           one's creation time (tunnelling);
//   abandon the temporary file removed, the target untouched.
//
// A target that is a folder or read-only is refused at begin: the writer
// never replaces what the system would not let it overwrite, whatever the
// platform's move would allow. The temporary and backup names are those of
// own_names.h.
#pragma once

#include <cstdint>

#include "core/updater_state.h"
#include "platform/platform.h"

struct Transaction;

struct FileWrite {
  FileWrite() = default;
  FileWrite(const FileWrite&) = delete;
  FileWrite& operator=(const FileWrite&) = delete;
  ~FileWrite();

  Transaction* transaction = nullptr;  // none: a plain atomic replacement
  plat::File file = nullptr;           // the open temporary file
  bool failed = false;                 // an append failed: finish abandons
  char target[kPathSize] = {};
  char temporary[kPathSize] = {};
};

// Starts writing `target` (a full path of at most 259 bytes). 1 with the
// temporary file open; 0 when the target is a folder or read-only, does not
// fit, or no temporary file can be made (nothing is left behind).
int beginFileWrite(FileWrite& write, Transaction* transaction, const char* target);
// Appends `size` bytes. 1 when all were written; after a failure every
// later append fails and finish abandons.
int appendFileBytes(FileWrite& write, const void* bytes, uint32_t size);
// Puts the written file in the target's place with `fileTime` (optional) as
// its creation, last-access and last-write time. 1 on success; on failure
// the temporary file is removed and the target is as it was (inside a
// transaction: as its journal says, for the rollback).
int finishFileWrite(FileWrite& write, const plat::FileTime* fileTime);
// Closes and removes the temporary file of an unfinished write.
void abandonFileWrite(FileWrite& write);

// begin, one append of `size` bytes, finish.
int writeWholeFile(Transaction* transaction, const char* path, const void* bytes, uint32_t size,
                   const plat::FileTime* fileTime);
