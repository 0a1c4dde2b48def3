/*
 * Exercises the Win32 `_l*` file calls on a Unix host, judging each by its return value, by the
 * code it leaves in GetLastError and by the bytes that end up in the file. Most tests create their
 * files in a temporary directory of their own, while the others use a device or a pipe to get
 * conditions that a plain file does not give. Handles are plain descriptor numbers here, so a
 * pipe's ends can be passed straight to the same calls.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/fault_injection.h"
#include "platform/win32.h"
#include "scoped_environment.h"

namespace {

using fiowin_test::ReadAll;
using fiowin_test::ScopedTempDir;
using fiowin_test::WriteAll;

// Differs from every error code expected below. Set just before a call, it shows that the code
// read afterwards came from that call, or that a successful read left the last error alone.
constexpr DWORD kSentinelError = 0xDEADBEEF;

TEST(Hfile, WritesSeeksAndReadsBack) {
  ScopedTempDir dir;
  std::string path = dir / "image.dat";
  HFILE file = _lcreat(path.c_str(), 0);
  ASSERT_NE(file, HFILE_ERROR);
  EXPECT_EQ(_lwrite(file, "0123456789", 10), 10u);
  // Origin 2 counts from the end, 0 from the start and 1 from the current position: 10 + 0 = 10,
  // then 2, then 2 + 3 = 5, which leaves five bytes for the read.
  EXPECT_EQ(_llseek(file, 0, 2), 10);
  EXPECT_EQ(_llseek(file, 2, 0), 2);
  EXPECT_EQ(_llseek(file, 3, 1), 5);

  char buffer[16] = {};
  EXPECT_EQ(_lread(file, buffer, sizeof buffer), 5u) << "a short read at the end";
  EXPECT_EQ(std::string(buffer, 5), "56789");
  EXPECT_EQ(_lread(file, buffer, sizeof buffer), 0u);
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_EQ(ReadAll(path), "0123456789");
}

TEST(Hfile, SeekBeforeTheStartFailsAndStaysPut) {
  ScopedTempDir dir;
  std::string path = dir / "image.dat";
  WriteAll(path, "abc");
  HFILE file = _lopen(path.c_str(), OF_READ);
  ASSERT_NE(file, HFILE_ERROR);
  ASSERT_EQ(_llseek(file, 1, 0), 1);
  SetLastError(kSentinelError);
  // 1 - 5 would be -4. The seek by 0 from the current position then shows that the offset is still
  // 1, and origin 3 is none of the three known ones.
  EXPECT_EQ(_llseek(file, -5, 1), HFILE_ERROR);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  EXPECT_EQ(_llseek(file, 0, 1), 1);
  EXPECT_EQ(_llseek(file, 0, 3), HFILE_ERROR);
  EXPECT_EQ(_lclose(file), 0);
}

// The test hook: reads of one file that would pass an offset fail and read
// nothing; reads that end at or before it, and other files' reads, go on.
TEST(Hfile, ReadsPastAnInjectedOffsetFail) {
  ScopedTempDir dir;
  const std::string path = dir / "image.dat";
  WriteAll(path, "0123456789");
  HFILE file = _lopen(path.c_str(), OF_READ);
  HFILE other = _lopen(path.c_str(), OF_READ);
  ASSERT_NE(file, HFILE_ERROR);
  ASSERT_NE(other, HFILE_ERROR);
  // With the limit at 6, 2 + 4 ends on it and succeeds, while 5 + 2 ends at 7 and fails whole,
  // without giving the one byte that lies before the limit.
  FioFailFileReadsPast(file, 6);
  constexpr UINT kFailed = static_cast<UINT>(HFILE_ERROR);
  const struct {
    LONG from;
    UINT bytes;
    UINT result;
    const char* read;
  } cases[] = {
      {0, 6, 6, "012345"}, {2, 4, 4, "2345"},   {0, 7, kFailed, ""},
      {5, 2, kFailed, ""}, {6, 1, kFailed, ""}, {6, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " + " << c.bytes);
    ASSERT_EQ(_llseek(file, c.from, 0), c.from);
    // The zeros end the string after a short read, and an empty string after a failed one shows
    // that nothing was stored.
    char buffer[16] = {};
    SetLastError(kSentinelError);
    EXPECT_EQ(_lread(file, buffer, c.bytes), c.result);
    EXPECT_EQ(std::string(buffer), c.read);
    EXPECT_EQ(GetLastError(),
              c.result == kFailed ? static_cast<DWORD>(ERROR_READ_FAULT) : kSentinelError);
  }
  char buffer[16] = {};
  EXPECT_EQ(_lread(other, buffer, sizeof buffer), 10u);
  // HFILE_ERROR as the file lifts the limit, so the same handle can now read all 10 bytes, past
  // offset 6.
  FioFailFileReadsPast(HFILE_ERROR, 0);
  ASSERT_EQ(_llseek(file, 0, 0), 0);
  EXPECT_EQ(_lread(file, buffer, sizeof buffer), 10u);
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_EQ(_lclose(other), 0);
}

TEST(Hfile, CreateTruncatesAnExistingFile) {
  ScopedTempDir dir;
  std::string path = dir / "image.dat";
  WriteAll(path, "old contents");
  HFILE file = _lcreat(path.c_str(), 0);
  ASSERT_NE(file, HFILE_ERROR);
  EXPECT_EQ(_lclose(file), 0);
  EXPECT_EQ(ReadAll(path), "");
}

struct ModeCase {
  int mode;
  bool reads;
  bool writes;
};

TEST(Hfile, OpenModesGiveTheirAccess) {
  const ModeCase cases[] = {
      {OF_READ, true, false},
      {OF_WRITE, false, true},
      {OF_READWRITE, true, true},
      {OF_READ | 0x20, true, false},  // a share mode is accepted and ignored
  };
  ScopedTempDir dir;
  std::string path = dir / "image.dat";
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.mode);
    // Written afresh for each mode, because the writable modes change the file.
    WriteAll(path, "xyz");
    HFILE file = _lopen(path.c_str(), c.mode);
    ASSERT_NE(file, HFILE_ERROR);
    char byte = 0;
    EXPECT_EQ(_lread(file, &byte, 1) == 1, c.reads);
    EXPECT_EQ(_lwrite(file, "Q", 1) == 1, c.writes);
    EXPECT_EQ(_lclose(file), 0);
  }
}

struct OpenFailure {
  const char* what;
  std::string path;
  int mode;
  DWORD error;
};

TEST(Hfile, OpenFailuresReportTheirCause) {
  ScopedTempDir dir;
  const OpenFailure cases[] = {
      {"missing file", dir / "missing.png", OF_READ, ERROR_FILE_NOT_FOUND},
      {"missing directory", dir / "none/x.png", OF_READ, ERROR_FILE_NOT_FOUND},
      {"a directory", dir.path(), OF_READ, ERROR_ACCESS_DENIED},
      {"an unknown mode", "/dev/null", 3, ERROR_INVALID_PARAMETER},
  };
  for (const OpenFailure& c : cases) {
    SetLastError(kSentinelError);
    EXPECT_EQ(_lopen(c.path.c_str(), c.mode), HFILE_ERROR) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  SetLastError(kSentinelError);
  EXPECT_EQ(_lopen(nullptr, OF_READ), HFILE_ERROR);
  EXPECT_EQ(_lcreat(nullptr, 0), HFILE_ERROR);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Hfile, WriteToAFullDeviceFails) {
  // This device opens normally and refuses every write for lack of space, so the failure comes
  // from the write and not from the open.
  HFILE file = _lopen("/dev/full", OF_WRITE);
  ASSERT_NE(file, HFILE_ERROR);
  SetLastError(kSentinelError);
  EXPECT_EQ(_lwrite(file, "data", 4), static_cast<UINT>(HFILE_ERROR));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(_lclose(file), 0);
}

TEST(Hfile, LargeTransfersThroughAPipeArriveWhole) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string sent(1 << 20, '\0');
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7);
  std::string received(sent.size(), '\0');
  UINT got = 0;
  // A megabyte is more than a pipe holds by default, so the write would block for good without a
  // reader running beside it. The single read must gather many partial ones to return the full
  // count.
  std::thread reader(
      [&] { got = _lread(fds[0], received.data(), static_cast<UINT>(received.size())); });
  EXPECT_EQ(_lwrite(fds[1], sent.data(), static_cast<UINT>(sent.size())), sent.size());
  // Closed before the join, so that a reader still short of its count meets the end of the data
  // instead of waiting forever.
  EXPECT_EQ(_lclose(fds[1]), 0);
  reader.join();
  EXPECT_EQ(got, sent.size());
  EXPECT_TRUE(received == sent);
  EXPECT_EQ(_lclose(fds[0]), 0);
}

TEST(Hfile, BadFileFailsCleanly) {
  ScopedTempDir dir;
  HFILE closed = _lcreat((dir / "closed").c_str(), 0);
  ASSERT_NE(closed, HFILE_ERROR);
  ASSERT_EQ(_lclose(closed), 0);
  // The error value itself, a number that was valid until just now, and one far above any opened
  // here.
  for (HFILE bad : {HFILE_ERROR, closed, 1 << 20}) {
    SCOPED_TRACE(bad);
    char byte = 0;
    SetLastError(kSentinelError);
    EXPECT_EQ(_lread(bad, &byte, 1), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(_lwrite(bad, "x", 1), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(_llseek(bad, 0, 0), HFILE_ERROR);
    EXPECT_EQ(_lclose(bad), HFILE_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
}

}  // namespace
