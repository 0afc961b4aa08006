// Reading keys of the two profile files (the extracted UPDATE.INI and the
// installed SETUP.INI) and splitting list values into fields.
#pragma once

#include <cstdint>

#include "core/updater_state.h"

// Reads section/key of the temporary manifest into buffer (all `size` bytes
// zeroed first). 1 when present; 0 when missing or empty, with the notice
// "%s : %s キーが存在しません" unless quietMissingKeys is set.
int readManifestKey(const UpdaterState& state, const char* section, const char* key, char* buffer, uint32_t size);
// As readManifestKey for section "SETUP" of SETUP.INI; notice
// "SETUP.INI : %s キーが存在しません".
int readSetupKey(const UpdaterState& state, const char* key, char* buffer, uint32_t size);
// Reads a signed decimal number (20-byte read). 0 with value unchanged when
// the key is missing.
int readSetupInt(const UpdaterState& state, const char* key, int32_t* value);

int isBlank(uint8_t byte);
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

// Splits the next field into `field` (cut at kPathSize - 1 bytes). 1 with the
// field; 0 when the list has ended. A disc prefix sets
// state.currentDiscNumber.
int nextListField(UpdaterState& state, char (&field)[kPathSize], ListCursor& cursor);
