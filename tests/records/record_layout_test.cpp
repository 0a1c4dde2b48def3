/*
 * Pins the byte layout of the host's records and the rules by which CRecordView and CLockedBlock
 * reach them. Offsets are compared with literal numbers, so a field that moves fails here. The
 * view is then tried over plain byte vectors for byte order, bounds and text handling, and the
 * last test follows a global block's lock count through the life of a CLockedBlock.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "records/host_records.h"

namespace {

// Table entries are 8 bytes apart, with the first opacity 12 bytes into the table at 736. The
// opacity of entry 255 is therefore at 736 + 12 + 2040 = 2788, just before interlaced at 2792.
TEST(RecordLayout, FieldsSitAtTheHostOffsets) {
  struct Case {
    const char* name;
    SIZE_T offset;
    SIZE_T expected;
  };
  const Case cases[] = {
      {"formatName", FormatInfo::FormatName::offset, 32},
      {"presetWord92", FormatInfo::PresetWord92::offset, 92},
      {"descriptionText", FileData::DescriptionText::offset, 309},
      {"fileSize", FileData::FileSize::offset, 568},
      {"bitsPerPixel", FileData::BitsPerPixel::offset, 588},
      {"dataType", FileData::DataType::offset, 608},
      {"palette", FileData::Palette::offset, 612},
      {"extensionSize", FileData::ExtensionSize::offset, 684},
      {"hasAlpha", FileData::HasAlpha::offset, 712},
      {"transparentBlue", FileData::TransparentBlue::offset, 719},
      {"table count", TransparencyTable::Count::offset, 736},
      {"table colorCount", TransparencyTable::ColorCount::offset, 740},
      {"entry 255 opacity", TransparencyTable::EntryOpacityOffset(255), 736 + 12 + 8 * 255},
      {"interlaced", FileData::Interlaced::offset, 2792},
  };
  for (const Case& c : cases) EXPECT_EQ(c.offset, c.expected) << c.name;
}

// Width covers bytes 592 to 595, so 0x01020304 puts 0x04 first and 0x01 last.
TEST(RecordView, ReadsAndWritesLittleEndianUnaligned) {
  std::vector<BYTE> bytes(FileData::kSize, 0);
  CRecordView record(bytes.data(), bytes.size());
  record.Set<FileData::Width>(0x01020304);
  record.Set<FileData::PresetWord682>(0xBEEF);
  EXPECT_EQ(bytes[592], 0x04);
  EXPECT_EQ(bytes[595], 0x01);
  EXPECT_EQ(bytes[682], 0xEF);
  EXPECT_EQ(bytes[683], 0xBE);
  EXPECT_EQ(record.Get<FileData::Width>(), 0x01020304);
}

TEST(RecordView, NeverTouchesBytesBeyondTheBlock) {
  // The block ends in the middle of the width field: reads give 0, writes are dropped.
  std::vector<BYTE> storage(600, 0xAA);
  // The view is told of 594 bytes while the storage has 600, so a stray write lands in owned
  // memory and shows as a changed 0xAA.
  CRecordView record(storage.data(), 594);
  EXPECT_FALSE(record.Holds<FileData::Width>());
  EXPECT_EQ(record.Get<FileData::Width>(), 0);
  record.Set<FileData::Width>(7);
  record.SetText<FileData::Transparency>("x");
  // Starts at 592, not 594: a value that does not fit must not be stored in part either.
  for (SIZE_T i = 592; i < storage.size(); ++i) EXPECT_EQ(storage[i], 0xAA) << i;
  char text[9] = "sentinel";
  record.GetText<FileData::HostArea720>(text, sizeof text);
  EXPECT_STREQ(text, "");
}

// AuthorText is four bytes wide, so "Tamso" keeps three characters and a terminator.
TEST(RecordView, TextFieldsAreCutToTheirWidthAndZeroPadded) {
  std::vector<BYTE> bytes(FileData::kSize, 0x55);
  CRecordView record(bytes.data(), bytes.size());
  record.SetText<FileData::AuthorText>("Tamso");
  EXPECT_EQ(std::memcmp(&bytes[264], "Tam\0", 4), 0);
  EXPECT_EQ(bytes[268], 0x55);  // the next field is untouched

  record.SetText<FileData::SoftwareText>("ab");
  // The old 0x55 bytes must be cleared up to DescriptionText at 309, not just the one after the
  // text.
  for (SIZE_T i = 270; i < 309; ++i) EXPECT_EQ(bytes[i], 0) << i;

  struct Case {
    SIZE_T outSize;
    const char* expected;
  };
  // The size includes the terminator, so a buffer of 2 holds only "a". The array has 41 bytes so
  // that the byte after the largest size, 40, can be checked too.
  const Case cases[] = {{1, ""}, {2, "a"}, {3, "ab"}, {40, "ab"}};
  for (const Case& c : cases) {
    char out[41];
    std::memset(out, 'X', sizeof out);
    record.GetText<FileData::SoftwareText>(out, c.outSize);
    EXPECT_STREQ(out, c.expected) << c.outSize;
    EXPECT_EQ(out[c.outSize], 'X') << "wrote past the buffer of " << c.outSize;
  }
}

// All four bytes of the field are text here, so the terminator in the output has to come from
// GetText itself.
TEST(RecordView, AnUnterminatedFieldReadsAtMostItsWidth) {
  std::vector<BYTE> bytes(FileData::kSize, 'z');
  CRecordView record(bytes.data(), bytes.size());
  char out[64];
  record.GetText<FileData::AuthorText>(out, sizeof out);
  EXPECT_STREQ(out, "zzzz");
}

// The lock count is 1 inside the scope and 0 after it. GlobalFree returns null on success. A null
// handle gives an unlocked object whose view reads 0.
TEST(CLockedBlock, LocksForItsLifetime) {
  HGLOBAL block = GlobalAlloc(GHND, FileData::kSize);
  ASSERT_NE(block, nullptr);
  {
    CLockedBlock locked(block);
    ASSERT_TRUE(locked.IsLocked());
    EXPECT_EQ(locked.Size(), FileData::kSize);
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 1u);
  }
  EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u);
  EXPECT_EQ(GlobalFree(block), nullptr);

  CLockedBlock none(nullptr);
  EXPECT_FALSE(none.IsLocked());
  EXPECT_EQ(none.View().Get<FileData::Width>(), 0);
}

}  // namespace
