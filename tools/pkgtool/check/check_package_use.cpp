// What the update lines take from the package: two lines that take one
// entry, entries that nothing uses (and leftovers a publisher never meant to
// ship), and whether RequiredDiskSpace covers what the lines write. Old
// files stay beside the new ones until the update ends, so the space asked
// for must hold the unpacked size of every file the update writes.
#include <algorithm>

#include "archive/entry_names.h"
#include "check/check_context.h"
#include "settings/profile_reader.h"

namespace {

enum class Match { Whole, Prefix, Suffix };

struct Leftover {
  Match match;
  const char* pattern;
  const char* what;
};

// Files that tools and systems leave in a folder, compared ignoring case.
constexpr Leftover kLeftovers[] = {
    {Match::Whole, "Thumbs.db", "a thumbnail cache that Windows Explorer leaves"},
    {Match::Whole, "ehthumbs.db", "a thumbnail cache that Windows leaves"},
    {Match::Whole, "desktop.ini", "folder settings that Windows Explorer leaves"},
    {Match::Whole, ".DS_Store", "folder settings that the macOS Finder leaves"},
    {Match::Prefix, "._", "a resource fork that macOS leaves beside a copied file"},
    {Match::Prefix, "~$", "an owner file that Office leaves while a document is open"},
    {Match::Prefix, ".~lock.", "a lock file that LibreOffice leaves while a document is open"},
    {Match::Suffix, "~", "an editor's backup"},
    {Match::Suffix, ".bak", "a backup"},
    {Match::Suffix, ".orig", "a leftover of a merge or a patch"},
    {Match::Suffix, ".swp", "an editor's swap file"},
    {Match::Suffix, ".tmp", "a temporary file"},
    {Match::Suffix, ".pkg", "a package, perhaps an earlier output of pkgtool pack"},
    {Match::Suffix, ".exe", "a program, perhaps an old update .exe"},
};

const Leftover* leftoverKind(std::string_view name) {
  for (const Leftover& leftover : kLeftovers) {
    const std::string_view pattern(leftover.pattern);
    if (pattern.size() > name.size()) continue;
    const std::string_view part = leftover.match == Match::Suffix ? name.substr(name.size() - pattern.size())
                                  : leftover.match == Match::Prefix ? name.substr(0, pattern.size())
                                                                    : name;
    if (compareNamesNoCase(part, pattern) == 0) return &leftover;
  }
  return nullptr;
}

bool sameName(std::string_view a, std::string_view b) { return compareNamesNoCase(a, b) == 0; }

// Two lines that may both apply to one installation: lines for two
// different install modes never do.
bool mayApplyTogether(const UpdateLineUse& a, const UpdateLineUse& b) {
  return a.installMode < 0 || b.installMode < 0 || a.installMode == b.installMode;
}

void checkSharedEntries(CheckContext& context) {
  const std::vector<UpdateLineUse>& lines = context.updateLines;
  for (size_t later = 1; later < lines.size(); ++later) {
    for (size_t earlier = 0; earlier < later; ++earlier) {
      const UpdateLineUse& a = lines[earlier];
      const UpdateLineUse& b = lines[later];
      if (!sameName(a.entry, b.entry) || !mayApplyTogether(a, b)) continue;
      const std::string where = a.key + " (line " + std::to_string(a.line) + ")";
      const bool sameTarget = a.dataFolder == b.dataFolder && sameName(a.name, b.name);
      addFinding(context, FindingLevel::Warning, b.line,
                 keyLabel("UPDATE", b.key) +
                     (sameTarget ? "writes the same file as " + where + " again"
                                 : "takes the same package entry " + quotedText(b.entry) + " as " + where +
                                       ": both places get the same bytes, since a package holds one file of a name"));
      break;
    }
  }
}

bool isUsed(const CheckContext& context, std::string_view entry) {
  if (sameName(entry, kManifestName)) return true;
  for (const UpdateLineUse& line : context.updateLines) {
    if (sameName(line.entry, entry)) return true;
  }
  for (const std::string& text : context.textEntries) {
    if (sameName(text, entry)) return true;
  }
  return false;
}

void checkUnusedEntries(CheckContext& context) {
  const uint32_t line = sectionLine(context, "UPDATE");
  for (const CheckedEntry& entry : context.entries) {
    if (isUsed(context, entry.name)) continue;
    const Leftover* leftover = leftoverKind(entry.name);
    addFinding(context, FindingLevel::Warning, line,
               "[UPDATE]: no line, agreement or intro uses the package entry " + quotedText(entry.name) +
                   (leftover != nullptr ? std::string(", which looks like ") + leftover->what +
                                              ": remove it from the update folder"
                                        : ": the updater never reads it; add a line for it or remove it from the "
                                          "update folder"));
  }
}

// The unpacked bytes the lines write on an installation of one install mode
// (-1: lines for every install only), each target once. False when a size
// is not known.
bool bytesWritten(const CheckContext& context, int installMode, uint64_t& total) {
  total = 0;
  const std::vector<UpdateLineUse>& lines = context.updateLines;
  for (size_t i = 0; i < lines.size(); ++i) {
    const UpdateLineUse& line = lines[i];
    if (line.installMode >= 0 && line.installMode != installMode) continue;
    const bool writtenBefore = std::any_of(lines.begin(), lines.begin() + static_cast<ptrdiff_t>(i), [&](const UpdateLineUse& other) {
      return (other.installMode < 0 || other.installMode == installMode) && other.dataFolder == line.dataFolder &&
             sameName(other.name, line.name);
    });
    if (writtenBefore) continue;
    const CheckedEntry* entry = findEntry(context, line.entry);
    if (entry == nullptr) continue;  // reported as a missing entry
    if (!entry->size) return false;
    total += *entry->size;
  }
  return true;
}

void checkDiskSpace(CheckContext& context) {
  char value[kPathSize];
  if (!readAsUpdater(context, "UPDATE", "RequiredDiskSpace", value, sizeof value)) return;
  const uint32_t required = static_cast<uint32_t>(parseDecimalNumber(value));
  if (required == 0) return;  // no check asked for

  uint64_t most = 0;
  int mostMode = -1;  // -1: the lines for every install
  for (int installMode = -1; installMode <= 9; ++installMode) {
    const bool used = installMode < 0 || std::any_of(context.updateLines.begin(), context.updateLines.end(),
                                                      [&](const UpdateLineUse& line) { return line.installMode == installMode; });
    if (!used) continue;
    uint64_t total = 0;
    if (!bytesWritten(context, installMode, total)) return;
    if (total > most) {
      most = total;
      mostMode = installMode;
    }
  }
  if (required >= most) return;
  addFinding(context, FindingLevel::Warning, keyLine(context, "UPDATE", "RequiredDiskSpace"),
             keyLabel("UPDATE", "RequiredDiskSpace") + std::to_string(required) + " bytes is less than the " +
                 std::to_string(most) + " bytes the update lines write unpacked" +
                 (mostMode >= 0 ? " on an install of mode " + std::to_string(mostMode) : "") +
                 ": old files stay until the update ends, so the drive needs room for every file written; ask for " +
                 (most > UINT32_MAX ? "as much as the key can (4294967295)" : "at least " + std::to_string(most)));
}

}  // namespace

void checkPackageUse(CheckContext& context) {
  checkSharedEntries(context);
  checkUnusedEntries(context);
  checkDiskSpace(context);
}
