// Fuzz target: pkgtool's readers of UPDATE.INI on any text: the checks of
// pkgtool check (through their public entry point) and the version fields
// that embed takes from the manifest.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/manifest_check.h"
#include "commands/updater_resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const std::vector<std::string> entryNames = {"UPDATE.INI", "GAME.EXE", "engine.dll", "license.txt",
                                                      "\x95\x5C\x8E\xA6.txt"};
  for (const ManifestFinding& finding : checkManifest(text, entryNames)) (void)formatFinding(finding);
  // With sizes and texts, as pkgtool check has them: the disk-space check,
  // and the agreement and intro checks on the same bytes.
  const std::vector<CheckedEntry> entries = {{"UPDATE.INI", size, text},
                                             {"GAME.EXE", 3000, std::nullopt},
                                             {"engine.dll", uint64_t{1} << 32, std::nullopt},
                                             {"license.txt", size, text},
                                             {"intro.txt", size, text},
                                             {"\x95\x5C\x8E\xA6.txt", 0, std::nullopt}};
  for (const ManifestFinding& finding : checkManifest(text, entries)) (void)formatFinding(finding);

  std::vector<std::string> notes;
  (void)buildVersionResource(readVersionFields(text, notes));
  return 0;
}
