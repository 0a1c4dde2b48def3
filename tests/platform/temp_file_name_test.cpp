/*
 * Tests how temporary files get their directory, name and contents: the path and name calls of the
 * Windows API, and the module's own calls that return an open file whose name is already gone. TMP
 * and TMPDIR steer the choice of directory. FioSetNextTempFileNumber sets the number tried first,
 * so a test can place obstacles at known names and predict which number comes out; tests that
 * expect a chosen number set it beforehand. Failure tests also check the error code, and for the
 * module's own calls that the name buffer is emptied.
 */
#include "platform/temp_file_name.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../support/unnamed_file.h"
#include "../support/unprivileged_process.h"
#include "platform/temp_file.h"
#include "platform/win32.h"
#include "scoped_environment.h"

namespace {

using fiowin_test::ReadAll;
using fiowin_test::ScopedEnv;
using fiowin_test::ScopedTempDir;
using fiowin_test::WriteAll;

// Put in place before a call that should fail, so that the error read afterwards must have been
// set by that call.
constexpr DWORD kSentinelError = 0xDEADBEEF;

// A candidate counts only if it names an existing directory: unset, empty, missing and
// regular-file values are all passed over. The result ends in one slash whether or not the
// variable's value had one.
TEST(GetTempPath, TakesTmpThenTmpdirThenTheSystemDirectoryWhicheverExistsFirst) {
  ScopedTempDir first;
  ScopedTempDir second;
  const std::string missing = first / "missing";
  const std::string file = first / "file";
  WriteAll(file, "not a directory");
  const std::string firstSlash = first.path() + "/";
  const std::string secondSlash = second.path() + "/";
  struct Case {
    const char* tmp;
    const char* tmpdir;
    // Refers to one of the strings declared above the table, which outlive it.
    const std::string& expected;
  };
  const std::string systemDirectory = "/tmp/";
  const Case cases[] = {
      {first.path().c_str(), second.path().c_str(), firstSlash},
      {firstSlash.c_str(), nullptr, firstSlash},
      {nullptr, second.path().c_str(), secondSlash},
      {"", second.path().c_str(), secondSlash},
      {missing.c_str(), second.path().c_str(), secondSlash},
      {file.c_str(), second.path().c_str(), secondSlash},
      {missing.c_str(), missing.c_str(), systemDirectory},
      {missing.c_str(), file.c_str(), systemDirectory},
      {nullptr, nullptr, systemDirectory},
      {"", "", systemDirectory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "TMP " << (c.tmp ? c.tmp : "unset") << ", TMPDIR "
                                    << (c.tmpdir ? c.tmpdir : "unset"));
    ScopedEnv tmp("TMP", c.tmp);
    ScopedEnv tmpdir("TMPDIR", c.tmpdir);
    char buffer[MAX_PATH];
    // The length excludes the null: "/tmp/" gives 5.
    EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), c.expected.size());
    EXPECT_STREQ(buffer, c.expected.c_str());
  }
}

// The return value has two meanings. If the path fits, it is the length without the null; if not,
// it is the size needed with the null, and the buffer stays as it was. For "/tmp/" a size of 6
// returns 5, while a size of 5 returns 6.
TEST(GetTempPath, BufferSizes) {
  ScopedTempDir dir;
  ScopedEnv tmp("TMP", dir.path().c_str());
  const std::string path = dir.path() + "/";
  const DWORD length = static_cast<DWORD>(path.size());
  struct SizeCase {
    DWORD size;
    DWORD result;
    bool filled;  // false: untouched
  };
  const SizeCase cases[] = {
      {length + 2, length, true},
      {length + 1, length, true},
      {length, length + 1, false},
      {1, length + 1, false},
  };
  for (const SizeCase& c : cases) {
    char buffer[MAX_PATH];
    // A known fill makes an untouched buffer recognizable.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(GetTempPathA(c.size, buffer), c.result) << c.size;
    if (c.filled) {
      EXPECT_STREQ(buffer, path.c_str());
    } else {
      EXPECT_EQ(buffer[0], '#');
    }
  }
  // Size 0 with no buffer is the way to ask for the size needed.
  EXPECT_EQ(GetTempPathA(0, nullptr), length + 1);
}

// The number the name ends with, when the rest is head.
bool EndsInNumber(const std::string& name, const std::string& head, UINT number) {
  // Compares the whole remainder as text, so for number 7 "PNG$7" passes while "PNG$07" and
  // "PNG$7.tmp" do not.
  return name.compare(0, head.size(), head) == 0 &&
         name.substr(head.size()) == std::to_string(number);
}

// Number 0 asks the call to pick a number and create the file; the number picked is returned, and
// 0 would mean failure.
TEST(GetTempFileName, CreatesAnEmptyPrivateFileNamedPrefixAndNumber) {
  ScopedTempDir dir;
  std::set<std::string> names;
  // With or without a trailing slash, the directory must be joined to the name by a single one.
  for (std::string directory : {dir.path(), dir.path() + "/"}) {
    char name[MAX_PATH];
    UINT number = GetTempFileNameA(directory.c_str(), "PNG$", 0, name);
    ASSERT_NE(number, 0u);
    EXPECT_TRUE(EndsInNumber(name, dir / "PNG$", number)) << name;
    struct stat status;
    // lstat does not follow links, so a symbolic link could not pass for the regular file.
    ASSERT_EQ(lstat(name, &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(status.st_size, 0);
    names.insert(name);
  }
  // The first file still exists during the second call, so the names have to differ.
  EXPECT_EQ(names.size(), 2u);
}

// Numbers 500 to 502 are taken by a file, a link to nothing and a link to that file. Each counts
// as occupied, so the first free number is 503.
TEST(GetTempFileName, NeverReplacesOrFollowsWhatIsInTheWay) {
  ScopedTempDir dir;
  WriteAll(dir / "PNG$500", "someone's file");
  // Creating through this link would make "victim", which is checked for below.
  ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "PNG$501").c_str()), 0);
  // Opening through this link would reach the other file's contents.
  ASSERT_EQ(symlink((dir / "PNG$500").c_str(), (dir / "PNG$502").c_str()), 0);
  FioSetNextTempFileNumber(500);
  char name[MAX_PATH];
  EXPECT_EQ(GetTempFileNameA(dir.path().c_str(), "PNG$", 0, name), 503u);
  EXPECT_EQ(std::string(name), dir / "PNG$503");
  EXPECT_EQ(ReadAll(dir / "PNG$500"), "someone's file");
  EXPECT_FALSE(std::filesystem::exists(dir / "victim"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "PNG$501"));
}

// The highest number is taken and the next would wrap to 0, which is the failure result, so the
// search has to go on to 1.
TEST(GetTempFileName, NumberWrapsPastZero) {
  ScopedTempDir dir;
  WriteAll(dir / ("PNG$" + std::to_string(UINT32_MAX)), "");
  FioSetNextTempFileNumber(UINT32_MAX);
  char name[MAX_PATH];
  EXPECT_EQ(GetTempFileNameA(dir.path().c_str(), "PNG$", 0, name), 1u);
}

// A nonzero number is used as given and returned: the name is only put together, and no file is
// made or looked for.
TEST(GetTempFileName, WithANumberOnlyFormsTheName) {
  ScopedTempDir dir;
  char name[MAX_PATH];
  EXPECT_EQ(GetTempFileNameA(dir.path().c_str(), "PNG$", 1234, name), 1234u);
  EXPECT_EQ(std::string(name), dir / "PNG$1234");
  EXPECT_FALSE(std::filesystem::exists(name));
  // A null prefix counts as empty, leaving the number alone as the name.
  EXPECT_EQ(GetTempFileNameA(dir.path().c_str(), nullptr, 7, name), 7u);
  EXPECT_EQ(std::string(name), dir / "7");
}

TEST(GetTempFileName, FailsWhereNoFileCanBeMade) {
  ScopedTempDir dir;
  WriteAll(dir / "file", "");
  struct Failure {
    std::string directory;
    DWORD error;
  };
  // The last directory cannot fit in a MAX_PATH buffer with its prefix and number, so the length
  // is reported and not the missing path.
  const Failure cases[] = {
      {dir / "missing", ERROR_PATH_NOT_FOUND},
      {dir / "file", ERROR_PATH_NOT_FOUND},
      {dir.path() + "/" + std::string(MAX_PATH, 'd'), ERROR_FILENAME_EXCED_RANGE},
  };
  for (const Failure& c : cases) {
    char name[MAX_PATH] = "untouched";
    SetLastError(kSentinelError);
    EXPECT_EQ(GetTempFileNameA(c.directory.c_str(), "PNG$", 0, name), 0u) << c.directory;
    EXPECT_EQ(GetLastError(), c.error) << c.directory;
  }
  char name[MAX_PATH];
  EXPECT_EQ(GetTempFileNameA(nullptr, "PNG$", 0, name), 0u);
  EXPECT_EQ(GetTempFileNameA(dir.path().c_str(), "PNG$", 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(GetTempFileName, FailsInADirectoryWithoutWritePermission) {
  ScopedTempDir dir;
  // The user who tries may enter the directory and make nothing in it.
  ASSERT_EQ(chown(dir.path().c_str(), fio_test::UnprivilegedUser(), static_cast<gid_t>(-1)), 0);
  // Read and enter but no write for the owner, who is now the unprivileged user, so these are the
  // bits that apply.
  ASSERT_EQ(chmod(dir.path().c_str(), 0500), 0);
  // What the unprivileged run saw, handed back so that the expectations are checked out here.
  struct Outcome {
    bool entered;
    UINT number;
    DWORD error;
  };
  const std::optional<Outcome> outcome = fio_test::RunUnprivileged<Outcome>([&] {
    char name[MAX_PATH];
    // Shows that the user can reach the directory; otherwise a closed parent directory could cause
    // the same refusal.
    Outcome o{access(dir.path().c_str(), X_OK) == 0, 0, 0};
    SetLastError(kSentinelError);
    o.number = GetTempFileNameA(dir.path().c_str(), "PNG$", 0, name);
    // Read right after the call, before anything else can change it.
    o.error = GetLastError();
    return o;
  });
  ASSERT_TRUE(outcome.has_value()) << "the check did not run as an unprivileged user";
  EXPECT_TRUE(outcome->entered) << dir.path();
  EXPECT_EQ(outcome->number, 0u);
  EXPECT_EQ(outcome->error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// The module's own temporary file: "PNG$" and a number in the directory that
// GetTempPathA names, made for its owner alone, past whatever has a name in
// the way, and without a name from the moment it exists.
TEST(FioCreateTempFile, MakesAPrivateFileWhoseNameIsGoneAtOnce) {
  ScopedTempDir dir;
  ScopedEnv tmp("TMP", dir.path().c_str());
  // Three kinds of obstacle, a file, a dangling link and a directory, take 900 to 902, so the file
  // is made as 903.
  WriteAll(dir / "PNG$900", "someone's file");
  ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "PNG$901").c_str()), 0);
  ASSERT_EQ(mkdir((dir / "PNG$902").c_str(), 0700), 0);
  FioSetNextTempFileNumber(900);
  char name[MAX_PATH] = "sentinel";
  HANDLE file = FioCreateTempFile("PNG$", name, sizeof name);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::string(name), dir / "PNG$903");
  // symlink_status looks at the name itself, so even a dangling link left there would count as
  // existing.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(name)));
  // The file has no name left to open, so the helper finds it among the process's own open files,
  // and its mode is read through the path returned.
  const std::vector<std::filesystem::path> open = OwnUnnamedFiles(dir.path(), "PNG$903");
  ASSERT_EQ(open.size(), 1u);
  struct stat status;
  ASSERT_EQ(stat(open[0].c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  DWORD done = 0;
  EXPECT_TRUE(WriteFile(file, "rows", 4, &done, nullptr));
  // Writing left the position after the four bytes; without going back, the read would find the
  // end of the file.
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_BEGIN), 0u);
  char back[4] = {};
  EXPECT_TRUE(ReadFile(file, back, 4, &done, nullptr));
  EXPECT_EQ(std::string(back, 4), "rows");
  EXPECT_TRUE(CloseHandle(file));
  // Without a name, the file lives only as long as it is open, so closing the handle removes it.
  EXPECT_TRUE(OwnUnnamedFiles(dir.path(), "PNG$").empty());
  EXPECT_EQ(ReadAll(dir / "PNG$900"), "someone's file");
  EXPECT_FALSE(std::filesystem::exists(dir / "victim"));

  char directory[MAX_PATH];
  // The length counts the trailing slash but not the null.
  EXPECT_EQ(FioGetTempDirectory(directory, sizeof directory), dir.path().size() + 1);
  EXPECT_EQ(std::string(directory), dir.path() + "/");
}

// The same file as an HFILE, for the HFILE calls: past a name in the way,
// for its owner alone, without a name, and gone when closed.
TEST(FioCreateTempHfile, MakesThePrivateFileWithoutANameAsAnHfile) {
  ScopedTempDir dir;
  ScopedEnv tmp("TMP", dir.path().c_str());
  WriteAll(dir / "in-900", "someone's file");
  FioSetNextTempFileNumber(900);
  char name[MAX_PATH] = "sentinel";
  const HFILE file = FioCreateTempHfile("in-", name, sizeof name);
  ASSERT_NE(file, HFILE_ERROR);
  EXPECT_EQ(std::string(name), dir / "in-901");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(name)));
  const std::vector<std::filesystem::path> open = OwnUnnamedFiles(dir.path(), "in-901");
  ASSERT_EQ(open.size(), 1u);
  struct stat status;
  ASSERT_EQ(stat(open[0].c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(_lwrite(file, "rows", 4), 4u);
  // Back to the start, as the write left the position at 4.
  EXPECT_EQ(_llseek(file, 0, FILE_BEGIN), 0);
  char back[4] = {};
  EXPECT_EQ(_lread(file, back, 4), 4u);
  EXPECT_EQ(std::string(back, 4), "rows");
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_TRUE(OwnUnnamedFiles(dir.path(), "in-").empty());
  EXPECT_EQ(ReadAll(dir / "in-900"), "someone's file");

  // Replaces the TMP set above for the rest of the test. name still holds the path of the
  // successful call, so finding it empty afterwards shows that the failure cleared it.
  ScopedEnv unwritable("TMP", "/sys");
  SetLastError(kSentinelError);
  EXPECT_EQ(FioCreateTempHfile("in-", name, sizeof name), HFILE_ERROR);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_STREQ(name, "");
}

TEST(FioCreateTempFile, FailsWithTheReasonAndNoName) {
  ScopedTempDir dir;
  struct Failure {
    const char* name;
    std::string tmp;
    // The size told to the call, not the real one: the array below has MAX_PATH bytes in every
    // case.
    DWORD size;
    DWORD error;
  } cases[] = {
      {"a directory that takes no file, even from root", "/sys", MAX_PATH, ERROR_ACCESS_DENIED},
      {"a name longer than the buffer", dir.path(), 8, ERROR_FILENAME_EXCED_RANGE},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv tmp("TMP", c.tmp.c_str());
    char name[MAX_PATH] = "sentinel";
    SetLastError(kSentinelError);
    EXPECT_EQ(FioCreateTempFile("PNG$", name, c.size), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_STREQ(name, "");
  }
  // The name that did not fit must not leave a file behind in the directory.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
