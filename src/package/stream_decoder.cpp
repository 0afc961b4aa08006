// The resumable stream decoder. Tokens are decoded into the decoder's own
// buffer, behind the window of earlier output, by the same token loop as
// decompressStream, then copied into the caller's pieces. The loop pauses
// between tokens once the caller's piece is covered, so a refused token is
// met in the call whose piece would hold its first byte, after the bytes
// before it have been handed out: the same point as the whole-buffer decode.
#include "package/stream_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr size_t kBufferSize = kStreamWindowSize + kStreamDecodeRoom;

uintptr_t addressOf(const uint8_t* at) { return reinterpret_cast<uintptr_t>(at); }

// Moves the window (the last 8192 bytes decoded) to the front of the buffer
// once the room after it is too small to go on. decodeStreamChunk decodes
// ahead only once every byte has been handed out, so the bytes dropped here
// have all reached the caller.
void slideWindowWhenFull(StreamDecoder& decoder) {
  if (kBufferSize - decoder.decodedEnd >= 2 * kMaxStepOutput) return;
  const size_t keep = std::min(decoder.decodedEnd, kStreamWindowSize);
  std::memmove(decoder.buffer.get(), decoder.buffer.get() + decoder.decodedEnd - keep, keep);
  decoder.decodedEnd = keep;
  decoder.handedOut = keep;
}

// Decodes tokens into the buffer until `wanted` more bytes wait there, or
// the stream ends or is refused. Where the rest of the unpacked size fits
// the buffer, the output ends exactly there, so a token past it is refused
// as by the whole-buffer decode; otherwise the loop pauses while its
// largest step still fits before the buffer's end.
void decodeAhead(StreamDecoder& decoder, size_t wanted) {
  slideWindowWhenFull(decoder);
  uint8_t* const start = decoder.buffer.get();
  uint8_t* const next = start + decoder.decodedEnd;
  const size_t bufferRoom = kBufferSize - decoder.decodedEnd;
  const uint64_t outputLeft = decoder.unpackedSize - decoder.decodedTotal;
  TokenOutput output{start, next, start + kBufferSize, kNeverPause};
  if (outputLeft <= bufferRoom) {
    output.end = next + outputLeft;
    if (outputLeft > wanted) output.pauseAt = addressOf(next + wanted);
  } else {
    output.pauseAt = addressOf(start + std::min(decoder.decodedEnd + wanted, kBufferSize - kMaxStepOutput));
  }

  const TokenStop stop = decodeTokens(decoder.cursor, decoder.stream, output);
  const size_t decoded = static_cast<size_t>(output.next - next);
  decoder.decodedEnd += decoded;
  decoder.decodedTotal += decoded;
  if (stop == TokenStop::EndMarker && decoder.decodedTotal == decoder.unpackedSize) {
    decoder.ended = true;
  } else if (stop != TokenStop::Paused) {
    decoder.refused = true;
  }
}

}  // namespace

int beginStreamDecode(StreamDecoder& decoder, std::span<const uint8_t> stream, uint64_t unpackedSize) {
  decoder = StreamDecoder{};
  decoder.buffer.reset(new (std::nothrow) uint8_t[kBufferSize]);
  if (!decoder.buffer) return 0;
  decoder.stream = stream;
  decoder.unpackedSize = unpackedSize;
  return 1;
}

ChunkResult decodeStreamChunk(StreamDecoder& decoder, std::span<uint8_t> piece, size_t* produced) {
  size_t filled = 0;
  ChunkResult result = ChunkResult::Failed;
  while (decoder.buffer) {
    const size_t take = std::min(decoder.decodedEnd - decoder.handedOut, piece.size() - filled);
    if (take > 0) std::memcpy(piece.data() + filled, decoder.buffer.get() + decoder.handedOut, take);
    filled += take;
    decoder.handedOut += take;
    const bool allHandedOut = decoder.handedOut == decoder.decodedEnd;
    if (allHandedOut && (decoder.ended || decoder.refused)) {
      result = decoder.ended ? ChunkResult::Done : ChunkResult::Failed;
      break;
    }
    // Once the last byte is handed out only the end marker may follow: it is
    // read at once, so that Done comes with the last bytes.
    const bool onlyEndLeft = allHandedOut && decoder.decodedTotal == decoder.unpackedSize;
    if (filled == piece.size() && !onlyEndLeft) {
      result = ChunkResult::More;
      break;
    }
    decodeAhead(decoder, piece.size() - filled);
  }
  if (produced != nullptr) *produced = filled;
  return result;
}
