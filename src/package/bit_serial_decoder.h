// The plain bit-serial stream decoder: the reference for the updater's
// decoder (tests) and its benchmark baseline. Not linked into the updater.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The same contract as decompressStream: 1 when the end marker was reached
// with everything inside both buffers, 0 on a malformed stream; `written`
// (may be null) receives the bytes written, on failure too.
int decompressStreamBitSerial(std::span<uint8_t> destination, std::span<const uint8_t> source, size_t* written);
