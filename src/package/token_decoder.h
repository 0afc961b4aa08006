// The token loop shared by the whole-buffer decoder (decompressStream) and
// the resumable one (stream_decoder.h). Not for other callers: they take one
// of those two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Where a stream's decoding stands between tokens: the next unread stream
// byte, and the current flag word with the count of its unread bits (0: the
// next bit wanted fetches a new word).
struct TokenCursor {
  size_t position = 0;
  uint32_t flags = 0;
  uint32_t bitsLeft = 0;
};

// The output a token loop writes: `next` moves forward from where it stands;
// a match may reach back to `historyStart`; no byte is written at or after
// `end`. Before each token the loop pauses once `next` has reached
// `pauseAt` (kNeverPause: it runs to the end marker or to a refusal).
struct TokenOutput {
  uint8_t* historyStart;
  uint8_t* next;
  uint8_t* end;
  uintptr_t pauseAt;
};
inline constexpr uintptr_t kNeverPause = UINTPTR_MAX;

enum class TokenStop { EndMarker, Malformed, Paused };

// The most output the loop gives between two pause checks: a run of up to
// 32 literals and the longest match (282 bytes) after it. A step that starts
// with at least this much room before `end` never fails for room.
inline constexpr size_t kMaxStepOutput = 32 + 282;

// Decodes tokens of `stream` from `cursor` into `output` until the end
// marker (EndMarker), a malformed token (Malformed: a match reaching before
// historyStart, output beyond `end`, or input beyond the stream; nothing of
// that token is written, and a run of literals stops at the first literal
// that does not fit), or the pause. Reads nothing outside `stream` and
// writes nothing outside [output.next, output.end) (bytes past the final
// `next` may have been used as scratch); `cursor` and `output.next` stand
// after the last token decoded.
TokenStop decodeTokens(TokenCursor& cursor, std::span<const uint8_t> stream, TokenOutput& output);
