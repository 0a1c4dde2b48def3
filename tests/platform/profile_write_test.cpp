/*
 * Exercises WritePrivateProfileStringA on real files and checks the exact bytes it leaves behind.
 * The fixture points FIO_WINDIR at a fresh temporary directory, so each of its tests starts with
 * no file, writes by bare file name, and then reads the disk directly, often with a listing of the
 * directory to catch stray files. The tests outside the fixture set the environment themselves, to
 * check when the Windows directory is created and how a write fails without one.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32.h"
#include "scoped_environment.h"

namespace {

using fiowin_test::ReadAll;
using fiowin_test::ScopedEnv;
using fiowin_test::ScopedTempDir;
using fiowin_test::WriteAll;

// Set before a call that should fail, so that a matching GetLastError afterwards must come from
// that call.
constexpr DWORD kSentinelError = 0xDEADBEEF;

class ProfileWrite : public testing::Test {
 protected:
  std::string Path() const { return windir_ / "Tamso32.INI"; }

  // Every name in the Windows directory, so that no stray file goes unseen.
  std::vector<std::string> DirectoryNames() const {
    // directory_iterator promises no order, so the names are sorted before they are compared with
    // a literal list.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(windir_.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Must stay above env_, whose initializer reads its path; destruction runs in reverse, so the
  // variable is dealt with before the directory goes.
  ScopedTempDir windir_;
  ScopedEnv env_{"FIO_WINDIR", windir_.path().c_str()};
};

// One edit: the file's bytes before, the arguments as passed, and the bytes expected after. A null
// value deletes the key, a null key the whole section.
struct EditCase {
  const char* what;
  const char* before;  // nullptr: no file
  const char* section;
  const char* key;
  const char* value;
  const char* after;  // nullptr: no file
};

// Names match in any case, and the file's own spelling and spacing stay: "  interlace = 1 ; old"
// set to 0 becomes "  interlace = 0", losing only what followed the old value. Added lines end as
// the file's lines do, in \r\n or \n, and a last line without an ending gets one before a new
// section follows. Replacing touches the first copy of a key, while deleting takes every copy.
const EditCase kEdits[] = {
    {"first key of a new file", nullptr, "PNG", "Interlace", "0", "[PNG]\nInterlace=0\n"},
    {"replaced in place, all else kept",
     "; options\r\n[Other]\r\nInterlace=9\r\n\r\n[PNG]\r\n  interlace = 1 ; old\r\nSpeed=0\r\n",
     "png", "Interlace", "0",
     "; options\r\n[Other]\r\nInterlace=9\r\n\r\n[PNG]\r\n  interlace = 0\r\nSpeed=0\r\n"},
    {"only the first of a key is replaced", "[PNG]\nk=1\nK=2\n", "PNG", "k", "3",
     "[PNG]\nk=3\nK=2\n"},
    {"added after the section's last key", "[PNG]\nA=1\n# note\nB=2\n\n; next\n[X]\nC=3\n", "PNG",
     "Speed", "1", "[PNG]\nA=1\n# note\nB=2\nSpeed=1\n\n; next\n[X]\nC=3\n"},
    {"added to an empty section", "[PNG]\r\n[X]\r\n", "PNG", "Speed", "1",
     "[PNG]\r\nSpeed=1\r\n[X]\r\n"},
    {"section added at the end", "[X]\r\nC=3", "PNG", "Description", "A b",
     "[X]\r\nC=3\r\n[PNG]\r\nDescription=A b\r\n"},
    {"empty value", "[PNG]\nDescription=old\n", "PNG", "Description", "", "[PNG]\nDescription=\n"},
    {"key deleted, every copy in the section", "[PNG]\nA=1\nB=2\nb=3\n[X]\nB=4\n", "PNG", "B",
     nullptr, "[PNG]\nA=1\n[X]\nB=4\n"},
    {"section deleted, every copy", "; c\n[PNG]\nA=1\n; in png\n[X]\nB=2\n[png]\nC=3\n", "PNG",
     nullptr, nullptr, "; c\n[X]\nB=2\n"},
    {"deleting what is not there", "[X]\nB=2", "PNG", "A", nullptr, "[X]\nB=2"},
    {"deleting from no file", nullptr, "PNG", nullptr, nullptr, nullptr},
    {"byte order mark kept", "\xEF\xBB\xBF[PNG]\nA=1\n", "PNG", "A", "2",
     "\xEF\xBB\xBF[PNG]\nA=2\n"},
};

TEST_F(ProfileWrite, EditsTheFileAsAsked) {
  for (const EditCase& c : kEdits) {
    SCOPED_TRACE(c.what);
    // The cases share one directory, so the previous case's file has to go first; removing a
    // missing file is no error here.
    std::filesystem::remove(Path());
    if (c.before != nullptr) WriteAll(Path(), c.before);
    EXPECT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, "Tamso32.INI"));
    // Deleting from a missing file succeeds and must not create an empty one.
    EXPECT_EQ(std::filesystem::exists(Path()), c.after != nullptr);
    if (c.after != nullptr) {
      EXPECT_EQ(ReadAll(Path()), c.after);
      EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"Tamso32.INI"});
    }
  }
}

// The first write creates the file, and each later key goes after the section's last, so the final
// text lists the keys in the order written.
TEST_F(ProfileWrite, SettingsRoundTrip) {
  const char* keys[][2] = {{"Interlace", "1"}, {"Description", "My picture"}, {"Speed", "0"},
                           {"BkgndRed", "44"}, {"BkgndGreen", "0"},           {"BkgndBlue", "255"}};
  for (const auto& [key, value] : keys) {
    ASSERT_TRUE(WritePrivateProfileStringA("PNG", key, value, "Tamso32.INI"));
  }
  for (const auto& [key, value] : keys) {
    char buffer[256];
    // The default is empty, so a lost key would show as "" and not as its value.
    GetPrivateProfileStringA("PNG", key, "", buffer, sizeof buffer, "Tamso32.INI");
    EXPECT_STREQ(buffer, value);
  }
  EXPECT_EQ(ReadAll(Path()),
            "[PNG]\nInterlace=1\nDescription=My picture\nSpeed=0\nBkgndRed=44\nBkgndGreen=0\n"
            "BkgndBlue=255\n");
}

// The bare name differs from the existing file only in case. A write that missed the match would
// leave a second name in the listing.
TEST_F(ProfileWrite, UpdatesTheFileOfAnyCase) {
  WriteAll(windir_ / "TAMSO32.INI", "[PNG]\nSpeed=0\n");
  ASSERT_TRUE(WritePrivateProfileStringA("PNG", "Speed", "1", "Tamso32.INI"));
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"TAMSO32.INI"});
  EXPECT_EQ(ReadAll(windir_ / "TAMSO32.INI"), "[PNG]\nSpeed=1\n");
}

// The profile name is a link into another directory. The write has to change the link's target,
// neither putting a plain file in place of the link nor giving the target a new mode.
TEST_F(ProfileWrite, KeepsPermissionsAndSymbolicLinks) {
  ScopedTempDir elsewhere;
  WriteAll(elsewhere / "real.ini", "[PNG]\nSpeed=0\n");
  // A mode other than the common 0644 and 0600, so that a file made anew with either would show.
  ASSERT_EQ(chmod((elsewhere / "real.ini").c_str(), 0640), 0);
  ASSERT_EQ(symlink((elsewhere / "real.ini").c_str(), Path().c_str()), 0);
  ASSERT_TRUE(WritePrivateProfileStringA("PNG", "Speed", "1", "Tamso32.INI"));
  EXPECT_TRUE(std::filesystem::is_symlink(Path()));
  EXPECT_EQ(ReadAll(elsewhere / "real.ini"), "[PNG]\nSpeed=1\n");
  struct stat status;
  ASSERT_EQ(stat((elsewhere / "real.ini").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  // One entry means that no helper file was left beside the link's target.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ProfileWrite, RefusesWhatItCannotWriteAndLeavesTheFile) {
  const std::string original = "[PNG]\nDescription=kept\n";
  WriteAll(Path(), original);
  struct Refusal {
    const char* section;
    const char* key;
    const char* value;
  };
  // A missing section, and a line break in each of the three strings; written out, "two\nlines"
  // would put "lines" on a line of its own.
  const Refusal cases[] = {
      {nullptr, "Description", "x"},
      {"PNG", "Description", "two\nlines"},
      {"PNG", "Desc\rription", "x"},
      {"P\nG", "Description", "x"},
  };
  for (const Refusal& c : cases) {
    // Set again for each case, or the error of the case before could pass for this one's.
    SetLastError(kSentinelError);
    EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.value, "Tamso32.INI"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_EQ(ReadAll(Path()), original);
}

// A directory stands where the file should be. Reading it as a file fails even for root, which a
// mode without read permission would not ensure.
TEST_F(ProfileWrite, AnUnreadableFileIsNotReplaced) {
  std::filesystem::create_directory(windir_ / "dir.ini");
  EXPECT_FALSE(WritePrivateProfileStringA("PNG", "Speed", "1", "dir.ini"));
  EXPECT_TRUE(std::filesystem::is_directory(windir_ / "dir.ini"));
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"dir.ini"});
}

// Each thread adds its own key to the same file. An addition has to keep what is already there, so
// two overlapping writes that both started from the old text would drop one key.
TEST_F(ProfileWrite, ConcurrentWritersLoseNothing) {
  std::vector<std::thread> writers;
  for (int i = 0; i < 8; ++i) {
    // i is captured by value, since the loop goes on changing it while the threads run.
    writers.emplace_back([i] {
      std::string key = "Key" + std::to_string(i);
      EXPECT_TRUE(WritePrivateProfileStringA("PNG", key.c_str(), "v", "Tamso32.INI"));
    });
  }
  for (std::thread& writer : writers) writer.join();
  for (int i = 0; i < 8; ++i) {
    std::string key = "Key" + std::to_string(i);
    // Room for "v" and its null. The call returns the length without the null, so 1 means found
    // and 0 means the key was lost.
    char buffer[4];
    EXPECT_EQ(
        GetPrivateProfileStringA("PNG", key.c_str(), "", buffer, sizeof buffer, "Tamso32.INI"), 1u)
        << key;
  }
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"Tamso32.INI"});
}

// The default Windows directory is made on the first write, with its parents.
TEST(ProfileWriteDirectory, CreatesTheDefaultWindowsDirectoryWhenWriting) {
  ScopedTempDir root;
  // With FIO_WINDIR unset, the directory falls back to "fio" under XDG_CONFIG_HOME.
  ScopedEnv named("FIO_WINDIR", nullptr);
  ScopedEnv config("XDG_CONFIG_HOME", (root / "config").c_str());
  const std::string windir = root / "config/fio";
  char buffer[8];
  // No file exists yet, so the default "0" is copied and its length, 1, returned.
  EXPECT_EQ(GetPrivateProfileStringA("PNG", "Speed", "0", buffer, sizeof buffer, "Tamso32.INI"),
            1u);
  EXPECT_FALSE(std::filesystem::exists(root / "config")) << "reading creates nothing";
  ASSERT_TRUE(WritePrivateProfileStringA("PNG", "Speed", "1", "Tamso32.INI"));
  EXPECT_EQ(ReadAll(windir + "/Tamso32.INI"), "[PNG]\nSpeed=1\n");
}

// A directory that FIO_WINDIR names is used as it is: a missing one is not made.
TEST(ProfileWriteDirectory, FailsWhenTheNamedWindowsDirectoryIsMissing) {
  ScopedTempDir root;
  const std::string windir = root / "no/such/dir";
  ScopedEnv env("FIO_WINDIR", windir.c_str());
  SetLastError(kSentinelError);
  EXPECT_FALSE(WritePrivateProfileStringA("PNG", "Speed", "1", "Tamso32.INI"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // Looks at the topmost missing directory, which shows that no parent was made either.
  EXPECT_FALSE(std::filesystem::exists(root / "no"));
}

// A regular file stands where a parent directory is needed, so nothing can exist below it; the
// error is the same as for a missing directory.
TEST(ProfileWriteDirectory, FailsWhenTheWindowsDirectoryCannotBeMade) {
  ScopedTempDir root;
  WriteAll(root / "file", "");
  std::string windir = root / "file/fio";
  ScopedEnv env("FIO_WINDIR", windir.c_str());
  SetLastError(kSentinelError);
  EXPECT_FALSE(WritePrivateProfileStringA("PNG", "Speed", "1", "Tamso32.INI"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(ReadAll(root / "file"), "");
}

}  // namespace
