// The percent rule for texts shown in the status line as they stand.
#include "app/status_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string resolve(const std::string& source, size_t capacity = 1024) {
  std::string text(capacity, 'X');
  resolvePercentSigns(source.c_str(), text.data(), capacity);
  return text.c_str();
}

TEST(StatusText, PercentSignsFollowTheNoArgumentRule) {
  const struct {
    const char* source;
    const char* shown;
  } cases[] = {
      {"100%% 完了", "100% 完了"},
      {"%%%%", "%%"},
      {"%%%", "%%"},                               // a doubled sign, then a lone one kept
      {"%s と %d と %5.2f", "%s と %d と %5.2f"},  // no argument is ever read
      {"50%", "50%"},
      {"%n%p", "%n%p"},
      {"ソフト%%表", "ソフト%表"},  // trail bytes 0x5C never disturb the walk
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve(c.source), c.shown) << c.source;
  }
}

TEST(StatusText, CutsOnACharacterBoundary) {
  EXPECT_EQ(resolve("a表", 3), "a");
  EXPECT_EQ(resolve("%%%%", 2), "%");
}

}  // namespace
