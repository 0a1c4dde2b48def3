/*
 * Checks the Win32 file calls on a POSIX host by comparing their return values and last error with
 * what std::filesystem and ReadAll then find on disk. Tests of opening and deleting build their
 * own temporary directory, while tests on an open handle use the OpenFile fixture, which makes one
 * empty file per test and closes it afterwards. Where the last error matters, kSentinelError is
 * planted first, so a call that sets it can be told from one that leaves it alone. A handle
 * carries its file position from call to call, so the order of seeks, reads and writes within a
 * test matters.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>

#include "../support/file_size_limit.h"
#include "platform/posix/last_error.h"
#include "platform/win32.h"
#include "scoped_environment.h"

namespace {

using fiowin_test::ReadAll;
using fiowin_test::ScopedTempDir;
using fiowin_test::WriteAll;

// Equal to none of the error codes expected here, so finding it after a call proves that the call
// did not touch the last error.
constexpr DWORD kSentinelError = 0xDEADBEEF;
constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;

// Opens with share mode 0 and does nothing after CreateFileA, so a caller can read the last error
// straight away.
HANDLE Create(const std::string& path, DWORD disposition, DWORD access = kReadWrite) {
  return CreateFileA(path.c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// One row gives the state of the name before the call and what must hold after it. For
// contentsAfter, nullptr means that no file may exist, while "" means that an empty one must.
struct DispositionCase {
  DWORD disposition;
  bool exists;
  bool opens;
  DWORD error;  // after the call
  const char* contentsAfter;
};

// Success sets the last error too: NO_ERROR replaces the sentinel, and CREATE_ALWAYS on an
// existing file opens and empties it yet reports ERROR_ALREADY_EXISTS. CREATE_NEW on an existing
// file must fail and leave "old" in place.
TEST(CreateFile, DispositionsOnNewAndExistingFiles) {
  const DispositionCase cases[] = {
      {CREATE_NEW, false, true, NO_ERROR, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, NO_ERROR, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_EXISTING, true, true, NO_ERROR, "old"},
  };
  for (const DispositionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.disposition << (c.exists ? " existing" : " new"));
    // A new directory for each row, so a file left by one row cannot turn the next "new" row into
    // an "existing" one.
    ScopedTempDir dir;
    std::string path = dir / "PNG$1";
    if (c.exists) WriteAll(path, "old");
    SetLastError(kSentinelError);
    HANDLE file = Create(path, c.disposition);
    // Read before any other call can overwrite it.
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
    if (file != INVALID_HANDLE_VALUE) {
      // A handle must fit in 32 bits even where pointers are wider, so it survives being stored in
      // a DWORD.
      EXPECT_LE(reinterpret_cast<uintptr_t>(file), UINT32_MAX);
      EXPECT_TRUE(CloseHandle(file));
    }
    EXPECT_EQ(std::filesystem::exists(path), c.contentsAfter != nullptr);
    if (c.contentsAfter != nullptr) {
      EXPECT_EQ(ReadAll(path), c.contentsAfter);
    }
  }
}

// Closing deletes the file, unless another file has taken its name since.
TEST(CreateFile, DeleteOnCloseDeletesOnlyTheFileItOpened) {
  // What happens to the name between opening and closing. kReplaced is a removal followed by a new
  // file of the same name, so the name then leads to a different file from the one the handle
  // holds.
  enum class Meanwhile { kNothing, kUnlinked, kReplaced, kRenamedAway };
  struct Case {
    const char* name;
    DWORD flags;
    Meanwhile meanwhile;
    const char* contentsAfter;  // of the name; nullptr: gone
  } cases[] = {
      {"without the flag", FILE_ATTRIBUTE_NORMAL, Meanwhile::kNothing, "ours"},
      {"with the flag", FILE_FLAG_DELETE_ON_CLOSE, Meanwhile::kNothing, nullptr},
      {"unlinked while open", FILE_FLAG_DELETE_ON_CLOSE, Meanwhile::kUnlinked, nullptr},
      {"replaced while open", FILE_FLAG_DELETE_ON_CLOSE, Meanwhile::kReplaced, "theirs"},
      {"renamed away while open", FILE_FLAG_DELETE_ON_CLOSE, Meanwhile::kRenamedAway, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    const std::string path = dir / "PNG$7";
    const std::string elsewhere = dir / "moved";
    WriteAll(path, "ours");
    HANDLE file =
        CreateFileA(path.c_str(), kReadWrite, 0, nullptr, OPEN_EXISTING, c.flags, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // A replacement removes the old file first; writing straight to the path could reuse the very
    // file that is open, and the row would no longer test a stranger under the name.
    if (c.meanwhile == Meanwhile::kUnlinked || c.meanwhile == Meanwhile::kReplaced) {
      std::filesystem::remove(path);
    }
    if (c.meanwhile == Meanwhile::kReplaced) WriteAll(path, "theirs");
    if (c.meanwhile == Meanwhile::kRenamedAway) std::filesystem::rename(path, elsewhere);
    // Closing must report success even when the name to delete is already gone or belongs to
    // another file.
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(std::filesystem::exists(path), c.contentsAfter != nullptr);
    if (c.contentsAfter != nullptr) {
      EXPECT_EQ(ReadAll(path), c.contentsAfter);
    }
    // Only the name it was opened under is deleted; a new name is not followed.
    EXPECT_EQ(std::filesystem::exists(elsewhere), c.meanwhile == Meanwhile::kRenamedAway);
  }
}

// A link as the last part of the path makes the open fail under every disposition tried. Following
// it would let CREATE_ALWAYS empty "target", and let either creating disposition make "absent"
// through the dangling link.
TEST(CreateFile, NeverFollowsASymbolicLink) {
  for (DWORD disposition : {DWORD{CREATE_NEW}, DWORD{CREATE_ALWAYS}, DWORD{OPEN_EXISTING}}) {
    SCOPED_TRACE(disposition);
    ScopedTempDir dir;
    WriteAll(dir / "target", "keep");
    ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(symlink((dir / "absent").c_str(), (dir / "dangling").c_str()), 0);
    EXPECT_EQ(Create(dir / "link", disposition), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Create(dir / "dangling", disposition), INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadAll(dir / "target"), "keep");
    EXPECT_FALSE(std::filesystem::exists(dir / "absent"));
  }
}

TEST(CreateFile, RefusesBadArguments) {
  ScopedTempDir dir;
  // 4 and 5 are OPEN_ALWAYS and TRUNCATE_EXISTING in Win32, but they are refused here just like
  // the meaningless 0 and 0xFFFFFFFF.
  for (DWORD disposition : {0u, 4u, 5u, 0xFFFFFFFFu}) {
    SetLastError(kSentinelError);
    EXPECT_EQ(Create(dir / "x", disposition), INVALID_HANDLE_VALUE) << disposition;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_EQ(CreateFileA(nullptr, kReadWrite, 0, nullptr, CREATE_NEW, 0, nullptr),
            INVALID_HANDLE_VALUE);
  SetLastError(kSentinelError);
  // POSIX open accepts a directory for reading, so this refusal has to be made on purpose;
  // read-only access is asked for to reach that case.
  EXPECT_EQ(Create(dir.path(), OPEN_EXISTING, GENERIC_READ), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The refused dispositions must not have created the file as a side effect.
  EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}

// Each test starts with a new, empty file open for reading and writing, at position 0.
class OpenFile : public testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_ / "PNG$7";
    file_ = Create(path_, CREATE_NEW);
    // A fatal failure here skips the test body, but gtest still runs TearDown, which then gets
    // INVALID_HANDLE_VALUE.
    ASSERT_NE(file_, INVALID_HANDLE_VALUE);
  }
  // Runs before the members are destroyed, so the file is closed before dir_ goes.
  void TearDown() override { CloseHandle(file_); }

  // Writes at the current position and moves it on. A failed ASSERT returns from this helper only,
  // so the calling test carries on.
  void Write(const std::string& text) {
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    ASSERT_EQ(written, text.size());
  }
  // The result is as long as the count ReadFile reports, so a read at the end of the file gives
  // "". ASSERT cannot be used in a function that returns a value, hence EXPECT.
  std::string Read(DWORD bytes) {
    std::string text(bytes, '\0');
    DWORD read = 0xDEADBEEF;
    EXPECT_TRUE(ReadFile(file_, text.data(), bytes, &read, nullptr));
    text.resize(read);
    return text;
  }
  // Asks the file system by path rather than through the handle, so the position stays where it
  // was.
  int64_t Size() { return static_cast<int64_t>(std::filesystem::file_size(path_)); }

  ScopedTempDir dir_;
  std::string path_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

// The text is 16 bytes long: "zero" starts at 4, the second "row" at 9 and "one" at 13, which is
// 16 - 3.
TEST_F(OpenFile, ReadsWhatWasWrittenAndZeroAtTheEnd) {
  Write("row zero|row one");
  EXPECT_EQ(SetFilePointer(file_, 3, nullptr, FILE_BEGIN), 3u);
  EXPECT_EQ(Read(5), " zero");
  EXPECT_EQ(SetFilePointer(file_, -3, nullptr, FILE_END), 13u);
  EXPECT_EQ(Read(100), "one");
  EXPECT_EQ(Read(100), "");
  // The empty read left the position at the end, so this lands on 16 - 7 = 9.
  EXPECT_EQ(SetFilePointer(file_, -7, nullptr, FILE_CURRENT), 9u);
  EXPECT_EQ(Read(3), "row");
}

// One seek by a 64-bit distance split in two: high is its upper half going in, and highAfter is
// the upper half of the new position coming out.
struct SeekCase {
  LONG distance;
  LONG high;
  DWORD method;
  DWORD low;  // the result
  LONG highAfter;
};

TEST_F(OpenFile, SeeksWithTheHighPart) {
  // Rows run in order on one handle, and the FILE_CURRENT row starts from the 0x10 set before it:
  // high -1 with low -0x10 is the 64-bit distance -16, which gives 0. With high 1, a low part of
  // -1 counts as 0xFFFFFFFF, so that position is 0x1FFFFFFFF. The last row is 32 + 5 = 37 with 2
  // in the upper half.
  const SeekCase cases[] = {
      {0, 1, FILE_BEGIN, 0, 1},       {-1, 1, FILE_BEGIN, 0xFFFFFFFFu, 1},
      {0x10, 0, FILE_BEGIN, 0x10, 0}, {-0x10, -1, FILE_CURRENT, 0, 0},
      {5, 2, FILE_END, 37, 2},
  };
  Write(std::string(32, 'x'));
  for (const SeekCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << " " << c.high << " " << c.method);
    LONG high = c.high;
    SetLastError(kSentinelError);
    EXPECT_EQ(SetFilePointer(file_, c.distance, &high, c.method), c.low);
    EXPECT_EQ(high, c.highAfter);
    // A valid low half can equal the failure value, as 0x1FFFFFFFF shows. Only NO_ERROR then tells
    // the caller that the seek worked, so a successful seek must clear the sentinel here.
    if (c.low == INVALID_SET_FILE_POINTER) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
    }
  }
}

TEST_F(OpenFile, RefusedSeeksLeaveThePosition) {
  Write("abcdef");
  ASSERT_EQ(SetFilePointer(file_, 2, nullptr, FILE_BEGIN), 2u);
  struct Refusal {
    LONG distance;
    // When false, a null pointer is passed for the upper half and high is not used.
    bool withHigh;
    LONG high;
    DWORD method;
    DWORD error;
  };
  // With the position at 2 and a size of 6, the targets are 2 - 3 = -1, then -1 from a 64-bit
  // distance, and 6 - 16 = -10. The FILE_BEGIN + 3 row fails for its unknown method, not for its
  // target.
  const Refusal cases[] = {
      {-3, false, 0, FILE_CURRENT, ERROR_NEGATIVE_SEEK},
      {-1, true, -1, FILE_BEGIN, ERROR_NEGATIVE_SEEK},
      {0, true, 1, FILE_BEGIN + 3, ERROR_INVALID_PARAMETER},
      {-16, false, 0, FILE_END, ERROR_NEGATIVE_SEEK},
  };
  for (const Refusal& c : cases) {
    LONG high = c.high;
    SetLastError(kSentinelError);
    DWORD result = SetFilePointer(file_, c.distance, c.withHigh ? &high : nullptr, c.method);
    EXPECT_EQ(result, INVALID_SET_FILE_POINTER) << c.distance;
    EXPECT_EQ(GetLastError(), c.error) << c.distance;
    // A move of 0 from the current position reports the position without changing it, and every
    // refusal must have left it at 2.
    EXPECT_EQ(SetFilePointer(file_, 0, nullptr, FILE_CURRENT), 2u);
  }
}

TEST_F(OpenFile, PositionBeyondFourGigabytesNeedsTheHighPart) {
  // An upper half of 1 adds 2^32, so the seek goes to 4294967296 + 16 and returns only the 16.
  LONG high = 1;
  ASSERT_EQ(SetFilePointer(file_, 16, &high, FILE_BEGIN), 16u);
  ASSERT_TRUE(SetEndOfFile(file_));
  EXPECT_EQ(Size(), (int64_t{1} << 32) + 16);
  SetLastError(kSentinelError);
  // The end lies beyond 32 bits and no pointer is given to take the upper half, so the call is
  // refused rather than returning a cut-off 16.
  EXPECT_EQ(SetFilePointer(file_, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(OpenFile, SetEndOfFileCutsAndExtends) {
  Write(std::string(100, 'r'));
  // SetEndOfFile takes the current position as the new size, so each call needs a seek first.
  ASSERT_EQ(SetFilePointer(file_, 10, nullptr, FILE_BEGIN), 10u);
  ASSERT_TRUE(SetEndOfFile(file_));
  EXPECT_EQ(Size(), 10);
  ASSERT_EQ(SetFilePointer(file_, 513 * 4, nullptr, FILE_BEGIN), 513u * 4);
  ASSERT_TRUE(SetEndOfFile(file_));
  EXPECT_EQ(Size(), 513 * 4);
  ASSERT_EQ(SetFilePointer(file_, 8, nullptr, FILE_BEGIN), 8u);
  // Bytes 8 and 9 survived the cut; 10 and 11 were 'r' before it and must come back as zeros. The
  // explicit length keeps the string from ending at its first zero.
  EXPECT_EQ(Read(4), std::string("rr\0\0", 4));
}

// A file never grows past the process's file-size limit: the call fails as
// Windows fails on a full disk, nothing of it lands, and SIGXFSZ, whose
// disposition stays the host's (the default: the end of the process), is
// never raised.
TEST_F(OpenFile, GrowingPastTheFileSizeLimitFailsAsOnAFullDisk) {
  Write(std::string(100, 'r'));
  struct sigaction before = {};
  ASSERT_EQ(sigaction(SIGXFSZ, nullptr, &before), 0);
  // With the default action in force, a delivered SIGXFSZ would end the test process, so reaching
  // the end of the test is itself part of the proof.
  ASSERT_EQ(before.sa_handler, SIG_DFL);
  CFileSizeLimit limit(4096);
  // Rows build on each other's file. 100 + 3996 = 4096 just fits, while 4000 + 200 = 4200 must
  // fail whole instead of writing the 96 bytes that still fit. Writing 0 bytes at 9000 succeeds
  // and does not extend the file.
  struct Case {
    const char* name;
    LONG position;
    DWORD bytes;
    bool written;
    int64_t sizeAfter;
  } cases[] = {
      {"inside the file", 10, 50, true, 100},
      {"up to the limit exactly", 100, 3996, true, 4096},
      {"one byte past it", 4096, 1, false, 4096},
      {"across it", 4000, 200, false, 4096},
      {"nothing, far past it", 9000, 0, true, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(SetFilePointer(file_, c.position, nullptr, FILE_BEGIN),
              static_cast<DWORD>(c.position));
    const std::string bytes(c.bytes, 'w');
    DWORD written = 0xDEADBEEF;
    SetLastError(kSentinelError);
    EXPECT_EQ(WriteFile(file_, bytes.data(), c.bytes, &written, nullptr) != FALSE, c.written);
    EXPECT_EQ(written, c.written ? c.bytes : 0u);
    // Unlike CreateFile, a successful WriteFile leaves the last error as it was.
    EXPECT_EQ(GetLastError(), c.written ? kSentinelError : static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(Size(), c.sizeAfter);
  }
  // These bytes were written by the second row, which filled 100 to 4095.
  ASSERT_EQ(SetFilePointer(file_, 4000, nullptr, FILE_BEGIN), 4000u);
  EXPECT_EQ(Read(4), "wwww");

  // SetEndOfFile to the limit, then past it.
  ASSERT_EQ(SetFilePointer(file_, 4097, nullptr, FILE_BEGIN), 4097u);
  SetLastError(kSentinelError);
  EXPECT_FALSE(SetEndOfFile(file_));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(Size(), 4096);
  ASSERT_EQ(SetFilePointer(file_, 1000, nullptr, FILE_BEGIN), 1000u);
  // Cutting still works after a refusal, and it leaves 1000 bytes for the HFILE calls below.
  EXPECT_TRUE(SetEndOfFile(file_));
  EXPECT_EQ(Size(), 1000);

  // The HFILE calls share the rule.
  const HFILE same = _lopen(path_.c_str(), OF_READWRITE);
  ASSERT_NE(same, HFILE_ERROR);
  // From 4000, 97 bytes would end at 4097 and must be refused, while 96 end at 4096 and fit. The
  // final size also shows that the refused write did not move the position.
  ASSERT_EQ(_llseek(same, 4000, 0), 4000);
  SetLastError(kSentinelError);
  EXPECT_EQ(_lwrite(same, std::string(97, 'h').data(), 97), static_cast<UINT>(HFILE_ERROR));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(_lwrite(same, std::string(96, 'h').data(), 96), 96u);
  EXPECT_EQ(Size(), 4096);
  _lclose(same);

  struct sigaction after = {};
  ASSERT_EQ(sigaction(SIGXFSZ, nullptr, &after), 0);
  // The calls must not have put their own handler or SIG_IGN in place and left it there.
  EXPECT_EQ(after.sa_handler, SIG_DFL);
}

TEST_F(OpenFile, ReadAndWriteNeedACountAndNoOverlap) {
  char buffer[4];
  char overlapped[32] = {};
  DWORD count = 0;
  SetLastError(kSentinelError);
  // Without an overlapped structure the count pointer is the only way to report the transfer, so a
  // null one is an invalid parameter.
  EXPECT_FALSE(ReadFile(file_, buffer, 4, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(WriteFile(file_, buffer, 4, nullptr, nullptr));
  EXPECT_FALSE(ReadFile(file_, buffer, 4, &count, overlapped));
  EXPECT_FALSE(WriteFile(file_, nullptr, 4, &count, nullptr));
  // None of the refused writes may have put a byte in the file.
  EXPECT_EQ(Size(), 0);
}

TEST(FileHandle, WriteToAFullDeviceFails) {
  // On Linux every write to /dev/full fails with ENOSPC, which gives a full disk without filling
  // one.
  HANDLE file = Create("/dev/full", OPEN_EXISTING, GENERIC_WRITE);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0xDEADBEEF;
  SetLastError(kSentinelError);
  EXPECT_FALSE(WriteFile(file, "rows", 4, &written, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  // The count must be set to 0 on failure, not left at what the caller had in it.
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(CloseHandle(file));
}

// Every way a file system can refuse to take more is a full disk to a caller.
TEST(FileHandle, EveryRefusalToGrowIsADiskFull) {
  // POSIX gives EDQUOT for a used-up quota and EFBIG for a file at its size limit; callers see no
  // difference from ENOSPC.
  for (int error : {ENOSPC, EDQUOT, EFBIG}) {
    EXPECT_EQ(fiowin::Win32ErrorFromErrno(error), static_cast<DWORD>(ERROR_DISK_FULL)) << error;
  }
}

TEST(FileHandle, EveryFunctionRefusesABadHandle) {
  ScopedTempDir dir;
  HANDLE closed = Create(dir / "closed", CREATE_NEW);
  ASSERT_TRUE(CloseHandle(closed));
  HGLOBAL memory = GlobalAlloc(GHND, 16);
  // Besides null and the invalid value, these are a handle already closed, a live handle of
  // another kind and a number that was never handed out. The memory handle shows that being valid
  // somewhere is not enough: the kind must match too.
  const HANDLE badHandles[] = {nullptr, INVALID_HANDLE_VALUE, closed, memory,
                               reinterpret_cast<HANDLE>(uintptr_t{0x7FFFFFF0})};
  for (HANDLE bad : badHandles) {
    SCOPED_TRACE(reinterpret_cast<uintptr_t>(bad));
    char buffer[4] = {};
    DWORD count = 0xDEADBEEF;
    SetLastError(kSentinelError);
    EXPECT_FALSE(ReadFile(bad, buffer, 4, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(count, 0u);
    count = 0xDEADBEEF;
    EXPECT_FALSE(WriteFile(bad, buffer, 4, &count, nullptr));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(SetFilePointer(bad, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_FALSE(SetEndOfFile(bad));
    // Planted again because the calls above have set the last error since.
    SetLastError(kSentinelError);
    EXPECT_FALSE(CloseHandle(bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  EXPECT_EQ(GlobalSize(memory), 16u) << "CloseHandle left the memory block alone";
  GlobalFree(memory);
}

TEST(DeleteFile, DeletesFilesOnly) {
  ScopedTempDir dir;
  WriteAll(dir / "PNG$3", "rows");
  EXPECT_TRUE(DeleteFileA((dir / "PNG$3").c_str()));
  EXPECT_FALSE(std::filesystem::exists(dir / "PNG$3"));

  struct Failure {
    std::string path;
    DWORD error;
  };
  std::filesystem::create_directory(dir / "sub");
  // The first path was deleted above, so deleting it again must report it missing. A directory is
  // refused and must still be there at the end.
  const Failure cases[] = {
      {dir / "PNG$3", ERROR_FILE_NOT_FOUND},
      {dir / "sub", ERROR_ACCESS_DENIED},
  };
  for (const Failure& c : cases) {
    SetLastError(kSentinelError);
    EXPECT_FALSE(DeleteFileA(c.path.c_str())) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
  EXPECT_FALSE(DeleteFileA(nullptr));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "sub"));
}

// The values are compared whole, so no other attribute bit may be set, and a missing path gives
// INVALID_FILE_ATTRIBUTES with the cause in the last error.
TEST(GetFileAttributes, TellsDirectoriesFromFiles) {
  ScopedTempDir dir;
  WriteAll(dir / "file", "x");
  EXPECT_EQ(GetFileAttributesA(dir.path().c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesA((dir / "file").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  SetLastError(kSentinelError);
  EXPECT_EQ(GetFileAttributesA((dir / "missing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesA(nullptr), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
