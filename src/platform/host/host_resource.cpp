// The embedded package, its digest, COM and the error mode of the simulated
// Windows.
#include "platform/host/host_world.h"

namespace hostsim {

void setPackageResource(std::vector<uint8_t> bytes) { detail::world().packageResource = std::move(bytes); }

void clearPackageResource() { detail::world().packageResource.clear(); }

bool criticalErrorBoxesSuppressed() { return detail::world().criticalErrorBoxesSuppressed; }

void setDigestResource(std::vector<uint8_t> bytes) { detail::world().digestResource = std::move(bytes); }

}  // namespace hostsim

namespace plat {

int findPackageResource(Instance instance, const uint8_t** bytes, uint32_t* size) {
  const std::vector<uint8_t>& resource = hostsim::detail::world().packageResource;
  if (resource.empty() || !bytes || !size) return 0;
  *bytes = resource.data();
  *size = static_cast<uint32_t>(resource.size());
  return 1;
}

int findDigestResource(Instance instance, const uint8_t** bytes, uint32_t* size) {
  const std::optional<std::vector<uint8_t>>& resource = hostsim::detail::world().digestResource;
  if (!resource || !bytes || !size) return 0;
  *bytes = resource->empty() ? nullptr : resource->data();
  *size = static_cast<uint32_t>(resource->size());
  return 1;
}

// Nothing to initialise in the simulation.
void initializeCom() {}

void suppressCriticalErrorBoxes() { hostsim::detail::world().criticalErrorBoxesSuppressed = true; }

}  // namespace plat
