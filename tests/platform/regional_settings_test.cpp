#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

// Compiles the named locales into a directory of their own, which glibc then
// searches first (LOCPATH), so the test needs no locales installed.
class CompiledLocales : public RegionalSettings {
 protected:
  void SetUp() override {
    for (const char* name : {"de_DE", "en_US"}) {
      std::string command = "localedef -i " + std::string(name) + " -f UTF-8 " +
                            (locales_ / (std::string(name) + ".UTF-8")) + " >/dev/null 2>&1";
      if (std::system(command.c_str()) != 0) GTEST_SKIP() << "localedef cannot build " << name;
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
