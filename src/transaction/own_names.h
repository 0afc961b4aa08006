// The names the updater gives its own files beside a target: the temporary
// file that new bytes are written to, and the backup that an old file is
// kept under until the update is over.
//
//   temporary  ~UPD<pid>.<n>.TMP   or, when that does not fit, ~U<n>.TMP
//   backup     ~UPB<pid>.<n>.BAK   or, when that does not fit, ~B<n>.BAK
//
// <pid> is the process id and <n> a number, both in upper-case hexadecimal,
// <n> at most 6 digits. The short names are 8.3 names: Windows keeps room
// for one below every folder it makes (a run numbers its names from 0, so
// they stay short). The name goes into the target's own folder, so that
// moving it over the target never copies. Recovery trusts a journal entry
// only with names of exactly these forms.
#pragma once

#include <cstdint>

#include "core/updater_state.h"

enum class OwnName { Temporary, Backup };

// The largest <n>: six hexadecimal digits.
inline constexpr uint32_t kLastOwnNumber = 0xFFFFFF;

// The name of that kind and number in the folder of `target`: the long form
// when it fits kPathSize, else the short one. 0 when neither fits or the
// number is beyond kLastOwnNumber.
int makeOwnName(OwnName kind, const char* target, uint32_t number, char (&name)[kPathSize]);

// Whether the last component of `path` has one of the two forms of `kind`.
bool isOwnName(OwnName kind, const char* path);
