#include "support/profile_fixture.h"

void setKey(ProfileKeys& keys, const std::string& key, const std::string& value) {
  for (auto& [name, current] : keys) {
    if (name == key) {
      current = value;
      return;
    }
  }
  keys.emplace_back(key, value);
}

void removeKey(ProfileKeys& keys, const std::string& key) {
  std::erase_if(keys, [&](const auto& entry) { return entry.first == key; });
}

std::string sectionText(const std::string& section, const ProfileKeys& keys) {
  std::string text = "[" + section + "]\r\n";
  for (const auto& [key, value] : keys) text += key + "=" + value + "\r\n";
  return text;
}
