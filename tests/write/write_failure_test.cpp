// What the writer does with short records, records it cannot write, full
// devices and exhausted memory, and what each leaves in the file and the record.
#include <gtest/gtest.h>

#include "framework/exceptions.h"
#include "platform/fault_injection.h"
#include "records/host_data_type.h"
#include "support/file_size_limit.h"
#include "write/image_writer.h"
#include "write_harness.h"

namespace {

// Scope guard for fault injection: the constructor arms the failure of the nth allocation and the
// destructor resets it with 0, also when the scope is left early. Tests keep it in a block around
// the writer call alone, so that reading the file back and the test macros allocate normally.
class AllocationFailure {
 public:
  explicit AllocationFailure(long nth) { FioFailNthAllocation(nth); }
  ~AllocationFailure() { FioFailNthAllocation(0); }
};

// Copies bytes offset to offset + width - 1, so Field(bytes, 264, 4) gives bytes 264 to 267.
// Nothing checks the range: offset + width must not exceed the record's size, so check the size
// first where it is in question.
Bytes Field(const Bytes& record, size_t offset, size_t width) {
  return Bytes(record.begin() + offset, record.begin() + offset + width);
}

TEST(ShortRecordTest, IsGrownBeforeItIsRead) {
  CWriteTarget target;
  HostImage image = MakeHostImage(HDT_RGB24, 4, 3, false);
  CHostRecord record(image, 2000);
  {
    // The inner scope ends the lock before the write, which has to grow this block.
    CLockedBlock block(record.Handle());
    CRecordView view = block.View();
    // Byte 1999 is the last one of the 2000-byte block, so the marker shows that growing keeps the
    // old contents right up to their end.
    view.SetAt<uint8_t>(1999, 0x77);
  }
  CRowSupplier rows(image);
  EXPECT_EQ(WriteFileAt(target.Path(), record.Handle(), rows, PngSettings{}), 1);
  const Bytes bytes = record.Contents();
  ASSERT_EQ(bytes.size(), FileData::kSize);
  EXPECT_EQ(bytes[1999], 0x77);
  EXPECT_EQ(Field(bytes, 2000, FileData::kSize - 2000), Bytes(FileData::kSize - 2000, 0));
  EXPECT_EQ(Field(bytes, 264, 4), (Bytes{'T', 'a', 'm', 0}));
  const PngFileChunks file = ParseChunks(target.Contents());
  // In the IHDR data, width and height take bytes 0 to 7 and the bit depth byte 8, so byte 9 is
  // the colour type; 2 means truecolour.
  EXPECT_EQ(file.chunks.at(0).data.at(9), 2);  // no alpha channel
  EXPECT_EQ(file.First("tRNS"), nullptr);
  EXPECT_NE(file.First("IEND"), nullptr);
}

// A block too short for the image's fields reads them as zero once grown: data type 0.
TEST(ShortRecordTest, TinyBlockIsGrownEvenWhenItCannotBeWritten) {
  CWriteTarget target;
  HostImage image = MakeHostImage(HDT_RGB24, 4, 3, false);
  CHostRecord record(image, 1);
  CRowSupplier rows(image);
  EXPECT_EQ(WriteFileAt(target.Path(), record.Handle(), rows, PngSettings{}), 0);
  // The result is 0, yet the block has its full size: growing comes before the data type is looked
  // at and is not undone.
  EXPECT_EQ(record.Contents(), Bytes(FileData::kSize, 0));
  EXPECT_TRUE(target.Contents().empty());
}

TEST(ShortRecordTest, BlockThatCannotBeGrownLeavesTheFileUntouched) {
  CWriteTarget target;
  HostImage image = MakeHostImage(HDT_RGB24, 4, 3, false);
  CHostRecord record(image, 2000);
  const Bytes before = record.Contents();
  CRowSupplier rows(image);
  int32_t result;
  {
    // Failing the first allocation hits the growing of the record, as the unchanged 2000-byte
    // contents below confirm.
    AllocationFailure failure(1);
    result = WriteFileAt(target.Path(), record.Handle(), rows, PngSettings{});
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(record.Contents(), before);
  EXPECT_TRUE(target.Contents().empty());
  EXPECT_TRUE(rows.Requests().empty());
  EXPECT_EQ(CException::LiveObjects(), 0);
}

TEST(BadHandleTest, RecordHandleThatIsNoBlockGivesZero) {
  CWriteTarget target;
  HostImage image = MakeHostImage(HDT_RGB24, 4, 3, false);
  CRowSupplier rows(image);
  // The freed handle is a non-null value that no longer names a block, so it tests more than a
  // null check. Avoid adding a GlobalAlloc between the free and the loop, since it could reuse the
  // value and make the handle valid again.
  HGLOBAL freed = GlobalAlloc(GHND, FileData::kSize);
  GlobalFree(freed);
  for (HGLOBAL handle : {HGLOBAL{nullptr}, freed}) {
    EXPECT_EQ(WriteFileAt(target.Path(), handle, rows, PngSettings{}), 0);
    EXPECT_TRUE(target.Contents().empty());
  }
}

TEST(BadCallbackTest, NoRowCallbackGivesZeroBeforeTheFileIsTouched) {
  CWriteTarget target;
  HostImage image = MakeHostImage(HDT_RGB24, 4, 3, false);
  CHostRecord record(image, 2000);
  const Bytes before = record.Contents();
  CRowSupplier rows(image);
  // The file is opened here because the null callback has to be passed to WritePngFile directly.
  // _lcreat leaves the file empty, so any byte found later would come from the writer.
  const HFILE file = _lcreat(target.Path().c_str(), 0);
  ASSERT_NE(file, HFILE_ERROR);
  EXPECT_EQ(WritePngFile(file, record.Handle(), rows.Context(), nullptr, PngSettings{}), 0);
  _lclose(file);
  EXPECT_TRUE(target.Contents().empty());
  EXPECT_EQ(record.Contents(), before) << "the short record is not even grown";
}

TEST(UnwritableImageTest, UnknownDataTypesGiveZeroAtOnce) {
  // The last entry sets two type bits at once, one of them the writable HDT_RGB24: the type has to
  // match as a whole value, and a test by bit mask would wrongly accept it.
  const uint32_t dataTypes[] = {0,   HDT_CMYK32, HDT_RGB32, HDT_TYPE1024, 3,
                                128, 256,        2048,      0x80000000u,  HDT_RGB24 | HDT_GRAY8};
  for (uint32_t dataType : dataTypes) {
    for (bool hasAlpha : {false, true}) {
      SCOPED_TRACE(testing::Message() << dataType << " alpha " << hasAlpha);
      CWriteTarget target;
      HostImage image = MakeHostImage(HDT_RGB24, 4, 3, hasAlpha);
      // Only the type is replaced after the image is built, so the 4 x 3 size and the other fields
      // stay valid and cannot be the cause of the refusal.
      image.dataType = dataType;
      CHostRecord record(image);
      const Bytes before = record.Contents();
      CRowSupplier rows(image);
      EXPECT_EQ(WriteFileAt(target.Path(), record.Handle(), rows, PngSettings{}), 0);
      EXPECT_TRUE(target.Contents().empty());
      EXPECT_EQ(record.Contents(), before);
      EXPECT_TRUE(rows.Requests().empty());
    }
  }
}

TEST(UnwritableImageTest, TheTallestImageThePngFormatAllowsIsWrittenUntilTheHostStops) {
  CWriteTarget target;
  HostImage image = MakeHostImage(HDT_RGB24, 4, 3, false);
  // 2147483647 is the largest dimension PNG allows. The image was built with 3 rows, so the
  // claimed height goes far beyond them.
  image.height = INT32_MAX;
  CHostRecord record(image);
  CRowSupplier rows(image);
  // -1 tells a stop by the host apart from 0, the result for a failure or a refused image.
  EXPECT_EQ(WriteFileAt(target.Path(), record.Handle(), rows, PngSettings{}), -1);
  EXPECT_FALSE(rows.Requests().empty());
  EXPECT_EQ(ParseChunks(target.Contents()).First("IEND"), nullptr);
}

TEST(UnwritableImageTest, SizesThatDoNotFitGiveZero) {
  struct Case {
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
  };
  // Besides zero and negative values, two cases have rows too big for 32 bits: 2147483647 pixels
  // at 24 bits need 6442450941 bytes, and 1000 pixels at 2147483647 bits need 268435455875.
  // INT32_MIN is there because its negation does not fit in an int32_t.
  const Case cases[] = {
      {0, 3, 24},        {-1, 3, 24},          {INT32_MIN, 3, 24}, {4, 0, 24},
      {4, -5, 24},       {4, INT32_MIN, 24},   {INT32_MAX, 1, 24}, {4, 3, -24},
      {4, 3, INT32_MIN}, {1000, 1, INT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " bpp " << c.bitsPerPixel);
    CWriteTarget target;
    HostImage image = MakeHostImage(HDT_RGB24, 4, 3, false);
    image.width = c.width;
    image.height = c.height;
    image.bitsPerPixel = c.bitsPerPixel;
    CHostRecord record(image);
    CRowSupplier rows(image);
    EXPECT_EQ(WriteFileAt(target.Path(), record.Handle(), rows, PngSettings{}), 0);
    EXPECT_TRUE(rows.Requests().empty());
    // Weaker than asking for an empty file: chunks ahead of the image data may already be written
    // when the size is refused.
    EXPECT_EQ(ParseChunks(target.Contents()).First("IDAT"), nullptr);
    EXPECT_EQ(CException::LiveObjects(), 0);
  }
}

TEST(ShortWriteTest, FullDeviceGivesZero) {
  const HostImage image = MakeHostImage(HDT_RGB24, 4, 3, false);
  CHostRecord record(image);
  CRowSupplier rows(image);
  // On Linux this device opens normally, but writes to it fail for lack of space.
  const HFILE full = _lopen("/dev/full", OF_WRITE);
  if (full == HFILE_ERROR) GTEST_SKIP() << "no /dev/full";
  // Presets a different error code, so that ERROR_DISK_FULL below can only have been set during
  // the write.
  SetLastError(ERROR_INVALID_INDEX);
  const int32_t result = WritePngFile(full, record.Handle(), rows.Context(), rows.Callback(), {});
  // Read before _lclose, which may change the last error.
  const DWORD cause = GetLastError();
  _lclose(full);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(cause, static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_TRUE(rows.Requests().empty());
  EXPECT_EQ(CException::LiveObjects(), 0);
  // The record was rewritten before the first write.
  EXPECT_EQ(Field(record.Contents(), 264, 4), (Bytes{'T', 'a', 'm', 0}));
}

TEST(ShortWriteTest, FailingWriteLeavesThePartialFile) {
  const HostImage image = MakeHostImage(HDT_RGB24, 300, 40, true);
  CWriteTarget complete;
  ASSERT_EQ(WriteImageAt(complete.Path(), image, PngSettings{}), 1);
  const Bytes whole = complete.Contents();

  // The limits cut at different places: 5 falls inside the 8-byte signature, 40 just after
  // signature and IHDR (8 + 25 = 33), and size - 3 inside the CRC that ends the 12-byte IEND
  // chunk.
  for (size_t limit : {size_t{5}, size_t{40}, whole.size() / 2, whole.size() - 3}) {
    SCOPED_TRACE(limit);
    CWriteTarget target;
    CHostRecord record(image);
    CRowSupplier rows(image);
    int32_t result;
    DWORD cause;
    {
      CFileSizeLimit sizeLimit(limit);
      result = WriteFileAt(target.Path(), record.Handle(), rows, PngSettings{});
      // Taken while the limit is still in force, since lifting it might change the last error.
      cause = GetLastError();
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(cause, static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(CException::LiveObjects(), 0);
    // The write that would pass the limit lands not at all, as on a full disk;
    // the writes before it hold the same bytes as the complete file up to its
    // tIME chunk, which may differ.
    const Bytes partial = target.Contents();
    ASSERT_LE(partial.size(), limit);
    // 8 bytes of signature, 25 of IHDR and two chunks of 18 and 21 make 72; each chunk is 12 bytes
    // plus its data. A shorter partial file is compared over its whole length.
    const size_t sameUpTo = std::min<size_t>(partial.size(), 8 + 25 + 18 + 21);
    EXPECT_EQ(Bytes(partial.begin(), partial.begin() + sameUpTo),
              Bytes(whole.begin(), whole.begin() + sameUpTo));
  }
}

// Every allocation of a write fails in turn: each gives 0, and nothing stays
// allocated (the leak checker sees the rest); the first that is not reached succeeds.
TEST(AllocationFailureTest, EachAllocationInTurnGivesZero) {
  struct Case {
    const char* name;
    uint32_t dataType;
    bool hasAlpha;
    int32_t interlace;
    SIZE_T recordSize;
  };
  const Case cases[] = {
      {"rgb24 alpha, interlaced, short record", HDT_RGB24, true, 1, 2000},
      {"index4", HDT_INDEX4, false, 0, FileData::kSize},
      {"rgb16", HDT_RGB16, false, 0, FileData::kSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CHostPalette palette({RGB(0, 0, 0), RGB(9, 9, 9), RGB(255, 255, 255)});
    HostImage image = MakeHostImage(c.dataType, 64, 24, c.hasAlpha, 3);
    image.palette = palette.Value();
    PngSettings settings;
    settings.interlace = c.interlace;
    int failures = 0;
    // No end condition, because the number of allocations is not known beforehand. If a write
    // makes 12, then nth 1 to 12 fail and 13 succeeds, which leaves the loop with 12 failures.
    for (long nth = 1;; ++nth) {
      SCOPED_TRACE(nth);
      CWriteTarget target;
      CHostRecord record(image, c.recordSize);
      CRowSupplier rows(image);
      int32_t result;
      {
        // Armed only after target, record and rows exist, so the count starts with the write
        // itself.
        AllocationFailure failure(nth);
        result = WriteFileAt(target.Path(), record.Handle(), rows, settings);
      }
      EXPECT_EQ(CException::LiveObjects(), 0);
      if (result == 1) break;
      ASSERT_EQ(result, 0);
      ++failures;
      EXPECT_EQ(ParseChunks(target.Contents()).First("IEND"), nullptr);
      // Ends the test if the write never succeeds, where the loop would otherwise run forever.
      ASSERT_LT(nth, 1000);
    }
    // Without a minimum, the test would pass without testing anything if the injection had no
    // effect: the first round would succeed and leave failures at 0.
    EXPECT_GE(failures, 4);
  }
}

}  // namespace
