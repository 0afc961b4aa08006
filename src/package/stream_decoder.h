// The resumable stream decoder: one stream decoded piece by piece into
// buffers the caller provides, so that an entry of any size is written out
// in bounded memory. It keeps the last 8192 bytes of output (the matches'
// window) between pieces, and refuses a malformed stream at the same output
// position as decompressStream with a destination of the unpacked size.
//
//   StreamDecoder decoder;
//   if (!beginStreamDecode(decoder, stream, unpackedSize)) -> no memory
//   do result = decodeStreamChunk(decoder, piece, &produced), use produced
//   bytes of piece, while result == ChunkResult::More
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "package/token_decoder.h"

// The decoder's own output buffer: the window, then room for decoding ahead
// of the caller's piece.
inline constexpr size_t kStreamWindowSize = 8192;
inline constexpr size_t kStreamDecodeRoom = 64 * 1024;

struct StreamDecoder {
  std::span<const uint8_t> stream;
  uint64_t unpackedSize = 0;
  uint64_t decodedTotal = 0;  // bytes decoded so far, handed out or not
  TokenCursor cursor;
  // Output in decoding order: buffer[0, decodedEnd) holds the latest bytes
  // (at least the window's worth once there are that many); those from
  // handedOut on have not been given to the caller yet.
  std::unique_ptr<uint8_t[]> buffer;
  size_t decodedEnd = 0;
  size_t handedOut = 0;
  bool ended = false;   // the end marker was reached with the unpacked size
  bool refused = false;  // the stream is malformed or of another size
};

// Prepares `decoder` for `stream`, which must decode to exactly
// `unpackedSize` bytes. The stream's bytes must stay in place until the
// decoding ends. Returns 0 when the decoder's buffer cannot be allocated.
int beginStreamDecode(StreamDecoder& decoder, std::span<const uint8_t> stream, uint64_t unpackedSize);

enum class ChunkResult {
  More,    // `piece` is full; call again for the next bytes
  Done,    // the stream ended with exactly the unpacked size; the last bytes are in `piece`
  Failed,  // the stream is malformed, or decodes to another size than the unpacked size
};

// Decodes the next bytes into `piece` and stores their count in `produced`.
// With More the piece is full. With Done or Failed it holds whatever bytes
// came before the end or the refused token; every later call gives the same
// result and no more bytes.
ChunkResult decodeStreamChunk(StreamDecoder& decoder, std::span<uint8_t> piece, size_t* produced);
