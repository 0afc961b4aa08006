// The journal of an update: what the run has changed in the installation,
// written down before each change, so that the change can be undone after
// a failure, a cancel or a kill.
//
// It is the file "~UPDATE.JNL" in the install folder: code page 932 text,
// each line ended by CR LF, fields separated by one TAB (0x09). Neither a
// TAB nor a CR or LF can be part of a Windows path or the second byte of a
// double-byte character, so paths are written as they are.
//
//   UPDATER JOURNAL 1                      first line, always
//   TEMP<TAB>path<TAB>check                a temporary file is about to be made
//   CREATED<TAB>path<TAB>check             a file that did not exist is about to be made
//   REPLACED<TAB>path<TAB>backup<TAB>check the file at path is about to be renamed to backup
//   FOLDER<TAB>path<TAB>check              a folder that did not exist is about to be made
//   ATTRIB<TAB>path<TAB>value<TAB>check    the attributes of path (8 hex digits) are about to change
//   COMMIT<TAB>check                       every change is done; the backups may go
//
// Paths are full paths as the run used them. `check` is 8 upper-case hex
// digits: the 32-bit FNV-1a hash of the line's bytes before the TAB in front
// of it. Every line is flushed to the disk before the change it announces,
// and COMMIT is the last line.
//
// Reading a journal (it is untrusted: another process may have written it):
// at most kJournalLimit bytes; a file that holds only the start of the first
// line (then, after a power cut, maybe zeros up to its length), or nothing,
// is a journal without steps (its run was ended before it could write more);
// a last line without its CR LF is a line whose writing was cut short, and
// ignored (its change was never made); every other line must be well-formed
// with a matching check, nothing may follow COMMIT, and otherwise the whole
// journal is refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/updater_state.h"

inline constexpr const char* kJournalName = "~UPDATE.JNL";
inline constexpr uint64_t kJournalLimit = uint64_t{64} << 20;

enum class StepKind : uint8_t { Temporary, Created, Replaced, Folder, Attributes, Committed };

struct JournalStep {
  StepKind kind = StepKind::Temporary;
  char path[kPathSize] = {};    // the file or folder the step changes (none for Committed)
  char backup[kPathSize] = {};  // Replaced: where the old file is kept
  uint32_t attributes = 0;      // Attributes: the value before the change
};

// The first line, CR LF included.
std::string journalHeader();
// One step as its line, CR LF included.
std::string journalLine(const JournalStep& step);

// Parses a journal's bytes. 1 with its steps; 0 when it is refused.
int parseJournal(const std::string& bytes, std::vector<JournalStep>& steps);
