// Fuzz target: pkgtool's PE writer on any stub. Whatever the bytes, embed
// either refuses them with a reason or writes an executable that reads
// back with the package in it, whose size stays within a bound of the
// stub's (no blow-up in memory or output), and that serves as a stub again.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "pe/icon_resource.h"
#include "pe/pe_image.h"
#include "pe/pe_resources.h"
#include "pe/resource_embed.h"
#include "pe/version_resource.h"

namespace {

// A 16x16 bitmap icon image: its header says 40 bytes, then pixels and mask.
std::vector<uint8_t> iconFile() {
  std::vector<uint8_t> file = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 104, 0, 0, 0, 22, 0, 0, 0};
  file.resize(file.size() + 104, 0);
  file[22] = 40;
  return file;
}

const ResourcePlan& plan() {
  static const ResourcePlan plan = [] {
    ResourcePlan made;
    made.resources.push_back(packageResource(std::vector<uint8_t>(300, 0xA5)));
    made.resources.push_back({resourceId(kVersionResourceType), resourceId(kVersionResourceId), kVersionLanguage,
                              buildVersionResource({u"Maker", u"Game", u"1.0", u"Game updater 1.0"})});
    std::vector<NewResource> icons;
    std::string error;
    if (!readIconFile(iconFile(), kPackageLanguage, icons, error)) std::abort();
    made.replacedTypes = {resourceId(kIconResourceType), resourceId(kIconGroupResourceType)};
    made.resources.insert(made.resources.end(), icons.begin(), icons.end());
    return made;
  }();
  return plan;
}

size_t plannedBytes() {
  size_t bytes = 0;
  for (const NewResource& resource : plan().resources) bytes += resource.data.size();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> stub(data, size);
  // The readers say why they refuse, at every level.
  std::string error;
  PeLayout layout;
  ResourceTree tree;
  if (!readPeLayout(stub, layout, error) || !readResourceTree(stub, layout, tree, error) ||
      !checkRawRangesApart(layout, error)) {
    if (error.empty()) std::abort();
  }
  std::vector<uint8_t> package;
  findEmbeddedPackage(stub, package, error);  // what list, verify and check do with an executable

  std::vector<uint8_t> output;
  std::vector<std::string> notes;
  error.clear();
  if (!embedResources(stub, plan(), output, notes, error)) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  // The stub's own names and data can add up to its size; the tables around
  // them to at most 40 bytes an entry; alignment to 64 KiB twice.
  const size_t bound = 2 * size + plannedBytes() + 40 * size_t{kMaxResourceEntries} + (256u << 10);
  if (output.size() > bound) std::abort();
  if (!findEmbeddedPackage(output, package, error) || package != plan().resources.front().data) std::abort();

  // What embed wrote is a stub for the next embedding.
  std::vector<uint8_t> again;
  error.clear();
  if (!embedResources(output, plan(), again, notes, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (!findEmbeddedPackage(again, package, error) || package != plan().resources.front().data) std::abort();
  return 0;
}
