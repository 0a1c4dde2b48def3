// CharLowerBuffA by the Windows-1252 character set, and SetCurrentDirectoryA.
#include <string>

#include "platform/win32.h"
#include "scoped_environment.h"

namespace {

TEST(CharLowerBuff, LowersTheCapitalsOfTheCharacterSet) {
  struct Case {
    std::string text;
    std::string lower;
  };
  // Accented capitals lie 0x20 below their small letters, C0 to E0, but D7 sits inside that range
  // and must stay. The last group breaks the pattern: 8A goes to 9A, a step of 0x10, and 9F to FF.
  const Case cases[] = {
      {"C:\\Images\\Sunset.PNG", "c:\\images\\sunset.png"},
      {"@[`{", "@[`{"},                  // the neighbours of A-Z and a-z
      {"\xC0\xC9\xDE", "\xE0\xE9\xFE"},  // accented capitals
      {"\xD7", "\xD7"},                  // the multiplication sign has no case
      {"\xDF\xFF", "\xDF\xFF"},          // sharp s and y diaeresis stay
      {"\x8A\x8C\x8E\x9F", "\x9A\x9C\x9E\xFF"},
      {std::string("A\0B", 3), std::string("a\0b", 3)},  // counted, not terminated
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(CharLowerBuffA(text.data(), static_cast<DWORD>(text.size())), text.size());
    EXPECT_EQ(text, c.lower);
  }
  // The count limits the work: with 2 the third letter keeps its case. The return value is the
  // number of characters processed, 0 for a null pointer.
  std::string partial = "ABC";
  EXPECT_EQ(CharLowerBuffA(partial.data(), 2), 2u);
  EXPECT_EQ(partial, "abC");
  EXPECT_EQ(CharLowerBuffA(nullptr, 3), 0u);
}

TEST(SetCurrentDirectory, ChangesTheDirectoryOrFailsWithItsReason) {
  fiowin_test::ScopedTempDir dir;
  // The current directory belongs to the whole process, so it is saved here and restored at the
  // end, before dir goes away and later tests run.
  char saved[MAX_PATH];
  ASSERT_NE(GetCurrentDirectoryA(sizeof saved, saved), 0u);
  ASSERT_TRUE(SetCurrentDirectoryA(dir.path().c_str()));
  char current[MAX_PATH];
  GetCurrentDirectoryA(sizeof current, current);
  EXPECT_EQ(std::string(current), dir.path());
  // A missing path and a path that is a file must give different error codes.
  EXPECT_FALSE(SetCurrentDirectoryA((dir / "missing").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  fiowin_test::WriteAll(dir / "file", "x");
  EXPECT_FALSE(SetCurrentDirectoryA((dir / "file").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(SetCurrentDirectoryA(""));
  EXPECT_FALSE(SetCurrentDirectoryA(nullptr));
  ASSERT_TRUE(SetCurrentDirectoryA(saved));
}

}  // namespace
