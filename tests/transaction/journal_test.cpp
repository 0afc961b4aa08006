// The journal's text: the documented line format, and which journals a
// reader trusts.
#include "transaction/journal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/text.h"
#include "transaction_fixture.h"

namespace {

// The documented check, computed here on its own: FNV-1a, 32 bits.
std::string checkOf(const std::string& body) {
  uint32_t hash = 0x811C9DC5u;
  for (const char byte : body) hash = (hash ^ static_cast<uint8_t>(byte)) * 0x01000193u;
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(hash));
  return text;
}

std::string line(const std::string& body) { return body + "\t" + checkOf(body) + "\r\n"; }

const std::string kHeader = "UPDATER JOURNAL 1\r\n";

TEST(Journal, LinesHaveTheDocumentedForm) {
  EXPECT_EQ(journalHeader(), kHeader);
  EXPECT_EQ(journalLine(stepOf(StepKind::Temporary, "C:\\Game\\~UPD1092.0.TMP")), line("TEMP\tC:\\Game\\~UPD1092.0.TMP"));
  EXPECT_EQ(journalLine(stepOf(StepKind::Created, "C:\\Game\\新.DAT")), line("CREATED\tC:\\Game\\新.DAT"));
  EXPECT_EQ(journalLine(stepOf(StepKind::Replaced, "C:\\Game\\a", "C:\\Game\\~UPB1.2.BAK")),
            line("REPLACED\tC:\\Game\\a\tC:\\Game\\~UPB1.2.BAK"));
  EXPECT_EQ(journalLine(stepOf(StepKind::Folder, "C:\\Game\\Patch")), line("FOLDER\tC:\\Game\\Patch"));
  EXPECT_EQ(journalLine(stepOf(StepKind::Attributes, "C:\\Game\\a", "", 0x21)), line("ATTRIB\tC:\\Game\\a\t00000021"));
  EXPECT_EQ(journalLine(stepOf(StepKind::Committed, "")), line("COMMIT"));
}

TEST(Journal, EveryStepReadsBackAsWritten) {
  const std::string longPath = "C:\\" + std::string(256, 'x');  // 259 bytes
  const std::vector<JournalStep> written = {
      stepOf(StepKind::Folder, "C:\\Game\\表"),  // a trail byte of 0x5C
      stepOf(StepKind::Temporary, "C:\\Game\\表\\~U1.TMP"),
      stepOf(StepKind::Replaced, longPath.c_str(), "C:\\~B2.BAK"),
      stepOf(StepKind::Created, "D:\\Save\\a b.dat"),
      stepOf(StepKind::Attributes, "C:\\Game", "", 0x80),
      stepOf(StepKind::Committed, ""),
  };
  std::string text = journalHeader();
  for (const JournalStep& step : written) text += journalLine(step);

  std::vector<JournalStep> read;
  ASSERT_EQ(parseJournal(text, read), 1);
  ASSERT_EQ(read.size(), written.size());
  for (size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read[i].kind, written[i].kind);
    EXPECT_STREQ(read[i].path, written[i].path);
    EXPECT_STREQ(read[i].backup, written[i].backup);
    EXPECT_EQ(read[i].attributes, written[i].attributes);
  }
}

struct ParseCase {
  const char* what;
  std::string text;
  int result;
  size_t steps;
};

TEST(Journal, OnlyWellFormedJournalsAreTrusted) {
  const std::string created = line("CREATED\tC:\\Game\\a.dat");
  const std::string committed = line("COMMIT");
  const std::string badCheck = "CREATED\tC:\\Game\\a.dat\t" + checkOf("CREATED\tC:\\Game\\b.dat") + "\r\n";
  std::string lowerCheck = created;
  for (char& c : lowerCheck) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const ParseCase cases[] = {
      {"empty: ended before its first line", "", 1, 0},
      {"the first line cut short", "UPDATER JOU", 1, 0},
      {"zeros where the first line was being written", std::string(kHeader.size(), '\0'), 1, 0},
      {"the start of the first line, then zeros", "UPDATER J" + std::string(10, '\0'), 1, 0},
      {"zeros, then the first line", std::string(2, '\0') + "UPDATER JOURNAL 1", 0, 0},
      {"the start of another first line, then zeros", "UPDATER X" + std::string(10, '\0'), 0, 0},
      {"only the first line", kHeader, 1, 0},
      {"a last line cut short is ignored", kHeader + created + "REPLACED\tC:\\Ga", 1, 1},
      {"zeros where the last line was being written", kHeader + created + std::string(12, '\0'), 1, 1},
      {"committed", kHeader + created + committed, 1, 2},
      {"another first line", "UPDATER JOURNAL 2\r\n" + created, 0, 0},
      {"not a journal at all", "MZ\x90\x00 binary", 0, 0},
      {"a check that does not match", kHeader + badCheck, 0, 0},
      {"a check in lower case", kHeader + lowerCheck, 0, 0},
      {"an unknown step", kHeader + line("DELETE\tC:\\Game\\a.dat"), 0, 0},
      {"a step with a field too few", kHeader + line("REPLACED\tC:\\Game\\a.dat"), 0, 0},
      {"a step with a field too many", kHeader + line("CREATED\tC:\\Game\\a.dat\tC:\\x"), 0, 0},
      {"an empty path", kHeader + line("CREATED\t"), 0, 0},
      {"a path of 260 bytes", kHeader + line("CREATED\tC:\\" + std::string(257, 'x')), 0, 0},
      {"a control byte in a path", kHeader + line("CREATED\tC:\\Game\\a\x01.dat"), 0, 0},
      {"attributes that are no 8 hex digits", kHeader + line("ATTRIB\tC:\\Game\\a\t21"), 0, 0},
      {"a step after the commit", kHeader + committed + created, 0, 0},
      {"a bad line before a good one", kHeader + badCheck + created, 0, 0},
      {"a line ended by LF alone", kHeader + "CREATED\tC:\\Game\\a.dat\t" + checkOf("CREATED\tC:\\Game\\a.dat") + "\n" + created, 0, 0},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<JournalStep> steps(3);
    EXPECT_EQ(parseJournal(c.text, steps), c.result);
    if (c.result == 1) {
      EXPECT_EQ(steps.size(), c.steps);
    }
  }
}

TEST(Journal, AJournalBeyondTheLimitIsRefusedUnread) {
  std::string text = kHeader;
  text.resize(kJournalLimit + 1, '\0');
  std::vector<JournalStep> steps;
  EXPECT_EQ(parseJournal(text, steps), 0);
}

}  // namespace
