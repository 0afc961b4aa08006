// Helpers shared by the stream tests: hex streams, a byte-wise reference
// decoder and test corpora.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

std::vector<uint8_t> hexBytes(const std::string& hex);

// Decodes into a heap block of exactly `capacity` bytes (so that ASan sees
// any write past it) from a heap copy of the stream (any read past it).
// Returns the output on success, nothing on failure.
std::optional<std::vector<uint8_t>> decodeExact(const std::vector<uint8_t>& stream, size_t capacity);

// Corpora, deterministic for a seed.
std::vector<uint8_t> randomBytes(size_t size, uint32_t seed);
std::vector<uint8_t> textLike(size_t size, uint32_t seed);
std::vector<uint8_t> runsOf(size_t size, uint32_t seed);
std::vector<uint8_t> structuredBinary(size_t size, uint32_t seed);
