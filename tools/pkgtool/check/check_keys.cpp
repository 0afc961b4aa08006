// Sections and keys the updater does not know or never reads.
//
// The updater reads [SETUP] and [UPDATE], only the first section of each
// name, and in it only the first key of each name. It reads the numbered
// list keys with two digits, 00 to 15. A line whose name begins with ';' or
// '#' is taken for a remark and not reported, though the reader sees a key.
#include <charconv>
#include <map>

#include "archive/entry_names.h"
#include "check/check_context.h"
#include "check/nearest_name.h"
#include "platform/code_page.h"

namespace {

enum class Section { None, Setup, Update, Repeated, Unknown };

struct SectionState {
  Section kind = Section::None;
  std::string name;       // as written
  uint32_t line = 0;      // of the section line
  uint32_t firstLine = 0; // of the first section of that name, for a repeated one
  uint32_t keys = 0;
  bool quiet = false;     // an unknown section already reported under its name
};

// A name with ASCII letters in lower case and double-byte characters as they
// are, so that names the reader takes for the same have the same form.
std::string foldedName(std::string_view name) {
  std::string folded(name);
  for (size_t at = 0; at < folded.size(); ++at) {
    const uint8_t byte = static_cast<uint8_t>(folded[at]);
    if (isLeadByte(byte)) {
      ++at;
    } else if (byte >= 'A' && byte <= 'Z') {
      folded[at] = static_cast<char>(byte - 'A' + 'a');
    }
  }
  return folded;
}

bool isRemark(std::string_view name) { return !name.empty() && (name[0] == ';' || name[0] == '#'); }

// A numbered list key: its prefix as the updater spells it, and its digits.
struct NumberedKey {
  const char* prefix = nullptr;
  std::string_view digits;
};

NumberedKey splitNumberedKey(std::string_view name) {
  for (const char* prefix : kListPrefixes) {
    const std::string_view wanted(prefix);
    if (name.size() <= wanted.size() || !plat::profileNamesMatch(name.substr(0, wanted.size()), wanted)) continue;
    const std::string_view digits = name.substr(wanted.size());
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) continue;
    return {prefix, digits};
  }
  return {};
}

// A list key the updater never reads: numbered 16 or more, or not with two
// digits. Returns true when the key is one of the lists' at all.
bool checkNumberedKey(CheckContext& context, const plat::ProfileLine& line) {
  const NumberedKey numbered = splitNumberedKey(line.name);
  if (numbered.prefix == nullptr) return false;
  if (!line.value || line.value->empty()) return true;  // an empty key is a gap, which the lists report
  int number = 100;
  if (numbered.digits.size() <= 3) {
    std::from_chars(numbered.digits.data(), numbered.digits.data() + numbered.digits.size(), number);
  }
  const std::string key(line.name);
  if (number >= kMaxListEntries) {
    addFinding(context, FindingLevel::Error, line.number,
               keyLabel("UPDATE", key) + "never read: the updater reads at most 16 lines, " +
                   numberedKey(numbered.prefix, 0) + " to " + numberedKey(numbered.prefix, kMaxListEntries - 1));
  } else if (numbered.digits.size() != 2) {
    addFinding(context, FindingLevel::Error, line.number,
               keyLabel("UPDATE", key) + "never read: the updater reads two-digit numbers (" +
                   numberedKey(numbered.prefix, number) + ")");
  }
  return true;
}

bool isSetupKey(std::string_view name) {
  for (const SetupKey& key : kSetupKeys) {
    if (plat::profileNamesMatch(name, key.name)) return true;
  }
  return false;
}

bool isUpdateNumberKey(std::string_view name) {
  for (const char* key : kUpdateNumberKeys) {
    if (plat::profileNamesMatch(name, key)) return true;
  }
  return false;
}

// The key of this section the name was probably meant to be, written in full.
std::string suggestionFor(std::string_view name, Section section) {
  std::vector<std::string> candidates;
  if (section == Section::Setup) {
    for (const SetupKey& key : kSetupKeys) candidates.emplace_back(key.name);
    return nearestName(name, candidates);
  }
  for (const char* key : kUpdateNumberKeys) candidates.emplace_back(key);
  // A mistyped list key keeps its number: UpdateFlie03 is UpdateFile03.
  const size_t digits = name.find_last_not_of("0123456789") + 1;
  if (digits < name.size() && name.size() - digits <= 2) {
    for (const char* prefix : kListPrefixes) candidates.emplace_back(std::string(prefix) + std::string(name.substr(digits)));
  }
  return nearestName(name, candidates);
}

void checkUnknownKey(CheckContext& context, const plat::ProfileLine& line, Section section) {
  const char* sectionName = section == Section::Setup ? "SETUP" : "UPDATE";
  const std::string key = displayName(line.name);
  if (section == Section::Setup ? isSetupKey(line.name) : isUpdateNumberKey(line.name) || checkNumberedKey(context, line)) {
    return;
  }
  const bool otherSection = section == Section::Setup
                                ? isUpdateNumberKey(line.name) || splitNumberedKey(line.name).prefix != nullptr
                                : isSetupKey(line.name);
  if (otherSection) {
    addFinding(context, FindingLevel::Error, line.number,
               keyLabel(sectionName, key) + "this key belongs in [" + (section == Section::Setup ? "UPDATE" : "SETUP") +
                   "]: the updater never reads it here");
    return;
  }
  const std::string suggestion = suggestionFor(line.name, section);
  addFinding(context, FindingLevel::Warning, line.number,
             keyLabel(sectionName, key) + "unknown key: the updater never reads it" +
                 (suggestion.empty() ? "" : "; did you mean " + suggestion + "?"));
}

void closeSection(CheckContext& context, const SectionState& section) {
  std::string label(1, '[');  // appended: GCC 12 warns of a false overlap in "[" + text
  label += displayName(section.name) + "]: ";
  const std::string keys = std::to_string(section.keys) + (section.keys == 1 ? " key" : " keys");
  if (section.kind == Section::Repeated) {
    addFinding(context, section.keys > 0 ? FindingLevel::Error : FindingLevel::Warning, section.line,
               label + "the section appears again: the updater reads only the first, on line " +
                   std::to_string(section.firstLine) +
                   (section.keys > 0 ? ", and never the " + keys + " below this line" : ""));
  } else if (section.kind == Section::Unknown && !section.quiet) {
    std::vector<std::string> known = {"SETUP", "UPDATE"};
    const std::string suggestion = nearestName(section.name, known);
    addFinding(context, FindingLevel::Warning, section.line,
               label + "unknown section: the updater reads only [SETUP] and [UPDATE]" +
                   (section.keys > 0 ? ", so its " + keys + (section.keys == 1 ? " is" : " are") + " never read" : "") +
                   (suggestion.empty() ? "" : "; did you mean [" + suggestion + "]?"));
  }
}

}  // namespace

void checkKeyNames(CheckContext& context) {
  SectionState section;
  std::map<std::string, uint32_t> firstSectionLine;  // by folded name
  // The first line of each key, by section and folded name.
  std::map<std::pair<Section, std::string>, const plat::ProfileLine*> firstKey;
  uint32_t keysBeforeSections = 0;
  uint32_t firstKeyBeforeSections = 0;

  for (const plat::ProfileLine& line : context.lines) {
    if (line.isSection) {
      closeSection(context, section);
      const std::string folded = foldedName(line.name);
      section = SectionState{};
      section.name = std::string(line.name);
      section.line = line.number;
      const auto seen = firstSectionLine.find(folded);
      const bool known = folded == "setup" || folded == "update";
      if (seen != firstSectionLine.end()) {
        section.kind = known ? Section::Repeated : Section::Unknown;
        section.quiet = !known;
        section.firstLine = seen->second;
      } else {
        firstSectionLine.emplace(folded, line.number);
        section.kind = folded == "setup" ? Section::Setup : folded == "update" ? Section::Update : Section::Unknown;
      }
      continue;
    }
    if (isRemark(line.name)) continue;
    if (section.kind == Section::None) {
      if (keysBeforeSections++ == 0) firstKeyBeforeSections = line.number;
      continue;
    }
    ++section.keys;
    if (section.kind != Section::Setup && section.kind != Section::Update) continue;

    const auto [first, isFirst] = firstKey.emplace(std::make_pair(section.kind, foldedName(line.name)), &line);
    if (!isFirst) {
      const plat::ProfileLine& earlier = *first->second;
      const bool sameValue = earlier.value.value_or("") == line.value.value_or("");
      addFinding(context, sameValue ? FindingLevel::Warning : FindingLevel::Error, line.number,
                 keyLabel(section.kind == Section::Setup ? "SETUP" : "UPDATE", displayName(line.name)) +
                     "the key appears again: the updater reads only the first, on line " +
                     std::to_string(earlier.number) + (sameValue ? ", which has the same value" : ", and never this value"));
      continue;
    }
    checkUnknownKey(context, line, section.kind);
  }
  closeSection(context, section);
  if (keysBeforeSections > 0) {
    addFinding(context, FindingLevel::Warning, firstKeyBeforeSections,
               "this line stands before any section: the updater never reads it" +
                   std::string(keysBeforeSections > 1 ? " (nor " + std::to_string(keysBeforeSections - 1) + " more)" : ""));
  }
}
