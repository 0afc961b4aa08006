// What the parts of the manifest check share: the manifest as the updater's
// profile reader sees it, the package's entries, what the list lines use,
// and the findings gathered so far. Each check_*.cpp file adds the findings
// of one concern.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check/manifest_check.h"
#include "core/updater_state.h"
#include "platform/profile_text.h"

inline constexpr const char* kManifestName = "UPDATE.INI";

// The keys of section [SETUP], each with the size of the buffer the updater
// reads it into; the first four are required.
struct SetupKey {
  const char* name;
  uint32_t bufferSize;
};
inline constexpr SetupKey kSetupKeys[] = {
    {"CompanyName", kPathSize},    {"GameTitle", kPathSize},      {"GameClass", kPathSize},
    {"GameDir", kPathSize},        {"GameTitleA", kPathSize},     {"UpdaterVersion", kPathSize},
    {"UpdaterTitle", kPathSize},   {"DataFolder", kPathSize},     {"UpdateMessage", kLongTextSize},
    {"AgreementText", kPathSize},  {"AgreementTitle", kPathSize},
};
inline constexpr int kRequiredSetupKeys = 4;
// The keys of section [UPDATE] besides the numbered lists.
inline constexpr const char* kUpdateNumberKeys[] = {"RequiredDiskSpace", "OverwriteOnly"};
inline constexpr const char* kListPrefixes[] = {"UpdateFile", "CopyFile"};

// One update line that the updater reads (UpdateFile00 up to the first gap),
// whatever install mode it is for.
struct UpdateLineUse {
  std::string key;
  uint32_t line;
  int installMode;   // the digit, or -1 for every install
  bool dataFolder;   // mode "d": below the data folder
  std::string name;  // code page 932, as the updater joins it
  std::string entry; // the last part of the name: the package entry
};

struct CheckContext {
  std::string_view fileText;  // UPDATE.INI as stored
  std::string decoded;        // code page 932, as the profile reader reads it
  std::vector<plat::ProfileLine> lines;
  std::span<const CheckedEntry> entries;
  std::unique_ptr<UpdaterState> state = std::make_unique<UpdaterState>();
  std::vector<UpdateLineUse> updateLines;
  std::vector<std::string> textEntries;  // the agreement and intro entries, as named
  std::vector<ManifestFinding> findings;
};

// ---- findings -----------------------------------------------------------------------

void addFinding(CheckContext& context, FindingLevel level, uint32_t line, std::string message);
void addFileFinding(CheckContext& context, std::string file, FindingLevel level, uint32_t line, std::string message);
// "[SECTION] Key: "
std::string keyLabel(std::string_view section, std::string_view key);
// A code page 932 text in double quotes, in UTF-8 for showing.
std::string quotedText(std::string_view cp932);

// ---- the manifest as the updater reads it -----------------------------------------------

// The value as the updater's profile reader leaves it in a buffer of `size`
// bytes, every byte after it zero. 1 when the key is present and not empty.
int readAsUpdater(const CheckContext& context, const char* section, const char* key, char* buffer, uint32_t size);
// The whole value, however long; empty when missing.
std::string readWholeValue(const CheckContext& context, const char* section, const char* key);
// A numbered list key as the updater asks for it: the prefix and two
// digits ("UpdateFile03").
std::string numberedKey(const char* prefix, int number);

// Reports a value longer than the `size` - 1 bytes the updater reads of it.
void checkValueFits(CheckContext& context, const char* section, const char* key, uint32_t size);

// The line of the key the reader finds (the first of that name in the first
// section of that name), of the first section line of that name, or, when
// there is none, of the section, or 1.
uint32_t keyLine(const CheckContext& context, std::string_view section, std::string_view key);
uint32_t sectionLine(const CheckContext& context, std::string_view section);

// The entry of that name, compared as the updater's lookup does, or null.
const CheckedEntry* findEntry(const CheckContext& context, std::string_view cp932Name);

// ---- the concerns -------------------------------------------------------------------

// The encoding of UPDATE.INI, false when the updater can read nothing of it
// (UTF-16 without a byte-order mark); and of a text the wizard shows.
bool checkManifestEncoding(CheckContext& context);
void checkShownText(CheckContext& context, const CheckedEntry& entry, bool isAgreement);

// Sections and keys the updater does not know or never reads.
void checkKeyNames(CheckContext& context);

// Section [SETUP].
void checkSetupSection(CheckContext& context);

// The numbered lists; returns the number of update and copy lines read.
int checkUpdateLines(CheckContext& context);
int checkCopyLines(CheckContext& context);

// RequiredDiskSpace and OverwriteOnly as numbers.
void checkNumberKeys(CheckContext& context);

// What the lines take from the package: the same entry twice, entries that
// nothing uses, and the disk space the update needs.
void checkPackageUse(CheckContext& context);
