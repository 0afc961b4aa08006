// Packs entries into a package image the way buildPackage does, byte for
// byte, with the compression spread over threads and the memory bounded.
//
// Each entry's input is cut into the encoder's segments (parseSegment);
// worker threads parse segments, of one entry or of several, side by side;
// the calling thread loads the entries' bytes, writes the parsed segments
// into each entry's stream in order and places the entries in the image in
// order. Every segment's parse depends only on its entry's bytes, so the
// package is the same for any number of threads.
//
// Memory: the image (made room for once), the bytes of the entries loaded
// and not yet placed, which add up to no more than the largest entry (or
// are that one entry), the one stream being written (stopped once it is no
// shorter than its entry), and a few parsed segments per thread.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "package/package_writer.h"
#include "system/progress.h"

struct PackSource {
  std::string name;  // code page 932
  uint64_t size = 0;  // the loaded bytes must have exactly this size
  uint64_t fileTime = 0;
  bool compress = true;
};

// Loads the bytes of source `index`. 1 on success; 0 with a reason.
using LoadSource = std::function<int(size_t index, std::vector<uint8_t>& bytes, std::string& error)>;

// 1 with the image; 0 with a reason (a source that could not be loaded or
// changed size, a name or size buildPackage would refuse, an image larger
// than 4 GiB). `threads` of 0 counts as 1. The progress advances by each
// segment's bytes and names the entry being written.
int assemblePackage(std::span<const PackSource> sources, const LoadSource& load, const PackOptions& options,
                    unsigned threads, Progress& progress, std::vector<uint8_t>& image, std::string& error);
