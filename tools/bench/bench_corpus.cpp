#include "bench_corpus.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <zlib.h>

std::vector<uint8_t> readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

// Whole files under `folders` whose names end in one of `suffixes`, in name
// order, appended until `size` bytes (the last one cut).
std::vector<uint8_t> filesUpTo(size_t size, std::initializer_list<const char*> folders,
                               std::initializer_list<const char*> suffixes) {
  std::vector<std::string> paths;
  for (const char* folder : folders) {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (!it->is_regular_file(error)) continue;
      const std::string path = it->path().string();
      for (const char* suffix : suffixes) {
        const std::string end(suffix);
        if (path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0) {
          paths.push_back(path);
          break;
        }
      }
    }
  }
  std::sort(paths.begin(), paths.end());
  std::vector<uint8_t> bytes;
  for (const std::string& path : paths) {
    if (bytes.size() >= size) break;
    const std::vector<uint8_t> file = readWholeFile(path);
    bytes.insert(bytes.end(), file.begin(), file.begin() + static_cast<ptrdiff_t>(std::min(file.size(), size - bytes.size())));
  }
  return bytes;
}

}  // namespace

// 8-bit indexed sprite sheet: 32x32 tiles drawn from a small set, each tile
// a few flat colours with outlines, laid out in a sheet `width` pixels wide.
std::vector<uint8_t> makeSpriteSheet(size_t width, size_t height, uint32_t seed) {
  std::mt19937 random(seed);
  constexpr size_t kTile = 32;
  std::vector<std::vector<uint8_t>> tiles(24, std::vector<uint8_t>(kTile * kTile));
  for (auto& tile : tiles) {
    const auto base = static_cast<uint8_t>(random() % 200);
    for (size_t y = 0; y < kTile; ++y) {
      for (size_t x = 0; x < kTile; ++x) {
        const double dx = static_cast<double>(x) - 15.5;
        const double dy = static_cast<double>(y) - 15.5;
        const double radius = std::sqrt(dx * dx + dy * dy);
        uint8_t colour = radius < 10 ? base : radius < 12 ? 1 : 0;  // body, outline, transparent
        if (radius < 10 && (x + y) % 7 == 0) colour = static_cast<uint8_t>(base + 1);
        tile[y * kTile + x] = colour;
      }
    }
  }
  std::vector<uint8_t> sheet(width * height);
  for (size_t ty = 0; ty < height / kTile; ++ty) {
    for (size_t tx = 0; tx < width / kTile; ++tx) {
      const auto& tile = tiles[random() % tiles.size()];
      const bool noisy = random() % 4 == 0;  // some tiles carry dithering
      for (size_t y = 0; y < kTile; ++y) {
        for (size_t x = 0; x < kTile; ++x) {
          uint8_t pixel = tile[y * kTile + x];
          if (noisy && pixel > 1 && random() % 3 == 0) pixel = static_cast<uint8_t>(pixel + random() % 3);
          sheet[(ty * kTile + y) * width + tx * kTile + x] = pixel;
        }
      }
    }
  }
  return sheet;
}

// 16-bit stereo PCM: a few tones with an envelope and a little noise.
std::vector<uint8_t> makeAudio(size_t frames, uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, 60.0);
  std::vector<uint8_t> bytes;
  bytes.reserve(frames * 4);
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / 22050.0;
    const double envelope = 0.5 + 0.5 * std::sin(t * 1.3);
    const double wave = 6000 * std::sin(2 * M_PI * 440 * t) + 3000 * std::sin(2 * M_PI * 660 * t) +
                        1500 * std::sin(2 * M_PI * 110 * t);
    for (int channel = 0; channel < 2; ++channel) {
      const auto sample = static_cast<int16_t>(envelope * wave * (channel ? 0.8 : 1.0) + noise(random));
      bytes.push_back(static_cast<uint8_t>(sample));
      bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
    }
  }
  return bytes;
}

// Fixed-size records of a game's data tables: ids, flags, stats.
std::vector<uint8_t> makeTables(size_t records, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < records; ++i) {
    const uint32_t fields[8] = {static_cast<uint32_t>(i), static_cast<uint32_t>(random() % 16), 100u + static_cast<uint32_t>(random() % 50),
                                static_cast<uint32_t>(random() % 4) * 10, 0, 0xFFFFFFFFu, static_cast<uint32_t>(random() % 1000), 1};
    for (const uint32_t field : fields) {
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(field >> shift));
    }
  }
  return bytes;
}

namespace {

// Bytes that an earlier compression has left without redundancy, as in
// encoded audio, video and block-compressed textures: deflated audio.
std::vector<uint8_t> makeCompressedMedia(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes;
  while (bytes.size() < size) {
    const std::vector<uint8_t> audio = makeAudio(size / 2, seed++);
    uLongf packedSize = compressBound(audio.size());
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, audio.data(), audio.size(), 9) != Z_OK) break;
    bytes.insert(bytes.end(), packed.begin(), packed.begin() + static_cast<ptrdiff_t>(packedSize));
  }
  bytes.resize(std::min(bytes.size(), size));
  return bytes;
}

}  // namespace

std::vector<uint8_t> textCorpus(size_t size) {
  return filesUpTo(size, {"/usr/share/common-licenses", "/usr/include"}, {""});
}

std::vector<uint8_t> codeCorpus(size_t size) {
  return filesUpTo(size, {"/usr/lib/x86_64-linux-gnu/wine/x86_64-windows"}, {".dll"});
}

// Blocks of 1 MiB in turn: a sprite sheet, PCM audio, a quarter of data
// tables and a quarter of already-compressed bytes.
std::vector<uint8_t> mediaCorpus(size_t size) {
  constexpr size_t kBlock = size_t{1} << 20;
  std::vector<uint8_t> bytes;
  for (uint32_t block = 0; bytes.size() < size; ++block) {
    std::vector<uint8_t> part;
    switch (block % 4) {
      case 0: part = makeSpriteSheet(1024, kBlock / 1024, block); break;
      case 1: part = makeAudio(kBlock / 4, block); break;
      case 2: part = makeTables(kBlock / 32, block); break;
      default: part = makeCompressedMedia(kBlock, block); break;
    }
    bytes.insert(bytes.end(), part.begin(), part.end());
  }
  bytes.resize(size);
  return bytes;
}

std::vector<CorpusPart> corpusParts(size_t size) {
  return {{"text", textCorpus(size)}, {"PE code", codeCorpus(size)}, {"media", mediaCorpus(size)}};
}

std::vector<CorpusPart> encoderSamples(const char* self) {
  std::vector<CorpusPart> samples;
  for (const char* path : {"/usr/share/common-licenses/GPL-3", "/usr/include/c++/12/bits/stl_algo.h", "/usr/bin/xz",
                           "/bin/bash"}) {
    std::vector<uint8_t> bytes = readWholeFile(path);
    if (!bytes.empty()) samples.push_back({path, std::move(bytes)});
  }
  samples.push_back({"package_bench (this program)", readWholeFile(self)});
  samples.push_back({"sprites 1024x2048 8-bit", makeSpriteSheet(1024, 2048, 1)});
  samples.push_back({"audio 16-bit stereo 20 s", makeAudio(22050 * 20, 2)});
  samples.push_back({"data tables 32-byte records", makeTables(40000, 3)});
  return samples;
}
