// FormatThousands and FormatByteSize with the separator from WIN.INI's [intl]
// section and from the locale.
#include "ui/number_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/scoped_environment.h"
#include "ui_resources.h"

// glibc's newlocale keeps a copy of $LOCPATH that it never frees; the compiled
// locale below needs LOCPATH, so LeakSanitizer is told about that leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:argz_add_sep\n"; }

namespace {

using fiowin_test::ScopedEnv;
using fiowin_test::ScopedTempDir;
using fiowin_test::WriteAll;

// Each test gets an empty directory behind FIO_WINDIR and the C locale, which has no thousands
// separator. The comma that shows without any setup is therefore the formatter's own default.
class NumberTextTest : public testing::Test {
 protected:
  // The tests change the setting between two calls in one process, so the formatter has to read
  // WIN.INI anew each time and may not cache the separator.
  void SetSeparator(const std::string& line) {
    WriteAll(windir_ / "WIN.INI", "[intl]\n" + line + "\n");
  }
  std::string Thousands(uint64_t count) {
    char text[kNumberTextSize];
    FormatThousands(count, text, sizeof text);
    return text;
  }
  std::string ByteSize(uint64_t count) {
    char text[kNumberTextSize];
    FormatByteSize(count, text, sizeof text);
    return text;
  }

  // windir_ must stay declared before env_, whose initializer takes the directory's path. Members
  // are destroyed in reverse, so env_ goes first.
  ScopedTempDir windir_;
  ScopedEnv env_{"FIO_WINDIR", windir_.path().c_str()};
  ScopedEnv lcAll_{"LC_ALL", "C"};
  CModuleResources resources_;
};

TEST_F(NumberTextTest, GroupsWithTheDefaultSeparator) {
  const struct {
    uint64_t count;
    const char* text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {1005, "1,005"},
      {10050, "10,050"},
      {100000, "100,000"},
      {1000001, "1,000,001"},
      {1234567, "1,234,567"},
      {2147483647, "2,147,483,647"},
      {UINT64_MAX, "18,446,744,073,709,551,615"},
  };
  for (const auto& c : cases) EXPECT_EQ(Thousands(c.count), c.text) << c.count;
}

// An empty value is not the same as a missing entry: "sThousand=" groups with no separator at all,
// while a missing entry falls back to the locale or the comma.
TEST_F(NumberTextTest, TakesTheFirstCharacterOfTheSeparatorSetting) {
  const struct {
    const char* line;
    const char* text;
  } cases[] = {
      {"sThousand=.", "1.234.567"},
      {"sThousand=' ", "1'234'567"},
      {"sThousand=ab", "1a234a567"},
      {"sThousand=", "1234567"},
  };
  for (const auto& c : cases) {
    SetSeparator(c.line);
    EXPECT_EQ(Thousands(1234567), c.text) << c.line;
  }
}

// The locale's separator arrives in the dialog's code page 1252: fr_FR's
// narrow no-break space (U+202F) as the no-break space A0.
TEST_F(NumberTextTest, TakesTheSeparatorFromTheLocaleWithoutAWinIniEntry) {
  const struct {
    const char* locale;
    const char* text;
  } cases[] = {
      {"de_DE", "1.234.567"},
      {"fr_FR",
       "1\xA0"
       "234\xA0"
       "567"},
  };
  ScopedTempDir locales;
  ScopedEnv locpath("LOCPATH", locales.path().c_str());
  for (const auto& c : cases) {
    const std::string name = std::string(c.locale) + ".UTF-8";
    const std::string command = "localedef -i " + std::string(c.locale) + " -f UTF-8 " +
                                (locales / name) + " >/dev/null 2>&1";
    // The skip leaves the whole test, so the check of WIN.INI against the locale below is not run
    // either.
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef cannot build " << name;
    ScopedEnv numeric("LC_ALL", name.c_str());
    EXPECT_EQ(Thousands(1234567), c.text) << name;
  }
  // This uses the German locale that the loop built. Its separator is a dot, so a comma can only
  // come from the entry.
  ScopedEnv numeric("LC_ALL", "de_DE.UTF-8");
  SetSeparator("sThousand=,");
  EXPECT_EQ(Thousands(1234567), "1,234,567") << "WIN.INI wins over the locale";
}

// Exactly 99 * 1024 = 101,376 is still shown in bytes. Above that, half a kilobyte rounds up: 511
// extra bytes give 99 KB, 512 give 100 KB. The largest 32-bit count needs wider arithmetic, since
// adding 512 to it in 32 bits would wrap.
TEST_F(NumberTextTest, ShowsBytesUpTo99KilobytesAndRoundedKilobytesAbove) {
  const struct {
    uint64_t count;
    const char* text;
  } cases[] = {
      {0, "0 Bytes"},
      {1005, "1,005 Bytes"},
      {1300, "1,300 Bytes"},
      {99 * 1024, "101,376 Bytes"},
      {99 * 1024 + 1, "99 KB"},
      {99 * 1024 + 511, "99 KB"},
      {99 * 1024 + 512, "100 KB"},
      {1024 * 1024, "1,024 KB"},
      {1000000, "977 KB"},
      {640 * 3 * 480, "900 KB"},
      {4294967295u, "4,194,304 KB"},
  };
  for (const auto& c : cases) EXPECT_EQ(ByteSize(c.count), c.text) << c.count;
}

// The size includes the terminating null, so 9 leaves room for eight characters, "1,234,56".
TEST_F(NumberTextTest, CutsTheTextToTheBuffer) {
  const struct {
    size_t size;
    const char* text;
  } cases[] = {{1, ""}, {2, "1"}, {6, "1,234"}, {9, "1,234,56"}, {10, "1,234,567"}};
  for (const auto& c : cases) {
    // The array must be longer than the largest size tried, 10, because the byte just past the
    // given size is read back below.
    char text[16];
    std::memset(text, '#', sizeof text);
    FormatThousands(1234567, text, c.size);
    EXPECT_STREQ(text, c.text) << c.size;
    EXPECT_EQ(text[c.size], '#') << "nothing written past the buffer, size " << c.size;
  }
}

}  // namespace
