#include "transaction/journal.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/text.h"

namespace {

constexpr std::string_view kHeader = "UPDATER JOURNAL 1\r\n";
constexpr std::string_view kLineEnd = "\r\n";
constexpr char kTab = '\t';

struct KindName {
  StepKind kind;
  std::string_view name;
  int paths;  // path fields after the kind
  bool value;  // a hexadecimal value after the paths
};
constexpr KindName kKinds[] = {
    {StepKind::Temporary, "TEMP", 1, false},   {StepKind::Created, "CREATED", 1, false},
    {StepKind::Replaced, "REPLACED", 2, false}, {StepKind::Folder, "FOLDER", 1, false},
    {StepKind::Attributes, "ATTRIB", 1, true},  {StepKind::Committed, "COMMIT", 0, false},
};

const KindName* kindNamed(std::string_view name) {
  for (const KindName& kind : kKinds) {
    if (kind.name == name) return &kind;
  }
  return nullptr;
}

const KindName& nameOf(StepKind kind) {
  for (const KindName& entry : kKinds) {
    if (entry.kind == kind) return entry;
  }
  return kKinds[0];
}

uint32_t checkOf(std::string_view text) {
  uint32_t hash = 2166136261u;
  for (const char byte : text) {
    hash ^= static_cast<uint8_t>(byte);
    hash *= 16777619u;
  }
  return hash;
}

std::string hex8(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

// Exactly 8 upper-case hexadecimal digits.
bool parseHex8(std::string_view text, uint32_t* value) {
  if (text.size() != 8) return false;
  uint32_t result = 0;
  for (const char c : text) {
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return false;
    }
    result = result << 4 | digit;
  }
  *value = result;
  return true;
}

// A path field: not empty, shorter than a path buffer, no control byte.
bool parsePath(std::string_view text, char (&path)[kPathSize]) {
  if (text.empty() || text.size() >= kPathSize) return false;
  for (const char byte : text) {
    if (static_cast<uint8_t>(byte) < 0x20) return false;
  }
  std::memcpy(path, text.data(), text.size());
  path[text.size()] = '\0';
  return true;
}

std::vector<std::string_view> splitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find(kTab, start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// One line without its CR LF.
bool parseLine(std::string_view line, JournalStep& step) {
  const size_t lastTab = line.rfind(kTab);
  uint32_t check = 0;
  if (lastTab == std::string_view::npos || !parseHex8(line.substr(lastTab + 1), &check)) return false;
  const std::string_view body = line.substr(0, lastTab);
  if (checkOf(body) != check) return false;
  const std::vector<std::string_view> fields = splitFields(body);
  const KindName* kind = kindNamed(fields[0]);
  if (kind == nullptr || fields.size() != static_cast<size_t>(1 + kind->paths + (kind->value ? 1 : 0))) return false;
  step = JournalStep{};
  step.kind = kind->kind;
  if (kind->paths >= 1 && !parsePath(fields[1], step.path)) return false;
  if (kind->paths >= 2 && !parsePath(fields[2], step.backup)) return false;
  if (kind->value && !parseHex8(fields[1 + kind->paths], &step.attributes)) return false;
  return true;
}

}  // namespace

std::string journalHeader() { return std::string(kHeader); }

std::string journalLine(const JournalStep& step) {
  const KindName& kind = nameOf(step.kind);
  std::string body(kind.name);
  if (kind.paths >= 1) body.append(1, kTab).append(step.path);
  if (kind.paths >= 2) body.append(1, kTab).append(step.backup);
  if (kind.value) body.append(1, kTab).append(hex8(step.attributes));
  return body + kTab + hex8(checkOf(body)) + std::string(kLineEnd);
}

int parseJournal(const std::string& bytes, std::vector<JournalStep>& steps) {
  steps.clear();
  if (bytes.size() > kJournalLimit) return 0;
  const std::string_view text(bytes);
  if (text.size() <= kHeader.size()) {
    // The first line's writing was cut short: a start of it, and zeros where
    // a power cut left the rest unwritten.
    const std::string_view written = text.substr(0, text.find('\0'));
    const bool zerosAfter = text.find_first_not_of('\0', written.size()) == std::string_view::npos;
    return kHeader.substr(0, written.size()) == written && zerosAfter ? 1 : 0;
  }
  if (text.substr(0, kHeader.size()) != kHeader) return 0;
  size_t at = kHeader.size();
  bool committed = false;
  while (at < text.size()) {
    const size_t end = text.find(kLineEnd, at);
    if (end == std::string_view::npos) break;  // cut short while being written
    JournalStep step;
    if (committed || !parseLine(text.substr(at, end - at), step)) return 0;
    committed = step.kind == StepKind::Committed;
    steps.push_back(step);
    at = end + kLineEnd.size();
  }
  return 1;
}
