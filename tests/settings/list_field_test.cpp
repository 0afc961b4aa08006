// The list tokenizer on buffers prepared as the profile reads prepare them:
// the value, then zeros to the end of the buffer. Each buffer is a heap
// block of exactly its size, so that a read past its end is caught.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "settings/profile_reader.h"

namespace {

struct Field {
  std::string text;
  int32_t disc;  // currentDiscNumber after the field
  bool operator==(const Field&) const = default;
};

void PrintTo(const Field& field, std::ostream* out) { *out << "{\"" << field.text << "\", " << field.disc << "}"; }

// A value buffer of `size` bytes holding value (cut to size - 1) and zeros.
std::unique_ptr<char[]> preparedBuffer(std::string_view value, size_t size) {
  auto buffer = std::make_unique<char[]>(size);
  std::memcpy(buffer.get(), value.data(), std::min(value.size(), size - 1));
  return buffer;
}

// Every field of the list, calling the tokenizer until it reports the end.
std::vector<Field> splitAll(UpdaterState& state, ListCursor cursor) {
  std::vector<Field> fields;
  char field[kPathSize];
  while (fields.size() < 1000 && nextListField(state, field, cursor))
    fields.push_back({field, state.currentDiscNumber});
  return fields;
}

std::vector<Field> split(std::string_view value, size_t size = kPathSize, int32_t discBefore = 0) {
  UpdaterState state;
  state.currentDiscNumber = discBefore;
  auto buffer = preparedBuffer(value, size);
  return splitAll(state, ListCursor{buffer.get(), buffer.get() + size});
}

TEST(ListBytes, BlanksAndFieldEnds) {
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<uint8_t>(byte);
    EXPECT_EQ(isBlank(b), byte == '\t' || byte == ' ' ? 1 : 0) << byte;
    EXPECT_EQ(isFieldEnd(b), byte == 0 || byte == '\n' || byte == '\r' || byte == ',' ? 1 : 0) << byte;
  }
}

struct SplitCase {
  const char* what;
  std::string_view value;
  std::vector<Field> fields;
  int32_t discBefore = 0;
};

TEST(ListFields, SplitsValues) {
  const SplitCase cases[] = {
      {"plain fields", "a,b,c", {{"a", 0}, {"b", 0}, {"c", 0}}},
      {"leading blanks dropped, trailing kept", "a, b ,c", {{"a", 0}, {"b ", 0}, {"c", 0}}},
      {"tabs are blanks", "\t a,\tb", {{"a", 0}, {"b", 0}}},
      {"blanks inside a field", "a b, c d", {{"a b", 0}, {"c d", 0}}},
      {"an empty field ends the list", "a,,b", {{"a", 0}}},
      {"a blank field ends the list", "a, ,b", {{"a", 0}}},
      {"a leading comma: no field", ",a", {}},
      {"empty value", "", {}},
      {"blanks only", "  \t ", {}},
      {"line feed ends a field", "a\nb", {{"a", 0}, {"b", 0}}},
      {"carriage return then line feed: an empty field", "a\r\nb", {{"a", 0}}},
      {"disc prefixes", "x,2:y,z,0:w", {{"x", 0}, {"y", 2}, {"z", 2}, {"w", 0}}},
      {"disc number kept from before", "a,b", {{"a", 7}, {"b", 7}}, 7},
      {"drive letter read as a disc prefix", "C:\\Game\\x.exe", {{"\\Game\\x.exe", 0}}, 5},
      {"prefix alone is an empty field", "3:", {{"", 3}}},
      {"prefix alone before more fields", "3:,b", {{"", 3}, {"b", 3}}},
      {"colon not second: no prefix", "12:x", {{"12:x", 0}}},
      {"blanks before a prefix skipped", "  4:x", {{"x", 4}}},
      {"blanks after a prefix kept", "4: x", {{" x", 4}}},
      {"colon inside a field", "ab:c:d", {{"ab:c:d", 0}}},
      {"a colon first is no prefix", " :x", {{":x", 6}}, 6},
      {"a colon as the prefix byte", "::x", {{"x", 0}}, 6},
      {"any other prefix byte gives 0", "a:b", {{"b", 0}}, 6},
      {"double-byte characters pass whole", "ゲーム\\表,ソフト:ア", {{"ゲーム\\表", 0}, {"ソフト:ア", 0}}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(split(c.value, kPathSize, c.discBefore), c.fields) << c.what;
  }
}

TEST(ListFields, EndsAtTheBufferWhenTheValueFillsIt) {
  // 259 bytes fill a 260-byte buffer: its only zero is the last byte.
  const std::string full(kPathSize - 1, 'a');
  EXPECT_EQ(split(full), (std::vector<Field>{{full, 0}}));

  // A long list whose last field ends at the terminator.
  std::string list;
  for (int i = 0; i < 340; ++i) list += "xy,";
  list += "abc";
  ASSERT_EQ(list.size(), size_t{kLongTextSize - 1});
  const std::vector<Field> fields = split(list, kLongTextSize);
  ASSERT_EQ(fields.size(), 341u);
  EXPECT_EQ(fields.back().text, "abc");

  // The last field ending with a disc prefix on the terminator.
  std::string prefixed(kPathSize - 4, 'a');
  prefixed += ",5:";
  EXPECT_EQ(split(prefixed).back(), (Field{"", 5}));
}

TEST(ListFields, NeverReadsPastTheCursorEnd) {
  // No zero inside the bound at all: the bound ends the field and the list.
  const std::string_view bytes = "abc";
  auto buffer = std::make_unique<char[]>(bytes.size());
  std::memcpy(buffer.get(), bytes.data(), bytes.size());
  UpdaterState state;
  EXPECT_EQ(splitAll(state, ListCursor{buffer.get(), buffer.get() + bytes.size()}), (std::vector<Field>{{"abc", 0}}));

  // A prefix whose colon is the last byte inside the bound.
  std::memcpy(buffer.get(), "a2:", 3);
  EXPECT_EQ(splitAll(state, ListCursor{buffer.get() + 1, buffer.get() + 3}), (std::vector<Field>{{"", 2}}));

  // The byte after the last one inside the bound is never looked at for a
  // colon.
  auto two = std::make_unique<char[]>(2);
  std::memcpy(two.get(), "a2", 2);
  EXPECT_EQ(splitAll(state, ListCursor{two.get() + 1, two.get() + 2}), (std::vector<Field>{{"2", 2}}));

  // An empty range.
  EXPECT_EQ(splitAll(state, ListCursor{buffer.get(), buffer.get()}), std::vector<Field>{});
}

TEST(ListFields, CutsAFieldLongerThanItsBuffer) {
  const std::string longField(300, 'a');
  EXPECT_EQ(split(longField + ",b", kLongTextSize), (std::vector<Field>{{std::string(259, 'a'), 0}, {"b", 0}}));

  // A double-byte character that would straddle the limit is left out whole.
  const std::string straddling = std::string(258, 'a') + "表" + "cd";
  EXPECT_EQ(split(straddling + ",3:b", kLongTextSize), (std::vector<Field>{{std::string(258, 'a'), 0}, {"b", 3}}));

  // One that ends exactly at the limit is kept.
  const std::string fitting = std::string(257, 'a') + "表";
  EXPECT_EQ(split(fitting + "x,b", kLongTextSize), (std::vector<Field>{{fitting, 0}, {"b", 0}}));
}

TEST(ListFields, LeavesTheFieldUnwrittenAtTheEnd) {
  UpdaterState state;
  auto buffer = preparedBuffer("a", kPathSize);
  ListCursor cursor{buffer.get(), buffer.get() + kPathSize};
  char field[kPathSize];
  ASSERT_EQ(nextListField(state, field, cursor), 1);
  std::memset(field, '#', sizeof field);
  EXPECT_EQ(nextListField(state, field, cursor), 0);
  EXPECT_EQ(field[0], '#');
  EXPECT_EQ(nextListField(state, field, cursor), 0);
}

}  // namespace
