#include "core/relative_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
  const char* name;
  bool inside;
};

TEST(RelativeNames, RefusesEveryWayOutOfTheBaseFolder) {
  const NameCase cases[] = {
      {"a.dat", true},
      {"sys\\a.dll", true},
      {"", true},
      {".\\a.dat", true},
      {"..a\\b..\\c..d", true},
      {"..\\a.dat", false},
      {"sys\\..\\..\\a.dat", false},
      {"sys/../a.dat", false},
      {"sys\\..", false},
      {"..", false},
      {"...\\a.dat", false},
      {".. \\a.dat", false},
      {". .\\a.dat", false},
      {"\\Windows\\a.dll", false},
      {"/etc/passwd", false},
      {"C:\\a.dat", false},
      {"C:a.dat", false},
      {"a.dat:stream", false},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(staysInsideBase(c.name), c.inside) << c.name;
  }
}

TEST(RelativeNames, TellsANameOfTheBaseFolderItselfFromOneBelowIt) {
  const NameCase cases[] = {
      {"a.dat", true},  {"movie\\", true}, {".\\a", true}, {". a", true}, {"表", true}, {"ア", true},
      {"", false},      {".", false},      {".\\", false},  {"\\", false},  {"/", false}, {" . \\. ", false},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(namesBelowBase(c.name), c.inside) << '"' << c.name << '"';
  }
}

TEST(RelativeNames, TrailByteWithTheValueOfABackslashSeparatesNothing) {
  // 表 is 0x95 0x5C: read byte by byte, "表.." would end in a ".." part.
  EXPECT_EQ(std::string("表"), std::string("\x95\x5C"));
  EXPECT_TRUE(staysInsideBase("表.."));
  EXPECT_TRUE(staysInsideBase("dir\\表..\\a.dat"));
  EXPECT_FALSE(staysInsideBase("表\\..\\..\\a.dat"));
}

}  // namespace
