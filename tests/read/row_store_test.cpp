#include "read/row_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "framework/exceptions.h"
#include "platform/fault_injection.h"
#include "read/row_memory.h"
#include "support/fallback_temp_directory.h"
#include "support/temp_directory.h"
#include "support/unnamed_file.h"
#include "support/unprivileged_process.h"

namespace {

constexpr int32_t kRowBytes = 37;

// A content that differs for every row and every pass, so a stale row shows.
std::vector<BYTE> Pattern(int32_t row, int generation) {
  std::vector<BYTE> bytes(kRowBytes);
  for (int32_t i = 0; i < kRowBytes; ++i) {
    bytes[i] = static_cast<BYTE>(row * 7 + i * 13 + generation * 101 + 1);
  }
  return bytes;
}

void WriteRow(CRowStore& store, int32_t row, int generation, bool fresh = true) {
  BYTE* buffer = store.GetRow(row, fresh);
  std::vector<BYTE> bytes = Pattern(row, generation);
  std::memcpy(buffer, bytes.data(), bytes.size());
  store.ReleaseRow(row, true);
}

std::vector<BYTE> ReadRow(CRowStore& store, int32_t row) {
  BYTE* buffer = store.GetRow(row, false);
  std::vector<BYTE> bytes(buffer, buffer + kRowBytes);
  store.ReleaseRow(row, false);
  return bytes;
}

std::vector<BYTE> FileBytesAt(const std::filesystem::path& path, uint64_t offset) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::vector<BYTE> bytes(kRowBytes, 0xEE);
  in.read(reinterpret_cast<char*>(bytes.data()), kRowBytes);
  return bytes;
}

class RowStoreTest : public ::testing::Test {
 protected:
  // The store's file, which only its handle reaches: no name in TMP.
  std::filesystem::path StoreFile() const {
    EXPECT_TRUE(m_tmp.EntriesStartingWith("PNG$").empty());
    std::vector<std::filesystem::path> files = OwnUnnamedFiles(m_tmp.Path(), "PNG$");
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? std::filesystem::path() : files[0];
  }

  CTempDirectory m_tmp;
};

TEST_F(RowStoreTest, KeepsUpTo512RowsInMemoryWithoutAFile) {
  CRowStore store;
  ASSERT_EQ(store.Init(512, kRowBytes), 1);
  EXPECT_STREQ(store.BackingFileName(), "");
  EXPECT_TRUE(m_tmp.EntriesStartingWith("PNG$").empty());
  for (int32_t row = 0; row < 512; ++row) WriteRow(store, row, 0);
  for (int32_t row = 511; row >= 0; --row) EXPECT_EQ(ReadRow(store, row), Pattern(row, 0)) << row;
}

TEST_F(RowStoreTest, FillsSlotsInOrderAndHitsAfterwards) {
  CRowStore store;
  ASSERT_EQ(store.Init(3, kRowBytes), 1);
  BYTE* first[3];
  for (int32_t row = 0; row < 3; ++row) {
    first[row] = store.GetRow(row, true);
    store.ReleaseRow(row, true);
  }
  EXPECT_NE(first[0], first[1]);
  EXPECT_NE(first[1], first[2]);
  EXPECT_NE(first[0], first[2]);
  for (int32_t row : {2, 0, 1, 1}) {
    EXPECT_EQ(store.GetRow(row, false), first[row]) << row;
    store.ReleaseRow(row, false);
  }
}

TEST_F(RowStoreTest, FreshRequestOnAHitKeepsTheStoredContent) {
  for (int32_t rowCount : {4, 600}) {
    CRowStore store;
    ASSERT_EQ(store.Init(rowCount, kRowBytes), 1);
    WriteRow(store, 1, 0);
    BYTE* buffer = store.GetRow(1, true);
    EXPECT_EQ(std::vector<BYTE>(buffer, buffer + kRowBytes), Pattern(1, 0)) << rowCount;
    store.ReleaseRow(1, false);
  }
}

// The file is made under "PNG$" and a number in TMP, and its name is removed
// at once: whatever ends the process, nothing is left to clean up.
TEST_F(RowStoreTest, TallerImageGetsAFileOfEveryRowThatHasNoName) {
  CRowStore store;
  ASSERT_EQ(store.Init(513, kRowBytes), 1);
  const std::filesystem::path name = store.BackingFileName();
  EXPECT_EQ(name.parent_path(), m_tmp.Path());
  const std::string file = name.filename().string();
  EXPECT_EQ(file.rfind("PNG$", 0), 0u) << file;
  EXPECT_GT(file.size(), 4u) << file;
  EXPECT_EQ(file.find_first_not_of("0123456789", 4), std::string::npos) << file;
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(name)));
  EXPECT_EQ(std::filesystem::file_size(StoreFile()), 513u * kRowBytes);
}

// Row 0 holds slot 0; once every slot is taken, row 512 takes slot 0 from it.
TEST_F(RowStoreTest, EvictionOfSlotZeroWritesBackOnlyAMarkedRow) {
  struct Case {
    const char* name;
    bool markRowZero;
    bool releaseAgainUnmarked;
    bool expectWrittenBack;
  } cases[] = {
      {"marked", true, false, true},
      {"marked, then used without the mark", true, true, true},
      {"never marked", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRowStore store;
    ASSERT_EQ(store.Init(513, kRowBytes), 1);
    BYTE* buffer = store.GetRow(0, true);
    std::vector<BYTE> rowZero = Pattern(0, 0);
    std::memcpy(buffer, rowZero.data(), kRowBytes);
    store.ReleaseRow(0, c.markRowZero);
    if (c.releaseAgainUnmarked) ReadRow(store, 0);
    for (int32_t row = 1; row < 512; ++row) WriteRow(store, row, 0);
    const std::filesystem::path file = StoreFile();
    std::vector<BYTE> before = FileBytesAt(file, 0);
    EXPECT_EQ(before, std::vector<BYTE>(kRowBytes, 0));

    WriteRow(store, 512, 0);
    const std::vector<BYTE> expected =
        c.expectWrittenBack ? rowZero : std::vector<BYTE>(kRowBytes, 0);
    // Row 0 comes back through slot 0.
    EXPECT_EQ(ReadRow(store, 0), expected);
    // Row 512 does not follow row 0 in slot 0's window, so the window moved
    // to it and row 0 has gone to its place in the file.
    EXPECT_EQ(FileBytesAt(file, 0), expected);
    // Slots 1 to 511 were not touched.
    EXPECT_EQ(ReadRow(store, 511), Pattern(511, 0));
  }
}

TEST_F(RowStoreTest, SixHundredRowsReadBackAsWritten) {
  CRowStore store;
  ASSERT_EQ(store.Init(600, kRowBytes), 1);
  for (int32_t row = 0; row < 600; ++row) WriteRow(store, row, 0);
  // A second generation over the stored content, as a later pass does.
  for (int32_t row = 0; row < 600; ++row) {
    ASSERT_EQ(ReadRow(store, row), Pattern(row, 0)) << row;
    WriteRow(store, row, 1, false);
  }
  for (int32_t row = 0; row < 600; ++row) EXPECT_EQ(ReadRow(store, row), Pattern(row, 1)) << row;
  // Rows that went to the file are at their place in it: the window of rows
  // 512 to 599 was written when row 0 moved it.
  EXPECT_EQ(FileBytesAt(StoreFile(), 512u * kRowBytes), Pattern(512, 1));
}

// Rows move between slot 0's window and the file in stretches, read ahead and
// written behind; whatever the order of requests, every row reads back as it
// was last written. Passes in order and jumps are mixed, against a model of
// every row.
TEST_F(RowStoreTest, RowsReadBackAsLastWrittenInAnyOrder) {
  struct Case {
    const char* name;
    int32_t rowCount;
    int32_t rowBytes;
  } cases[] = {
      {"many rows per window", 1500, 37},
      {"a few rows per window", 700, 40000},
      {"five rows per window", 514, 200000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRowStore store;
    ASSERT_EQ(store.Init(c.rowCount, c.rowBytes), 1);
    std::vector<int> generation(c.rowCount, 0);
    auto bytesOf = [&](int32_t row) {
      return std::vector<BYTE>(static_cast<size_t>(c.rowBytes),
                               static_cast<BYTE>(row * 7 + generation[row] * 101 + 1));
    };
    auto write = [&](int32_t row, bool fresh) {
      ++generation[row];
      std::vector<BYTE> bytes = bytesOf(row);
      std::memcpy(store.GetRow(row, fresh), bytes.data(), bytes.size());
      store.ReleaseRow(row, true);
    };
    auto check = [&](int32_t row) {
      BYTE* buffer = store.GetRow(row, false);
      bool same = std::vector<BYTE>(buffer, buffer + c.rowBytes) == bytesOf(row);
      store.ReleaseRow(row, false);
      return same;
    };
    for (int32_t row = 0; row < c.rowCount; ++row) write(row, true);
    uint32_t random = 12345;
    auto next = [&](uint32_t bound) {
      random = random * 1103515245u + 12345u;
      return static_cast<int32_t>((random >> 8) % bound);
    };
    int failures = 0;
    for (int round = 0; round < 6 && failures == 0; ++round) {
      // A pass in order that changes some rows, as an interlace pass does,
      // with now and then a row ahead and one anywhere overwritten on the way.
      for (int32_t row = 0; row < c.rowCount; ++row) {
        if (!check(row)) ++failures;
        if (next(3) != 0) write(row, next(4) == 0);
        if (next(40) == 0) {
          write(std::min(row + 2 + next(16), c.rowCount - 1), true);
          write(next(static_cast<uint32_t>(c.rowCount)), true);
        }
      }
      // Jumps across the whole store, then within a stretch of rows.
      const int32_t base = next(static_cast<uint32_t>(c.rowCount - 64));
      for (int step = 0; step < 400; ++step) {
        const int32_t row = step < 200 ? next(static_cast<uint32_t>(c.rowCount)) : base + next(64);
        if (!check(row)) ++failures;
        if (next(2) == 0) write(row, next(2) == 0);
      }
    }
    EXPECT_EQ(failures, 0);
  }
}

TEST_F(RowStoreTest, DestroyClosesTheFileWhichGoesWithIt) {
  {
    CRowStore store;
    ASSERT_EQ(store.Init(1000, kRowBytes), 1);
    for (int32_t row = 0; row < 1000; ++row) WriteRow(store, row, 0);
    ASSERT_FALSE(StoreFile().empty());
  }
  EXPECT_TRUE(OwnUnnamedFiles(m_tmp.Path(), "PNG$").empty());
  EXPECT_TRUE(m_tmp.EntriesStartingWith("PNG$").empty());
}

// A file that takes the store's former name is another's, and stays.
TEST_F(RowStoreTest, AFileThatTookTheNameIsNotTheStoresToDelete) {
  std::string name;
  {
    CRowStore store;
    ASSERT_EQ(store.Init(600, kRowBytes), 1);
    name = store.BackingFileName();
    std::ofstream(name) << "another program's file";
    for (int32_t row = 0; row < 600; ++row) WriteRow(store, row, 0);
    for (int32_t row = 0; row < 600; ++row) ASSERT_EQ(ReadRow(store, row), Pattern(row, 0)) << row;
  }
  std::ifstream in(name);
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "another program's file");
  std::filesystem::remove(name);
}

TEST_F(RowStoreTest, BadArgumentsFail) {
  const int32_t cases[][2] = {{0, kRowBytes}, {-1, kRowBytes}, {10, 0}, {10, -5}, {600, 0}};
  for (const auto& c : cases) {
    CRowStore store;
    EXPECT_EQ(store.Init(c[0], c[1]), 0) << c[0] << " x " << c[1];
  }
  EXPECT_TRUE(m_tmp.EntriesStartingWith("PNG$").empty());
}

// A store whose slots and window would exceed the row memory budget
// fails Init at once, before any slot or file is made, with the reason; one
// that fills it exactly is made.
TEST_F(RowStoreTest, StoresBeyondTheRowMemoryBudgetFailInit) {
  constexpr int32_t kTwoMiB = int32_t{1} << 21;  // 512 x 2 MiB = the budget
  // 511 slots and a window of one row in slot 0's place: 512 rows of this size fill the budget.
  constexpr int32_t kTallestFit = static_cast<int32_t>(kRowMemoryBudget / 512);
  struct Case {
    int32_t rowCount;
    int32_t rowBytes;
    bool fits;
  } cases[] = {
      {512, kTwoMiB, true},
      {512, kTwoMiB + 1, false},
      {513, kTallestFit, true},
      {513, kTallestFit + 1, false},
      {100000, int32_t{1} << 28, false},
      {2, int32_t{1} << 30, false},
      {1, int32_t{1} << 30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rowCount << " x " << c.rowBytes);
    EXPECT_EQ(FitsRowMemory(CRowStore::MemoryFor(c.rowCount, c.rowBytes)), c.fits);
    if (c.fits) continue;
    CRowStore store;
    const long before = FioAllocationCount();
    EXPECT_EQ(store.Init(c.rowCount, c.rowBytes), 0);
    EXPECT_EQ(FioAllocationCount(), before);
    EXPECT_EQ(store.Failure(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  }
  EXPECT_TRUE(m_tmp.EntriesStartingWith("PNG$").empty());
  CRowStore fitting;
  EXPECT_EQ(fitting.Init(512, kTwoMiB), 1);
}

TEST_F(RowStoreTest, MemoryCountsSlotsAndAWindowOfWholeRows) {
  struct Case {
    uint64_t rowCount;
    uint64_t rowBytes;
    uint64_t bytes;
  } cases[] = {
      {1, 10, 10},
      {512, 37, 512 * 37},
      {513, 37, 511 * 37 + 1048576 / 37 * 37},
      {100000, 1048576, 512 * 1048576},
      {100000, 3000000, 512 * uint64_t{3000000}},
      {UINT32_MAX, uint64_t{1} << 60, UINT64_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CRowStore::MemoryFor(c.rowCount, c.rowBytes), c.bytes)
        << c.rowCount << " x " << c.rowBytes;
  }
}

TEST_F(RowStoreTest, InitTwiceFails) {
  CRowStore store;
  ASSERT_EQ(store.Init(10, kRowBytes), 1);
  EXPECT_EQ(store.Init(10, kRowBytes), 0);
}

TEST_F(RowStoreTest, UnusableTemporaryDirectoryFailsInit) {
  std::filesystem::path readOnly = m_tmp.Path() / "read-only";
  std::filesystem::create_directory(readOnly);
  ASSERT_EQ(chown(readOnly.c_str(), fio_test::UnprivilegedUser(), static_cast<gid_t>(-1)), 0);
  chmod(readOnly.c_str(), 0500);
  // With TMP naming no directory the store would fall back to TMPDIR or the
  // system's directory, so these directories exist but take no new file.
  struct Case {
    const char* name;
    std::string tmp;
  } cases[] = {
      {"a directory in which no file can be made", "/proc"},
      {"a directory without write permission", readOnly.string()},
  };
  struct Outcome {
    int tallInit;
    int shortInit;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Permission bits bind only a user without privileges.
    const std::optional<Outcome> outcome = fio_test::RunUnprivileged<Outcome>([&] {
      CTempDirectory::PointTmpAt(c.tmp);
      CRowStore store;
      // Up to 512 rows never need the directory.
      CRowStore small;
      return Outcome{store.Init(513, kRowBytes), small.Init(512, kRowBytes)};
    });
    ASSERT_TRUE(outcome.has_value()) << "the check did not run as an unprivileged user";
    EXPECT_EQ(outcome->tallInit, 0);
    EXPECT_EQ(outcome->shortInit, 1);
    EXPECT_TRUE(std::filesystem::is_empty(readOnly));
  }
  EXPECT_EQ(m_tmp.EntriesStartingWith("PNG$").size(), 0u);
}

TEST_F(RowStoreTest, TmpThatNamesNoDirectoryGivesWayToTmpdir) {
  std::filesystem::path plainFile = m_tmp.Path() / "not-a-directory";
  std::ofstream(plainFile) << "x";
  CFallbackTempDirectory fallback(m_tmp.Path() / "fallback");
  for (const std::filesystem::path& tmp : {m_tmp.Path() / "missing", plainFile}) {
    SCOPED_TRACE(tmp.string());
    CTempDirectory::PointTmpAt(tmp.string());
    {
      CRowStore store;
      ASSERT_EQ(store.Init(513, kRowBytes), 1);
      EXPECT_EQ(std::filesystem::path(store.BackingFileName()).parent_path(), fallback.Path());
      // Row 512 evicts row 0 to the file, from which it is read back.
      for (int32_t row = 0; row < 513; ++row) WriteRow(store, row, 0);
      EXPECT_EQ(ReadRow(store, 0), Pattern(0, 0));
    }
    EXPECT_TRUE(std::filesystem::is_empty(fallback.Path()));
  }
  CTempDirectory::PointTmpAt(m_tmp.Path().string());
}

TEST_F(RowStoreTest, AllocationFailureAtAnySlotFailsInit) {
  for (long nth : {1L, 2L, 300L, 512L}) {
    SCOPED_TRACE(nth);
    {
      CRowStore store;
      FioFailNthAllocation(nth);
      EXPECT_EQ(store.Init(600, kRowBytes), 0);
      FioFailNthAllocation(0);
    }
    EXPECT_TRUE(m_tmp.EntriesStartingWith("PNG$").empty());
  }
  EXPECT_EQ(CException::LiveObjects(), 0);
}

// A window of many one-byte rows reaches past the largest row number when it
// starts near the top of the tallest store; a scan in order there reads only
// the rows that exist.
TEST_F(RowStoreTest, WindowNearTheLargestRowNumberReadsTheRowsThatExist) {
  constexpr int32_t kRows = INT32_MAX;
  CRowStore store;
  ASSERT_EQ(store.Init(kRows, 1), 1);
  for (int32_t row = 0; row < CRowStore::MaxRowSlots; ++row) {
    *store.GetRow(row, true) = 0x11;
    store.ReleaseRow(row, true);
  }
  *store.GetRow(kRows - 3, true) = 0x5A;
  store.ReleaseRow(kRows - 3, true);
  // Follows row kRows - 3, so the rest of the window comes along: two rows.
  EXPECT_EQ(*store.GetRow(kRows - 2, false), 0);
  EXPECT_EQ(*store.GetRow(kRows - 1, false), 0);
  EXPECT_EQ(*store.GetRow(kRows - 3, false), 0x5A);
  EXPECT_EQ(store.Failure(), static_cast<DWORD>(NO_ERROR));
}

TEST_F(RowStoreTest, RowOutsideTheImageRaisesAFileException) {
  CRowStore store;
  ASSERT_EQ(store.Init(513, kRowBytes), 1);
  for (int32_t row = 0; row < 512; ++row) WriteRow(store, row, 0);
  for (int32_t row : {513, -1}) {
    CTryFrame frame;
    bool fileFailure = false;
    try {
      store.GetRow(row, false);
    } catch (CException* exception) {
      fileFailure = dynamic_cast<CFileException*>(exception) != nullptr;
      frame.Catch(exception);
    }
    EXPECT_TRUE(fileFailure) << row;
  }
  // The store stays usable.
  EXPECT_EQ(ReadRow(store, 0), Pattern(0, 0));
}

}  // namespace
