// The manifest check as a whole: the manifest decoded once the way the
// updater's profile reader decodes it (plat::decodeProfileText), the parts
// of the check run over it in turn, and the findings sorted and written.
// Values are read with the same reader (plat::readProfileText), the same
// buffer sizes, the same list tokenizer (nextListField) and the same rules
// for names below a base folder (staysInsideBase) and numbers
// (parseDecimalNumber) as the updater uses.
#include "check/manifest_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "archive/entry_names.h"
#include "check/check_context.h"

namespace {

bool isManifestFile(const ManifestFinding& finding) { return finding.file == kManifestName; }

void sortFindings(std::vector<ManifestFinding>& findings) {
  // The sort is stable, so findings on one file and line keep the order the checks added them in.
  // UPDATE.INI comes before every other file, the rest are sorted by name, then by line.
  std::stable_sort(findings.begin(), findings.end(), [](const ManifestFinding& a, const ManifestFinding& b) {
    if (isManifestFile(a) != isManifestFile(b)) return isManifestFile(a);
    if (a.file != b.file) return a.file < b.file;
    return a.line < b.line;
  });
}

const char* levelText(FindingLevel level, bool strict) {
  return level == FindingLevel::Error || strict ? "error" : "warning";
}

std::string counted(int count, const char* thing) {
  // E.g. counted(1, "error") gives "1 error", and counted(2, "error") gives "2 errors".
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

}  // namespace

// ---- shared by the parts of the check ----------------------------------------------

void addFinding(CheckContext& context, FindingLevel level, uint32_t line, std::string message) {
  addFileFinding(context, kManifestName, level, line, std::move(message));
}

void addFileFinding(CheckContext& context, std::string file, FindingLevel level, uint32_t line, std::string message) {
  context.findings.push_back({std::move(file), line, level, std::move(message)});
}

// Built by appending: GCC 12 warns of a false overlap in "[" + text.
std::string keyLabel(std::string_view section, std::string_view key) {
  std::string label(1, '[');
  label.append(section).append("] ").append(key).append(": ");
  return label;
}

std::string quotedText(std::string_view cp932) {
  std::string quoted(1, '"');
  quoted.append(displayName(cp932)).push_back('"');
  return quoted;
}

int readAsUpdater(const CheckContext& context, const char* section, const char* key, char* buffer, uint32_t size) {
  // The buffer is zeroed before and after the read so every byte past the value is zero, which
  // lets callers index fixed positions of a short value. On a zero-length read the whole buffer is
  // cleared again and 0 is returned.
  std::memset(buffer, 0, size);
  if (plat::readDecodedProfileText(context.decoded, section, key, "", buffer, size) == 0) {
    std::memset(buffer, 0, size);
    return 0;
  }
  // Bounded by size - 1, so the last byte is a terminator even when the reader filled the buffer.
  const size_t length = strnlen(buffer, size - 1);
  std::memset(buffer + length, 0, size - length);
  return 1;
}

std::string readWholeValue(const CheckContext& context, const char* section, const char* key) {
  // The buffer is two bytes larger than the whole decoded text, so no value can be cut; the length
  // the reader returns sizes the string.
  std::vector<char> buffer(context.decoded.size() + 2, '\0');
  const uint32_t length = plat::readDecodedProfileText(context.decoded, section, key, "", buffer.data(),
                                                static_cast<uint32_t>(buffer.size()));
  return std::string(buffer.data(), length);
}

std::string numberedKey(const char* prefix, int number) {
  char key[32];
  // %02d gives two digits below 100, e.g. ("CopyFile", 7) gives "CopyFile07".
  std::snprintf(key, sizeof key, "%s%02d", prefix, number);
  return key;
}

void checkValueFits(CheckContext& context, const char* section, const char* key, uint32_t size) {
  const std::string whole = readWholeValue(context, section, key);
  // One byte of the buffer holds the terminator: with a size of 260, 259 bytes are kept and a
  // 300-byte value gets this warning.
  if (whole.size() > size - 1) {
    addFinding(context, FindingLevel::Warning, keyLine(context, section, key),
               keyLabel(section, key) + "the value is " + std::to_string(whole.size()) +
                   " bytes long; the updater reads only its first " + std::to_string(size - 1) + " bytes");
  }
}

uint32_t sectionLine(const CheckContext& context, std::string_view section) {
  for (const plat::ProfileLine& line : context.lines) {
    if (line.isSection && plat::profileNamesMatch(line.name, section)) return line.number;
  }
  return 1;
}

uint32_t keyLine(const CheckContext& context, std::string_view section, std::string_view key) {
  // An empty section means the keys above the first section header.
  bool inSection = section.empty();
  for (const plat::ProfileLine& line : context.lines) {
    if (line.isSection) {
      // Only the first section with a matching name is searched; the next header after it ends the
      // search.
      if (inSection) break;
      inSection = plat::profileNamesMatch(line.name, section);
    } else if (inSection && plat::profileNamesMatch(line.name, key)) {
      return line.number;
    }
  }
  return sectionLine(context, section);
}

const CheckedEntry* findEntry(const CheckContext& context, std::string_view cp932Name) {
  for (const CheckedEntry& entry : context.entries) {
    // The first case-insensitive match, in the order the entries were given.
    if (compareNamesNoCase(entry.name, cp932Name) == 0) return &entry;
  }
  return nullptr;
}

// ---- the check ----------------------------------------------------------------------

std::vector<ManifestFinding> checkManifest(std::string_view manifestText, std::span<const CheckedEntry> entries) {
  CheckContext context;
  context.fileText = manifestText;
  context.decoded = plat::decodeProfileText(manifestText);
  context.lines = plat::listProfileLines(context.decoded);
  context.entries = entries;

  // When the encoding check fails, its findings are returned as they are, without the sorting
  // below.
  if (!checkManifestEncoding(context)) return std::move(context.findings);
  checkKeyNames(context);
  // The order matters: this step records the text entries and the update-line step records
  // updateLines, and checkPackageUse reads both.
  checkSetupSection(context);
  const int updateLines = checkUpdateLines(context);
  const int copyLines = checkCopyLines(context);
  // Zero from both means UpdateFile00 and CopyFile00 were each missing or empty, since each list
  // stops at its first gap.
  if (updateLines == 0 && copyLines == 0) {
    addFinding(context, FindingLevel::Error, sectionLine(context, "UPDATE"),
               "[UPDATE]: no UpdateFile00 and no CopyFile00: the updater has nothing to do and stops with "
               "\"No 'UpdateFileXX' and 'CopyFileXX'\"");
  }
  checkNumberKeys(context);
  checkPackageUse(context);
  sortFindings(context.findings);
  return std::move(context.findings);
}

std::vector<ManifestFinding> checkManifest(std::string_view manifestText, std::span<const std::string> entryNames) {
  std::vector<CheckedEntry> entries;
  // No size and no bytes, so the disk-space total and the shown-text check are skipped for every
  // entry.
  for (const std::string& name : entryNames) entries.push_back({name, std::nullopt, std::nullopt});
  return checkManifest(manifestText, entries);
}

std::vector<std::string> textEntriesNamed(std::string_view manifestText) {
  std::vector<std::string> names;
  for (const char* key : {"AgreementText", "AgreementTitle"}) {
    char name[kPathSize] = {};
    // Reads the raw manifest bytes with readProfileText, not the decoded text; only names that
    // read non-empty are returned.
    if (plat::readProfileText(manifestText, "SETUP", key, "", name, sizeof name) != 0) names.emplace_back(name);
  }
  return names;
}

std::string formatFinding(const ManifestFinding& finding, std::string_view folder, bool strict) {
  std::string text(folder);
  if (!text.empty() && text.back() != '/' && text.back() != '\\') {
    // A backslash only when the folder has one and no forward slash: pkg\out gets "\", and a/b\c
    // gets "/".
    const bool windowsPath = text.find('\\') != std::string::npos && text.find('/') == std::string::npos;
    text += windowsPath ? '\\' : '/';
  }
  text += finding.file + ":" + std::to_string(finding.line) + ": " + levelText(finding.level, strict) + ": ";
  return text + finding.message;
}

CheckOutcome runManifestCheck(std::span<const CheckedEntry> entries, bool strict, std::string_view folder,
                              std::ostream& out) {
  std::vector<ManifestFinding> findings;
  const auto manifest = std::find_if(entries.begin(), entries.end(), [](const CheckedEntry& entry) {
    // Found case-insensitively, so "update.ini" counts as the manifest.
    return compareNamesNoCase(entry.name, kManifestName) == 0;
  });
  // Without the manifest's bytes nothing else can be checked, so only this one finding is written.
  if (manifest == entries.end() || !manifest->bytes) {
    findings.push_back({kManifestName, 1, FindingLevel::Error, "missing from the package: the updater cannot run without it"});
  } else {
    findings = checkManifest(*manifest->bytes, entries);
  }
  CheckOutcome outcome;
  for (const ManifestFinding& finding : findings) {
    out << formatFinding(finding, folder, strict) << '\n';
    // With strict every finding counts as an error, so passing then needs no finding at all.
    if (finding.level == FindingLevel::Error || strict) {
      ++outcome.errors;
    } else {
      ++outcome.warnings;
    }
  }
  outcome.passed = outcome.errors == 0;
  return outcome;
}

std::string describeOutcome(const CheckOutcome& outcome) {
  if (outcome.errors == 0 && outcome.warnings == 0) return "no findings";
  if (outcome.warnings == 0) return counted(outcome.errors, "error");
  if (outcome.errors == 0) return counted(outcome.warnings, "warning");
  return counted(outcome.errors, "error") + ", " + counted(outcome.warnings, "warning");
}
