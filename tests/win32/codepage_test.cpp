// The system code page under the test runner is 932, and the updater's own
// text rules agree with the system's.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/text.h"
#include "platform/platform.h"

namespace {

TEST(CodePage, AnsiAndOemCodePagesAre932) {
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_EQ(GetOEMCP(), 932u);
}

TEST(CodePage, LeadBytesAgreeWithTheSystem) {
  for (int value = 0; value < 256; ++value) {
    auto byte = static_cast<uint8_t>(value);
    SCOPED_TRACE(value);
    EXPECT_EQ(isLeadByte(byte), IsDBCSLeadByteEx(932, byte) != FALSE);
    EXPECT_EQ(isLeadByte(byte), IsDBCSLeadByte(byte) != FALSE);
  }
}

TEST(CodePage, SourceLiteralsAreCp932Text) {
  // 表 is 0x95 0x5C: its trail byte has the value of a backslash.
  const std::string literal = "表示";
  EXPECT_EQ(literal, std::string("\x95\x5C\x8E\xA6"));
  wchar_t wide[8] = {};
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, literal.c_str(), -1, wide, 8), 3);
  EXPECT_EQ(std::wstring(wide), std::wstring(L"\u8868\u793A"));
}

TEST(CodePage, NameWithBackslashTrailByteIsOneComponent) {
  char temp[MAX_PATH] = {};
  ASSERT_GT(plat::getTempFolder(temp, sizeof temp), 0u);
  std::string folder = std::string(temp) + "表示フォルダ";
  std::string file = folder + "\\表示.TXT";
  ASSERT_EQ(plat::makeDirectory(folder.c_str()), 1);
  plat::File created = plat::createFileForWrite(file.c_str());
  ASSERT_NE(created, nullptr);
  plat::closeFile(created);

  EXPECT_NE(plat::getFileAttributes(file.c_str()), plat::kInvalidAttributes);
  // The folder holds exactly that name: had 0x5C been taken for a
  // separator, the file would be elsewhere or under another name.
  WIN32_FIND_DATAA found{};
  HANDLE search = FindFirstFileA((folder + "\\*.TXT").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(found.cFileName, "表示.TXT");
  EXPECT_FALSE(FindNextFileA(search, &found));
  FindClose(search);

  EXPECT_EQ(plat::removeFile(file.c_str()), 1);
  EXPECT_TRUE(RemoveDirectoryA(folder.c_str()));
}

}  // namespace
