// The package's LZ77 stream decoder (format: docs/package-format.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Decodes one stream from `source` into `destination`. Returns 1 when the end
// marker was reached with every match inside the output and every byte inside
// both buffers; `written` receives the decoded length. Returns 0 on a match
// reaching before the output start, output beyond the destination, or input
// exhausted before the end marker; nothing outside the two buffers is read or
// written. `written` (may be null) receives the bytes written, on failure
// too; destination bytes past them may have been used as scratch. For a
// stream decoded piece by piece, see stream_decoder.h.
int decompressStream(std::span<uint8_t> destination, std::span<const uint8_t> source, size_t* written);

// The short-match value that ends a stream (f = 1, b = 0xFF, x = 7).
inline constexpr uint32_t kEndMarkerValue = 0x8FF;

// No stream decodes to more than this many bytes per stream byte: the
// densest token, a long match of 282 bytes at distance 1 to 512, takes 25
// bits. Readers use it to refuse recorded sizes that no stream can reach.
inline constexpr uint64_t kMaxDecodedPerStreamByte = 91;
