// Profile files for tests: the keys of one section in file order, edited by
// name and written as INI text with CR LF line ends.
//
//   ProfileKeys keys = {{"GameTitle", "ゲーム"}, {"GameDir", "Game"}};
//   setKey(keys, "GameClass", "GameWindow");
//   hostfix::writeFile("C:\\Game\\SETUP.INI", sectionText("SETUP", keys));
#pragma once

#include <string>
#include <utility>
#include <vector>

// Keys of one profile section, in file order.
using ProfileKeys = std::vector<std::pair<std::string, std::string>>;

// Sets a key (replacing its value, or appending it).
void setKey(ProfileKeys& keys, const std::string& key, const std::string& value);
// Removes every line of the key.
void removeKey(ProfileKeys& keys, const std::string& key);

// "[section]" and one "key=value" line per key, each ended by CR LF.
std::string sectionText(const std::string& section, const ProfileKeys& keys);
