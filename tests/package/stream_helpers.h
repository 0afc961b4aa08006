// Helpers shared by the package tests: hex streams, a decode into a block of
// exactly the given size, random and damaged token streams, and corpora.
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

// A stream of random tokens of every kind (literal runs, short and long
// matches at every distance class, lengths short and long, distances up to
// the whole window), about `size` bytes of output; `output` receives what it
// decodes to. Deterministic for a seed.
std::vector<uint8_t> randomTokenStream(size_t size, uint32_t seed, std::vector<uint8_t>* output);

// A copy of `stream` with a few bits flipped, or cut short, or with a byte
// inserted or removed: the ways a stream gets damaged.
std::vector<uint8_t> damagedStream(const std::vector<uint8_t>& stream, uint32_t seed);

// Corpora, deterministic for a seed.
std::vector<uint8_t> randomBytes(size_t size, uint32_t seed);
std::vector<uint8_t> textLike(size_t size, uint32_t seed);
std::vector<uint8_t> runsOf(size_t size, uint32_t seed);
std::vector<uint8_t> structuredBinary(size_t size, uint32_t seed);
