#include "pe/icon_resource.h"

#include <algorithm>
#include <array>

#include "pe/pe_image.h"

namespace {

constexpr size_t kIconHeaderSize = 6;
constexpr size_t kFileEntrySize = 16;
constexpr size_t kGroupEntrySize = 14;
constexpr size_t kEntrySharedPart = 12;  // width to the image size: the same in file and group
constexpr size_t kEntryImageSizeAt = 8;
constexpr size_t kEntryImageOffsetAt = 12;
static_assert(kEntrySharedPart + 2 == kGroupEntrySize, "a group entry ends with the icon's id");
static_assert(kEntryImageOffsetAt + 4 == kFileEntrySize, "a file entry ends with the image's offset");
constexpr uint32_t kBitmapHeaderSize = 40;
constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool isImage(std::span<const uint8_t> image) {
  if (image.size() >= kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), image.begin())) {
    return true;
  }
  return image.size() >= kBitmapHeaderSize && loadLe32(image.data()) == kBitmapHeaderSize;
}

}  // namespace

int readIconFile(std::span<const uint8_t> file, uint32_t language, std::vector<NewResource>& resources,
                 std::string& error) {
  if (file.size() < kIconHeaderSize || loadLe16(&file[0]) != 0 || loadLe16(&file[2]) != 1) {
    error = "not an icon file (.ico): it does not start with the icon header";
    return 0;
  }
  const uint16_t count = loadLe16(&file[4]);
  if (count == 0) {
    error = "the icon file holds no image";
    return 0;
  }
  if (kIconHeaderSize + size_t{count} * kFileEntrySize > file.size()) {
    error = "the icon file is cut off: its list of " + std::to_string(count) + " images does not fit";
    return 0;
  }
  std::vector<uint8_t> group(file.begin(), file.begin() + kIconHeaderSize);
  std::vector<NewResource> icons;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* entry = &file[kIconHeaderSize + size_t{i} * kFileEntrySize];
    const uint32_t size = loadLe32(entry + kEntryImageSizeAt);
    const uint32_t offset = loadLe32(entry + kEntryImageOffsetAt);
    const std::string which = "image " + std::to_string(i + 1) + " of the icon file";
    if (size == 0 || offset > file.size() || size > file.size() - offset) {
      error = which + " lies outside the file";
      return 0;
    }
    const std::span<const uint8_t> image = file.subspan(offset, size);
    if (!isImage(image)) {
      error = which + " is neither a PNG image nor a bitmap";
      return 0;
    }
    const uint16_t id = static_cast<uint16_t>(i + 1);
    group.insert(group.end(), entry, entry + kEntrySharedPart);
    group.push_back(static_cast<uint8_t>(id));
    group.push_back(static_cast<uint8_t>(id >> 8));
    icons.push_back({resourceId(kIconResourceType), resourceId(id), language, {image.begin(), image.end()}});
  }
  resources = std::move(icons);
  resources.push_back({resourceId(kIconGroupResourceType), resourceId(kIconGroupResourceId), language, std::move(group)});
  return 1;
}
