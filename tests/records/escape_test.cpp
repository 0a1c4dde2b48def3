/*
 * Exercises EscapeTransparency on a global memory block laid out as a FileDataRecord: asking which
 * operations are supported, reading the table's count, and reading and writing entries. The
 * fixture builds a record with a count of 16 before each test and frees it afterwards. Tests that
 * need another signature or count free that record first and store their own in record_, so
 * teardown still has one block to free. Several tests preload output variables with marker values,
 * so that a store made by a refused operation shows.
 */
#include "records/escape.h"

#include <gtest/gtest.h>

#include <cstring>

#include "records/host_records.h"

namespace {

// A FileDataRecord block with a table of count entries, entry i = colour 0x10000 + i, opacity i.
class EscapeTest : public ::testing::Test {
 protected:
  void SetUp() override { record_ = MakeRecord(FileData::kSize, FileData::kExtensionSize, 16); }
  void TearDown() override { GlobalFree(record_); }

  // Calls SetEntry for every slot of the table whatever count says, so indices beyond count are
  // not told apart by missing data. GHND zeroes the block, so fields not set here read 0. The
  // caller owns the returned handle.
  static HGLOBAL MakeRecord(SIZE_T size, int32_t extensionSize, int32_t count) {
    HGLOBAL block = GlobalAlloc(GHND, size);
    CLockedBlock locked(block);
    CRecordView view = locked.View();
    view.Set<FileData::ExtensionSize>(extensionSize);
    view.Set<TransparencyTable::Count>(count);
    for (int32_t i = 0; i < TransparencyTable::kEntryCount; ++i) {
      TransparencyTable::SetEntry(view, i, 0x10000 + i, static_cast<BYTE>(i));
    }
    return block;
  }

  // The three values carry plain numbers or addresses depending on op, which is why outputs are
  // passed as pointers cast to INT_PTR.
  int32_t Escape(uint32_t op, INT_PTR v1, INT_PTR v2 = 0, INT_PTR v3 = 0) {
    return EscapeTransparency(record_, op, v1, v2, v3);
  }

  HGLOBAL record_ = nullptr;
};

// 65536 + 2 has the low word 2 and counts as supported, while 65536 has the low word 0 and does
// not. The call itself returns 1 either way; the answer is in the output, preloaded with a value
// that is neither 0 nor 1.
TEST_F(EscapeTest, QueryLooksAtTheLowWordOnly) {
  struct Case {
    INT_PTR code;
    int32_t supported;
  };
  const Case cases[] = {{0, 0}, {1, 1},         {2, 1},     {3, 1},
                        {4, 0}, {65536 + 2, 1}, {65536, 0}, {0xFFFF, 0}};
  for (const Case& c : cases) {
    int32_t supported = 0x5A5A5A5A;
    EXPECT_EQ(Escape(ESC_QUERY, c.code, reinterpret_cast<INT_PTR>(&supported)), 1);
    EXPECT_EQ(supported, c.supported) << c.code;
  }
}

TEST_F(EscapeTest, GetCountStoresTheTableCount) {
  int32_t count = -1;
  EXPECT_EQ(Escape(ESC_GETCOUNT, reinterpret_cast<INT_PTR>(&count)), 1);
  EXPECT_EQ(count, 16);
}

// With a count of 16 the last valid index is 15. Index 255 is a real slot of the table but is
// refused all the same, and negative indices must not slip through the comparison.
TEST_F(EscapeTest, GetEntryChecksTheIndexAgainstCount) {
  struct Case {
    INT_PTR index;
    int32_t result;
  };
  const Case cases[] = {{0, 1}, {15, 1}, {16, 0}, {-1, 0}, {255, 0}, {256, 0}, {INT32_MIN, 0}};
  for (const Case& c : cases) {
    uint32_t color = 0xDEADBEEF;
    BYTE opacity = 0x77;
    EXPECT_EQ(Escape(ESC_GETENTRY, c.index, reinterpret_cast<INT_PTR>(&color),
                     reinterpret_cast<INT_PTR>(&opacity)),
              c.result)
        << c.index;
    if (c.result) {
      EXPECT_EQ(color, 0x10000u + c.index);
      EXPECT_EQ(opacity, c.index);
    } else {
      EXPECT_EQ(color, 0xDEADBEEF);
      EXPECT_EQ(opacity, 0x77);
    }
  }
}

// The opacity 0x1FF is cut to its low byte 0xFF, which reads back as 255. Writing obeys the same
// index limits as reading.
TEST_F(EscapeTest, SetEntryKeepsTheOpacityLowByteAndIsSeenByGetEntry) {
  EXPECT_EQ(Escape(ESC_SETENTRY, 3, 0x00332211, 0x1FF), 1);
  uint32_t color = 0;
  BYTE opacity = 0;
  EXPECT_EQ(Escape(ESC_GETENTRY, 3, reinterpret_cast<INT_PTR>(&color),
                   reinterpret_cast<INT_PTR>(&opacity)),
            1);
  EXPECT_EQ(color, 0x00332211u);
  EXPECT_EQ(opacity, 255);
  EXPECT_EQ(Escape(ESC_SETENTRY, 16, 0, 0), 0);
  EXPECT_EQ(Escape(ESC_SETENTRY, -1, 0, 0), 0);
}

// The sentinel's address goes where ESC_GETCOUNT takes its output, so an unknown code handled as
// that operation would overwrite it.
TEST_F(EscapeTest, UnknownOperationsAreRefused) {
  int32_t sentinel = 0x12345678;
  for (uint32_t op : {4u, 0xFFFFFFFFu, 0x80000000u}) {
    EXPECT_EQ(Escape(op, reinterpret_cast<INT_PTR>(&sentinel)), 0) << op;
  }
  EXPECT_EQ(sentinel, 0x12345678);
}

TEST_F(EscapeTest, EveryOperationNeedsTheTableSignature) {
  GlobalFree(record_);
  // The block keeps its full size and a count of 16, so the extension size of 2056 is the only
  // reason for a refusal.
  record_ = MakeRecord(FileData::kSize, 2056, 16);
  int32_t out = 0x12345678;
  for (uint32_t op : {ESC_QUERY, ESC_GETCOUNT, ESC_GETENTRY, ESC_SETENTRY}) {
    EXPECT_EQ(Escape(op, reinterpret_cast<INT_PTR>(&out), reinterpret_cast<INT_PTR>(&out),
                     reinterpret_cast<INT_PTR>(&out)),
              0)
        << op;
  }
  EXPECT_EQ(out, 0x12345678);
}

TEST_F(EscapeTest, AnEmptyTableRefusesEveryEntry) {
  GlobalFree(record_);
  record_ = MakeRecord(FileData::kSize, FileData::kExtensionSize, 0);
  uint32_t color = 1;
  BYTE opacity = 1;
  EXPECT_EQ(Escape(ESC_GETENTRY, 0, reinterpret_cast<INT_PTR>(&color),
                   reinterpret_cast<INT_PTR>(&opacity)),
            0);
  EXPECT_EQ(Escape(ESC_SETENTRY, 0, 0, 0), 0);
}

// Index 256 is below the count of 100000 and still refused, while 255 is accepted: the limit is
// the smaller of the stored count and the table's own size.
TEST_F(EscapeTest, ACountBeyondTheTableNeverReachesPastIt) {
  GlobalFree(record_);
  record_ = MakeRecord(FileData::kSize, FileData::kExtensionSize, 100000);
  uint32_t color = 0xDEADBEEF;
  BYTE opacity = 0x77;
  EXPECT_EQ(Escape(ESC_GETENTRY, 255, reinterpret_cast<INT_PTR>(&color),
                   reinterpret_cast<INT_PTR>(&opacity)),
            1);
  EXPECT_EQ(Escape(ESC_GETENTRY, 256, reinterpret_cast<INT_PTR>(&color),
                   reinterpret_cast<INT_PTR>(&opacity)),
            0);
  EXPECT_EQ(Escape(ESC_SETENTRY, 300, 0, 0), 0);
}

// The extension size takes bytes 684 to 687 and the table's count starts at 736, so a block of 688
// bytes carries the signature but has no count to read.
TEST_F(EscapeTest, AShortBlockIsRefusedWithoutReadingPastItsEnd) {
  // Ends right after extensionSize, which carries the signature.
  HGLOBAL shortBlock = GlobalAlloc(GHND, 688);
  {
    CLockedBlock locked(shortBlock);
    CRecordView view = locked.View();
    view.Set<FileData::ExtensionSize>(FileData::kExtensionSize);
  }
  int32_t count = -1;
  EXPECT_EQ(EscapeTransparency(shortBlock, ESC_GETCOUNT, reinterpret_cast<INT_PTR>(&count), 0, 0),
            0);
  EXPECT_EQ(count, -1);
  GlobalFree(shortBlock);
}

TEST(Escape, ABadHandleIsRefused) {
  int32_t count = -1;
  EXPECT_EQ(EscapeTransparency(nullptr, ESC_GETCOUNT, reinterpret_cast<INT_PTR>(&count), 0, 0), 0);
  EXPECT_EQ(count, -1);
}

}  // namespace
