// An icon file (.ico) as executable resources: each image becomes an icon
// resource (type 3) and a group (type 14) lists them; Explorer and the
// elevation prompt show the first group of the executable.
//
// The file: a 6-byte header (reserved 0, type 1, image count), then a
// 16-byte entry per image (width, height, colour count, reserved: one byte
// each; planes, bit count: two bytes each; the image's size and its file
// offset: four bytes each), then the images, each a PNG file or a bitmap
// (a 40-byte BITMAPINFOHEADER, the colours, the pixels and the mask).
// The group resource: the same header, then a 14-byte entry per image: the
// first 12 bytes of its file entry and the id of its icon resource.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pe/pe_resources.h"

inline constexpr uint32_t kIconResourceType = 3;
inline constexpr uint32_t kIconGroupResourceType = 14;
inline constexpr uint32_t kIconGroupResourceId = 1;

// The resources of the icon file: the images as icons 1, 2, ... and the
// group 1 that lists them, all in `language`. 1 on success; 0 with a reason
// when the file is no icon file or an image lies outside it.
int readIconFile(std::span<const uint8_t> file, uint32_t language, std::vector<NewResource>& resources,
                 std::string& error);
