/*
 * Checks the calls that read INI files and the rules for finding the Windows directory they read
 * from. The ProfileRead fixture points FIO_WINDIR at a temporary directory and writes kSettings
 * there as Tamso32.INI; its tests read that file by name or write further ones. The
 * WindowsDirectory tests set the environment themselves and need no files.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win32.h"
#include "scoped_environment.h"

namespace {

using fiowin_test::ScopedEnv;
using fiowin_test::ScopedTempDir;
using fiowin_test::WriteAll;

// The oddities are deliberate: a key before any section, blanks round names and values, paired and
// unpaired quotes, a repeated key, a second PNG section, CRLF line ends and a last line without a
// newline. The tests below depend on each of them.
constexpr char kSettings[] =
    "orphan=before any section\n"
    "; Save options\n"
    "[PNG]\n"
    "Interlace=1\n"
    "  Description =  hello world  \n"
    "Quoted=\"  spaced  \"\n"
    "Half=\"open\n"
    "Empty=\n"
    "dup=first\n"
    "DUP=second\n"
    "no equals sign\n"
    "# Speed=9\n"
    "[ png ]\n"
    "Speed=7\n"
    "[Other]\r\n"
    "Speed=3\r\n"
    "Tail=last";

class ProfileRead : public testing::Test {
 protected:
  void SetUp() override { WriteAll(windir_ / "Tamso32.INI", kSettings); }

  std::string Get(const char* section, const char* key, const char* defaultValue) {
    char buffer[256];
    // Filled with a visible character, so that the terminator strlen finds is one the call wrote.
    std::memset(buffer, '#', sizeof buffer);
    DWORD length =
        GetPrivateProfileStringA(section, key, defaultValue, buffer, sizeof buffer, "Tamso32.INI");
    EXPECT_EQ(length, std::strlen(buffer));
    return buffer;
  }

  // Must stay declared before env_, whose initializer uses its path. Members are destroyed in
  // reverse, so env_ also goes first.
  ScopedTempDir windir_;
  ScopedEnv env_{"FIO_WINDIR", windir_.path().c_str()};
};

struct LookupCase {
  const char* section;
  const char* key;
  const char* defaultValue;
  const char* expected;
};

TEST_F(ProfileRead, LooksUpValues) {
  // Names match without regard to case or outer blanks. Quotes come off only as a pair, and an
  // empty value counts as found. A default loses its trailing blanks but keeps the leading ones.
  const LookupCase cases[] = {
      {"PNG", "Interlace", "d", "1"},
      {"png", "INTERLACE", "d", "1"},
      {" PNG ", " Interlace ", "d", "1"},
      {"PNG", "Description", "d", "hello world"},
      {"PNG", "Quoted", "d", "  spaced  "},
      {"PNG", "Half", "d", "\"open"},
      {"PNG", "Empty", "d", ""},
      {"PNG", "dup", "d", "first"},
      {"PNG", "no equals sign", "d", "d"},
      {"PNG", "# Speed", "d", "d"},
      {"PNG", "Speed", "d", "d"},  // only the first [PNG] counts
      {"Other", "Speed", "d", "3"},
      {"Other", "Tail", "d", "last"},
      {"", "orphan", "d", "d"},
      {"Missing", "Key", "default  ", "default"},
      {"Missing", "Key", "  lead", "  lead"},
      {"Missing", "Key", nullptr, ""},
      {"PNG", "Missing", "", ""},
  };
  for (const LookupCase& c : cases) {
    EXPECT_EQ(Get(c.section, c.key, c.defaultValue), c.expected)
        << "[" << c.section << "] " << c.key;
  }
}

TEST_F(ProfileRead, FileNameIsMatchedWithoutCase) {
  for (const char* name : {"Tamso32.INI", "TAMSO32.INI", "tamso32.ini"}) {
    EXPECT_EQ(GetPrivateProfileIntA("PNG", "Interlace", 5, name), 1u) << name;
  }
  // Two files now differ only in case, so each name must reach its own file. This needs a file
  // system that tells them apart.
  WriteAll(windir_ / "TAMSO32.INI", "[PNG]\nInterlace=2\n");
  EXPECT_EQ(GetPrivateProfileIntA("PNG", "Interlace", 5, "TAMSO32.INI"), 2u) << "exact name first";
  EXPECT_EQ(GetPrivateProfileIntA("PNG", "Interlace", 5, "Tamso32.INI"), 1u) << "exact name first";
}

TEST_F(ProfileRead, MissingOrUnreadableFileGivesTheDefault) {
  // A directory can be found by name but not read as a file, so it must act like an absent one.
  std::filesystem::create_directory(windir_ / "dir.ini");
  for (const char* file : {"Absent.INI", "dir.ini"}) {
    char buffer[16];
    EXPECT_EQ(GetPrivateProfileStringA("PNG", "Interlace", "dflt", buffer, sizeof buffer, file),
              4u);
    EXPECT_STREQ(buffer, "dflt");
    // The default goes in as an int and comes back unsigned: -3 becomes 4294967293.
    EXPECT_EQ(GetPrivateProfileIntA("PNG", "Interlace", -3, file), static_cast<UINT>(-3));
  }
}

TEST_F(ProfileRead, AFileNameWithADirectoryIsUsedAsItIs) {
  ScopedTempDir elsewhere;
  WriteAll(elsewhere / "own.ini", "[PNG]\nSpeed=4\n");
  EXPECT_EQ(GetPrivateProfileIntA("PNG", "Speed", 0, (elsewhere / "own.ini").c_str()), 4u);
  // The bare name is looked up in FIO_WINDIR, which has no own.ini, so the default comes back.
  EXPECT_EQ(GetPrivateProfileIntA("PNG", "Speed", 0, "own.ini"), 0u);
}

struct BufferCase {
  DWORD size;
  DWORD result;
  const char* contents;
};

TEST_F(ProfileRead, ValueBufferSizes) {
  // The value has 11 characters, so size 12 just fits. Size 11 keeps 10 and the terminator, and
  // the result is the number copied, not the size needed.
  const BufferCase cases[] = {
      {13, 11, "hello world"},
      {12, 11, "hello world"},
      {11, 10, "hello worl"},
      {2, 1, "h"},
      {1, 0, ""},
  };
  // The value from the file, and the same text as a default.
  const char* sources[][2] = {{"Description", "unused"}, {"Missing", "hello world"}};
  for (const auto& [key, defaultValue] : sources) {
    for (const BufferCase& c : cases) {
      char buffer[32];
      std::memset(buffer, '#', sizeof buffer);
      EXPECT_EQ(GetPrivateProfileStringA("PNG", key, defaultValue, buffer, c.size, "Tamso32.INI"),
                c.result)
          << key << " " << c.size;
      EXPECT_STREQ(buffer, c.contents);
      // For size 2, the "h" and its terminator fill bytes 0 and 1, so byte 2 must be unchanged.
      EXPECT_EQ(buffer[c.size], '#') << "nothing written beyond the buffer";
    }
  }
  char untouched = '#';
  EXPECT_EQ(GetPrivateProfileStringA("PNG", "Interlace", "", &untouched, 0, "Tamso32.INI"), 0u);
  EXPECT_EQ(untouched, '#');
}

TEST_F(ProfileRead, ListsKeysAndSections) {
  // A repeated key is listed once, under its first spelling. Comments, lines without an equals
  // sign and the keys of the second PNG section are left out.
  static constexpr char kKeys[] = "Interlace\0Description\0Quoted\0Half\0Empty\0dup\0";
  static constexpr char kSections[] = "PNG\0Other\0";
  // sizeof counts the literal's own terminator too, so the string ends in two zeros: one for the
  // last name and one for the list.
  const std::string keys(kKeys, sizeof kKeys);  // with the final terminator
  const std::string sections(kSections, sizeof kSections);
  struct ListCase {
    const char* section;
    const std::string& list;
  };
  for (const ListCase& c : {ListCase{"PNG", keys}, ListCase{nullptr, sections}}) {
    SCOPED_TRACE(c.section == nullptr ? "sections" : "keys");
    const DWORD fitting = static_cast<DWORD>(c.list.size());
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    // The result leaves out the list's final terminator: the sections take 11 bytes and give 10.
    EXPECT_EQ(GetPrivateProfileStringA(c.section, nullptr, "d", buffer, fitting, "Tamso32.INI"),
              fitting - 1);
    EXPECT_EQ(std::string(buffer, fitting), c.list);
    EXPECT_EQ(buffer[fitting], '#');

    // Too small by one: the last name is cut and two terminators end the buffer.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(GetPrivateProfileStringA(c.section, nullptr, "d", buffer, fitting - 1, "Tamso32.INI"),
              fitting - 3);
    // For the sections, size 10 keeps 8 characters, "PNG" with its terminator and "Othe", and then
    // come the two zeros.
    std::string cut = c.list.substr(0, fitting - 3) + std::string(2, '\0');
    EXPECT_EQ(std::string(buffer, fitting - 1), cut);
    EXPECT_EQ(buffer[fitting - 1], '#');
  }
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  // A missing section gives an empty list; the default is not used when listing.
  EXPECT_EQ(GetPrivateProfileStringA("Missing", nullptr, "d", buffer, sizeof buffer, "Tamso32.INI"),
            0u);
  EXPECT_EQ(std::string(buffer, 2), std::string(2, '\0'));
}

struct IntegerCase {
  const char* text;
  UINT expected;
};

TEST_F(ProfileRead, IntegersTakeTheLeadingDecimalNumber) {
  // Reading stops at the first character that is not a digit, so "0x10" gives 0, and a sign must
  // touch its digits. Quotes come off before the blanks are skipped. 4294967297 is 2^32 + 1 and
  // wraps to 1.
  const IntegerCase cases[] = {
      {"12abc", 12},     {"abc", 0},   {"-1", static_cast<UINT>(-1)},
      {"0x10", 0},       {"+7", 7},    {"\" 42\"", 42},
      {"4294967297", 1}, {"300", 300}, {"- 5", 0},
      {"", 77},  // an empty value counts as missing
  };
  for (const IntegerCase& c : cases) {
    // The same file is rewritten for each case, so a call must see the new contents and not an
    // earlier reading.
    WriteAll(windir_ / "numbers.ini", std::string("[N]\nk=") + c.text + "\n");
    EXPECT_EQ(GetPrivateProfileIntA("N", "k", 77, "numbers.ini"), c.expected) << c.text;
  }
  EXPECT_EQ(GetPrivateProfileIntA("N", "missing", -2, "numbers.ini"), static_cast<UINT>(-2));
  // A null name gives the default here; it does not ask for a list as it does in the string call.
  EXPECT_EQ(GetPrivateProfileIntA("N", nullptr, 9, "numbers.ini"), 9u);
  EXPECT_EQ(GetPrivateProfileIntA(nullptr, "k", 9, "numbers.ini"), 9u);
}

TEST_F(ProfileRead, SystemProfileIsWinIniInTheWindowsDirectory) {
  WriteAll(windir_ / "win.ini", "[Desktop]\nWallpaper=none\n");
  char buffer[16];
  EXPECT_EQ(GetProfileStringA("Desktop", "Wallpaper", "", buffer, sizeof buffer), 4u);
  EXPECT_STREQ(buffer, "none");
  // A null file name stands for the same win.ini that GetProfileStringA reads.
  EXPECT_EQ(GetPrivateProfileStringA("Desktop", "Wallpaper", "", buffer, sizeof buffer, nullptr),
            4u);
  EXPECT_EQ(GetProfileIntA("Desktop", "Missing", 12), 12u);
}

TEST(WindowsDirectory, ComesFromTheEnvironment) {
  struct DirectoryCase {
    const char* windir;
    const char* config;
    const char* home;
    const char* expected;
  };
  // A non-empty FIO_WINDIR wins and is used without adding "fio". XDG_CONFIG_HOME comes next, but
  // only if it is absolute, then .config under HOME. A trailing slash is dropped in each case.
  const DirectoryCase cases[] = {
      {"/srv/win/", "/cfg", "/home/u", "/srv/win"},
      {nullptr, "/cfg", "/home/u", "/cfg/fio"},
      {"", "/cfg/", "/home/u", "/cfg/fio"},
      {nullptr, "relative", "/home/u", "/home/u/.config/fio"},
      {nullptr, nullptr, "/home/u/", "/home/u/.config/fio"},
  };
  for (const DirectoryCase& c : cases) {
    ScopedEnv windir("FIO_WINDIR", c.windir);
    ScopedEnv config("XDG_CONFIG_HOME", c.config);
    ScopedEnv home("HOME", c.home);
    char buffer[MAX_PATH];
    EXPECT_EQ(GetWindowsDirectoryA(buffer, sizeof buffer), std::strlen(c.expected));
    EXPECT_STREQ(buffer, c.expected);
  }
}

TEST(WindowsDirectory, BufferSizes) {
  ScopedEnv windir("FIO_WINDIR", "/srv/win");
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  // The path has 8 characters, so 8 bytes are too few: nothing is written and the result, 9,
  // counts the terminator. With 9 bytes it fits, and the result is 8, without the terminator.
  EXPECT_EQ(GetWindowsDirectoryA(buffer, 8), 8u + 1);
  EXPECT_EQ(buffer[0], '#');
  EXPECT_EQ(GetWindowsDirectoryA(buffer, 9), 8u);
  EXPECT_STREQ(buffer, "/srv/win");
  EXPECT_EQ(GetWindowsDirectoryA(nullptr, 0), 9u);
}

}  // namespace
