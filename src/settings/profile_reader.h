// Reading keys of the two profile files (the extracted UPDATE.INI and the
// installed SETUP.INI) and splitting list values into fields.
#pragma once

#include <cstdint>

#include "core/updater_state.h"

// Reads section/key of the temporary manifest into buffer. The value is cut
// to size - 1 bytes; every byte after its terminator, to the end of the
// `size` bytes, is zero. 1 when present; 0 when missing or empty (buffer all
// zero), with the notice "%s : %s キーが存在しません" unless quietMissingKeys
// is set.
int readManifestKey(const UpdaterState& state, const char* section, const char* key, char* buffer, uint32_t size);
// As readManifestKey for section "SETUP" of SETUP.INI; notice
// "SETUP.INI : %s キーが存在しません".
int readSetupKey(const UpdaterState& state, const char* key, char* buffer, uint32_t size);
// Reads a signed decimal number (20-byte read): leading white space, one
// optional sign, digits up to the first other byte; no digits read as 0, and
// a number beyond the 32-bit range as the nearest limit. 0 with value
// unchanged when the key is missing.
int readSetupInt(const UpdaterState& state, const char* key, int32_t* value);

// Reads text as a signed 32-bit decimal number: leading white space (tab,
// line feed, vertical tab, form feed, carriage return, space) is skipped, one
// sign is taken, digits are read up to the first other byte. Text without
// digits gives 0; values beyond the 32-bit range are clamped to its limits.
// readSetupInt and the numbers of the manifest's section "UPDATE" use it.
int32_t parseDecimalNumber(const char* text);

// 1 for tab or space.
int isBlank(uint8_t byte);
// 1 for zero, line feed, carriage return or comma.
int isFieldEnd(uint8_t byte);

// A position inside a value buffer filled by one of the reads above, with
// the end of the bytes that read prepared.
struct ListCursor {
  const char* at;
  const char* end;
};
template <uint32_t N>
ListCursor listCursor(const char (&buffer)[N]) {
  return ListCursor{buffer, buffer + N};
}

// Splits the next field of a list into `field`: leading blanks skipped, an
// optional disc prefix (one byte and a colon: a digit gives its value, any
// other byte 0) stored in state.currentDiscNumber, then the bytes up to the
// next field end. 1 with the field (possibly empty after a prefix); 0 when
// the list has ended: at an empty field or at the end of the buffer. Never
// reads at or past cursor.end; a field longer than kPathSize - 1 bytes is cut
// there (before a double-byte character that would not fit) and the rest of
// it is skipped.
int nextListField(UpdaterState& state, char (&field)[kPathSize], ListCursor& cursor);
