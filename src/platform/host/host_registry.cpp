// The in-memory registry of the simulated Windows: keys under
// HKEY_CURRENT_USER, values as raw bytes.
#include <cstring>

#include "platform/host/host_world.h"

namespace hostsim::detail {

namespace {

constexpr long kErrorSuccess = 0;
constexpr long kErrorFileNotFound = 2;
constexpr long kErrorInvalidHandle = 6;
constexpr long kErrorInvalidParameter = 87;
constexpr long kErrorMoreData = 234;

// Key paths compare without regard to case and ignore separators at the
// ends.
std::string keyName(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return foldCase(path);
}

RegistryKey& createKey(std::string_view path) {
  auto& registry = world().registry;
  const std::string name = keyName(path);
  // Each parent exists too, as RegCreateKeyEx makes them.
  for (size_t at = name.find('\\'); at != std::string::npos; at = name.find('\\', at + 1)) {
    registry.try_emplace(name.substr(0, at), RegistryKey{std::string(path.substr(0, at)), {}});
  }
  registry.try_emplace("", RegistryKey{});
  return registry.try_emplace(name, RegistryKey{std::string(path), {}}).first->second;
}

void putValue(const std::string& key, const std::string& name, std::vector<uint8_t> bytes) {
  createKey(key).values[foldCase(name)] = RegistryValue{name, std::move(bytes)};
}

}  // namespace

}  // namespace hostsim::detail

namespace hostsim {

using namespace detail;

void putRegistryString(const std::string& key, const std::string& name, const std::string& value) {
  std::vector<uint8_t> bytes(value.begin(), value.end());
  bytes.push_back(0);
  putValue(key, name, std::move(bytes));
}

void putRegistryDword(const std::string& key, const std::string& name, uint32_t value) {
  putValue(key, name,
           {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)});
}

void putRegistryBytes(const std::string& key, const std::string& name, const std::vector<uint8_t>& bytes) {
  putValue(key, name, bytes);
}

void createRegistryKey(const std::string& key) { createKey(key); }

}  // namespace hostsim

namespace plat {

using namespace hostsim::detail;

long openUserRegistryKey(const char* subKey, uint32_t access, RegKey* key) {
  if (!key) return kErrorInvalidParameter;
  const std::string name = keyName(subKey ? subKey : "");
  World& w = world();
  if (!name.empty() && !w.registry.count(name)) return kErrorFileNotFound;
  const uintptr_t handle = newHandle();
  w.openKeys[handle] = name;
  *key = toHandle<RegKey>(handle);
  return kErrorSuccess;
}

long queryRegistryValue(RegKey key, const char* name, void* data, uint32_t* size) {
  World& w = world();
  const auto open = w.openKeys.find(fromHandle(key));
  if (open == w.openKeys.end()) {
    recordMisuse("queryRegistryValue: unknown or closed registry key");
    return kErrorInvalidHandle;
  }
  if (data && !size) return kErrorInvalidParameter;
  const auto found = w.registry.find(open->second);
  if (found == w.registry.end()) return kErrorFileNotFound;
  const auto value = found->second.values.find(foldCase(name ? name : ""));
  if (value == found->second.values.end()) return kErrorFileNotFound;
  const std::vector<uint8_t>& bytes = value->second.bytes;
  const auto needed = static_cast<uint32_t>(bytes.size());
  if (!data) {
    if (size) *size = needed;
    return kErrorSuccess;
  }
  if (*size < needed) {
    *size = needed;
    return kErrorMoreData;
  }
  if (needed) std::memcpy(data, bytes.data(), needed);
  *size = needed;
  return kErrorSuccess;
}

long closeRegistryKey(RegKey key) {
  if (world().openKeys.erase(fromHandle(key)) == 0) {
    recordMisuse("closeRegistryKey: unknown or closed registry key");
    return kErrorInvalidHandle;
  }
  return kErrorSuccess;
}

}  // namespace plat
