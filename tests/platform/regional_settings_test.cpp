#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "scoped_environment.h"

// glibc's newlocale keeps a copy of $LOCPATH that it never frees; the compiled
// locales below need LOCPATH, so LeakSanitizer is told about that leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:argz_add_sep\n"; }

namespace {

using fiowin_test::ScopedEnv;
using fiowin_test::ScopedTempDir;
using fiowin_test::WriteAll;

std::string Intl(const char* key, const char* defaultValue) {
  char buffer[16];
  GetProfileStringA("intl", key, defaultValue, buffer, sizeof buffer);
  return buffer;
}

class RegionalSettings : public testing::Test {
 protected:
  ScopedTempDir windir_;
  ScopedEnv env_{"FIO_WINDIR", windir_.path().c_str()};
  ScopedEnv lcAll_{"LC_ALL", nullptr};
  ScopedEnv lcMeasurement_{"LC_MEASUREMENT", nullptr};
  ScopedEnv lcNumeric_{"LC_NUMERIC", nullptr};
  ScopedEnv lang_{"LANG", nullptr};
};

TEST_F(RegionalSettings, WinIniWinsOverTheLocale) {
  WriteAll(windir_ / "WIN.INI", "[intl]\nsThousand='\niMeasure=1\n");
  ScopedEnv locale("LC_ALL", "C");
  EXPECT_EQ(Intl("sThousand", ","), "'");
  EXPECT_EQ(Intl("iMeasure", "0"), "1");
  EXPECT_EQ(GetProfileIntA("intl", "iMeasure", 7), 1u);
}

TEST_F(RegionalSettings, CLocaleLeavesTheDefaults) {
  for (const char* name : {"C", "POSIX", "C.UTF-8"}) {
    ScopedEnv locale("LC_ALL", name);
    EXPECT_EQ(Intl("sThousand", "#"), "#") << name;
    EXPECT_EQ(Intl("iMeasure", "d"), "d") << name;
    EXPECT_EQ(GetProfileIntA("intl", "iMeasure", 7), 7u) << name;
  }
  EXPECT_EQ(Intl("sThousand", "#"), "#") << "no locale set at all";
}

TEST_F(RegionalSettings, UnknownLocaleLeavesTheDefaults) {
  ScopedEnv locale("LC_ALL", "xx_NOWHERE.UTF-8");
  EXPECT_EQ(Intl("iMeasure", "d"), "d");
}

// Compiles the fixture's locales into a directory of their own, which glibc
// then searches first (LOCPATH), so the test needs no locales installed.
class CompiledLocales : public RegionalSettings {
 protected:
  // Names as LANGUAGE_TERRITORY.CHARSET.
  virtual std::vector<std::string> Locales() const { return {"de_DE.UTF-8", "en_US.UTF-8"}; }

  void SetUp() override {
    for (const std::string& name : Locales()) {
      const size_t dot = name.find('.');
      std::string command = "localedef -i " + name.substr(0, dot) + " -f " + name.substr(dot + 1) +
                            " " + (locales_ / name) + " >/dev/null 2>&1";
      // localedef warns, with status 1, about some of the locales it builds.
      if (std::system(command.c_str()) == -1 || !std::filesystem::exists(locales_ / name)) {
        GTEST_SKIP() << "localedef cannot build " << name;
      }
    }
  }

  ScopedTempDir locales_;
  ScopedEnv locpath_{"LOCPATH", locales_.path().c_str()};
};

struct LocaleCase {
  const char* variable;
  const char* locale;
  const char* measure;
  const char* thousand;
};

TEST_F(CompiledLocales, RealLocaleAnswers) {
  const LocaleCase cases[] = {
      {"LC_ALL", "de_DE.UTF-8", "0", "."},
      {"LC_ALL", "en_US.UTF-8", "1", ","},
      {"LANG", "en_US.UTF-8", "1", ","},
  };
  for (const LocaleCase& c : cases) {
    ScopedEnv locale(c.variable, c.locale);
    EXPECT_EQ(Intl("iMeasure", "d"), c.measure) << c.locale;
    EXPECT_EQ(Intl("sThousand", "d"), c.thousand) << c.locale;
  }
}

class SeparatorLocales : public CompiledLocales {
 protected:
  std::vector<std::string> Locales() const override {
    return {"fr_FR.UTF-8", "de_CH.UTF-8", "ps_AF.UTF-8", "fr_FR.ISO-8859-1", "ru_RU.KOI8-R"};
  }
};

// The separator comes in the module's code page 1252, whatever the locale's
// character set: the narrow no-break space of fr_FR (as of ru_RU, sv_SE and
// pl_PL) as the no-break space A0, the apostrophe of de_CH as 92, a character
// without a code as a plain space.
TEST_F(SeparatorLocales, TheSeparatorIsInCodePage1252) {
  const struct {
    const char* locale;
    const char* thousand;
  } cases[] = {
      {"fr_FR.UTF-8", "\xA0"},       // U+202F
      {"de_CH.UTF-8", "\x92"},       // U+2019
      {"ps_AF.UTF-8", " "},          // U+066C, which code page 1252 lacks
      {"fr_FR.ISO-8859-1", "\xA0"},  // its no-break space, A0 in that set
      {"ru_RU.KOI8-R", "\xA0"},      // its no-break space, 9A in that set
  };
  for (const auto& c : cases) {
    ScopedEnv locale("LC_ALL", c.locale);
    EXPECT_EQ(Intl("sThousand", "d"), c.thousand) << c.locale;
  }
}

TEST_F(CompiledLocales, EachKeyFollowsItsOwnCategory) {
  ScopedEnv lang("LANG", "en_US.UTF-8");
  ScopedEnv measurement("LC_MEASUREMENT", "de_DE.UTF-8");
  ScopedEnv numeric("LC_NUMERIC", "C");
  EXPECT_EQ(Intl("iMeasure", "d"), "0");
  EXPECT_EQ(Intl("sThousand", "d"), "d");
}

TEST_F(CompiledLocales, OnlyIntlKeysComeFromTheLocale) {
  ScopedEnv locale("LC_ALL", "de_DE.UTF-8");
  char buffer[16];
  GetProfileStringA("intl", "sDecimal", "d", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "d");
  GetProfileStringA("other", "iMeasure", "d", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "d");
  GetPrivateProfileStringA("intl", "iMeasure", "d", buffer, sizeof buffer, "WIN.INI");
  EXPECT_STREQ(buffer, "d") << "the private profile functions read the file alone";
}

}  // namespace
