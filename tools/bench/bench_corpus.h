// The benchmark's corpus: text, Windows PE code and game-like media, each
// part built on its own so that its figures stand apart. Text and code
// come from files every build machine has (the licence texts and the C and
// C++ headers, Wine's Windows DLLs), media is generated; all of it is the
// same from run to run on the same machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CorpusPart {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Up to `size` bytes of each kind (less only when the machine holds less).
std::vector<uint8_t> textCorpus(size_t size);
std::vector<uint8_t> codeCorpus(size_t size);
std::vector<uint8_t> mediaCorpus(size_t size);

// Game-like data of known sizes: an 8-bit sprite sheet of width x height
// pixels (both multiples of 32), 16-bit stereo PCM of `frames` frames (4
// bytes each), and data tables of 32-byte records.
std::vector<uint8_t> makeSpriteSheet(size_t width, size_t height, uint32_t seed);
std::vector<uint8_t> makeAudio(size_t frames, uint32_t seed);
std::vector<uint8_t> makeTables(size_t records, uint32_t seed);

// The three parts, `size` bytes each.
std::vector<CorpusPart> corpusParts(size_t size);

// The older mixed corpus of the encoder figures: a few whole files and
// generated sprites, audio and data tables.
std::vector<CorpusPart> encoderSamples(const char* self);

std::vector<uint8_t> readWholeFile(const std::string& path);
