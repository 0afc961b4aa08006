// The updater's own temporary and backup names: where they go, when the
// short form takes over, and which names recovery recognises.
#include "transaction/own_names.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/host/host_sim.h"

namespace {

std::string nameOf(OwnName kind, const std::string& target, uint32_t number) {
  char name[kPathSize] = "untouched";
  if (!makeOwnName(kind, target.c_str(), number, name)) return "(none)";
  return name;
}

TEST(OwnNames, BesideTheTargetLongWhileItFitsThenShort) {
  hostsim::setProcessId(0x1092);
  EXPECT_EQ(nameOf(OwnName::Temporary, "C:\\Game\\GAME.EXE", 0), "C:\\Game\\~UPD1092.0.TMP");
  EXPECT_EQ(nameOf(OwnName::Backup, "C:\\Game\\GAME.EXE", 0x1F), "C:\\Game\\~UPB1092.1F.BAK");
  EXPECT_EQ(nameOf(OwnName::Temporary, "C:\\Game\\表\\a", 2), "C:\\Game\\表\\~UPD1092.2.TMP");
  EXPECT_EQ(nameOf(OwnName::Backup, "GAME.EXE", 3), "~UPB1092.3.BAK");

  // A folder of 246 bytes with its separator: "~UPD1092.0.TMP" (14 bytes)
  // would make 260, one too many; the short form fits.
  const std::string folder = "C:\\" + std::string(242, 'f') + "\\";
  ASSERT_EQ(folder.size(), 246u);
  EXPECT_EQ(nameOf(OwnName::Temporary, folder + "a", 0xABC), folder + "~UABC.TMP");
  EXPECT_EQ(nameOf(OwnName::Backup, folder + "a", 0xFFFFFF), folder + "~BFFFFFF.BAK");
  const std::string fits = "C:\\" + std::string(241, 'f') + "\\";  // 245 bytes: the long form fits
  EXPECT_EQ(nameOf(OwnName::Temporary, fits + "a", 0), fits + "~UPD1092.0.TMP");

  // The longest folder Windows makes (247 bytes, plus the separator) still
  // has room for a short name while the number has up to four digits.
  const std::string deepest = "C:\\" + std::string(244, 'f') + "\\";
  EXPECT_EQ(nameOf(OwnName::Backup, deepest + "a", 0xFFFF), deepest + "~BFFFF.BAK");
  EXPECT_EQ(nameOf(OwnName::Backup, deepest + "a", 0xFFFFFF), "(none)");
  EXPECT_EQ(nameOf(OwnName::Temporary, "C:\\" + std::string(250, 'f') + "\\a", 0), "(none)");
  EXPECT_EQ(nameOf(OwnName::Temporary, "C:\\a", kLastOwnNumber + 1), "(none)");
}

TEST(OwnNames, OnlyTheTwoFormsOfEachKindAreRecognised) {
  struct Case {
    const char* path;
    bool temporary;
    bool backup;
  };
  const Case cases[] = {
      {"C:\\Game\\~UPD1092.0.TMP", true, false},
      {"C:\\Game\\~UPDFFFFFFFF.FFFFFF.TMP", true, false},
      {"~U0.TMP", true, false},
      {"C:\\Game\\~UABCDEF.TMP", true, false},
      {"C:\\Game\\~UPB1092.0.BAK", false, true},
      {"C:\\Game\\表\\~B1F.BAK", false, true},
      {"C:\\Game\\GAME.EXE", false, false},
      {"C:\\Game\\~UPD1092.TMP", false, false},        // no number
      {"C:\\Game\\~UPD1092.0.TMP.EXE", false, false},  // more after the form
      {"C:\\Game\\~upd1092.0.tmp", false, false},      // the updater writes upper case
      {"C:\\Game\\~UPD1092.1234567.TMP", false, false},  // seven digits
      {"C:\\Game\\~UPD123456789.0.TMP", false, false},  // nine digits
      {"C:\\Game\\~U.TMP", false, false},
      {"C:\\Game\\~UG.TMP", false, false},
      {"C:\\Game\\~B1.TMP", false, false},
      {"C:\\Game\\~UPD1.0.TMP\\GAME.EXE", false, false},  // a folder of that name
      {"C:\\Game\\~UPB1.0.BAK:stream", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(isOwnName(OwnName::Temporary, c.path), c.temporary);
    EXPECT_EQ(isOwnName(OwnName::Backup, c.path), c.backup);
  }
}

}  // namespace
