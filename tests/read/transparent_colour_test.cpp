// The transparent colour that inspection reports against the rows that reading
// delivers: it must be the value in which the transparent pixels arrive.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/exceptions.h"
#include "read/image_reader.h"
#include "records/host_data_type.h"
#include "records/host_records.h"
#include "support/host_file.h"
#include "support/inspected_record.h"
#include "support/png_builder.h"
#include "support/reference_png.h"
#include "support/row_collector.h"
#include "support/temp_directory.h"

namespace {

struct TransparentRead {
  bool valid = false;
  COLORREF transparent = 0;
  COLORREF tableEntry = 0;
  uint32_t dataType = 0;
  std::vector<std::vector<uint8_t>> rows;
};

// Inspects the file, then reads its colour rows with the record, as the host does.
TransparentRead InspectAndRead(const std::string& path) {
  TransparentRead read;
  CHostFile host(path);
  CInspectedRecord record(host.Get());
  EXPECT_NE(record.Get(), nullptr);
  if (record.Get() == nullptr) return read;
  read.valid = record.Field<FileData::TransparentColorValid>() != 0;
  read.transparent =
      RGB(record.Field<FileData::TransparentRed>(), record.Field<FileData::TransparentGreen>(),
          record.Field<FileData::TransparentBlue>());
  {
    CLockedBlock locked(record.Get());
    read.tableEntry = TransparencyTable::GetEntryColor(locked.View(), 0);
  }
  read.dataType = record.Field<FileData::DataType>();
  CRowCollector collector(record.Field<FileData::BitsPerPixel>(), record.Field<FileData::Height>(),
                          ROWCH_COLOR);
  _llseek(host.Get(), 0, 0);
  EXPECT_EQ(ReadPngFile(host.Get(), record.Get(), collector.Context(), CRowCollector::Callback()),
            1);
  read.rows = collector.ColorRows();
  return read;
}

// Pixel x of a delivered colour row as a colour: grey in all three components.
COLORREF DeliveredPixel(uint32_t dataType, const std::vector<uint8_t>& row, size_t x) {
  switch (dataType) {
    case HDT_BW1: {
      const BYTE bit = (row[x / 8] >> (7 - x % 8)) & 1;
      return RGB(bit, bit, bit);
    }
    case HDT_RGB24:
      return RGB(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
    default:
      return RGB(row[x], row[x], row[x]);
  }
}

bool SomePixelIs(const TransparentRead& read, COLORREF color, uint32_t width) {
  for (const std::vector<uint8_t>& row : read.rows) {
    for (uint32_t x = 0; x < width; ++x) {
      if (DeliveredPixel(read.dataType, row, x) == color) return true;
    }
  }
  return false;
}

class TransparentColourTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(CException::LiveObjects(), 0); }
  CTempDirectory m_tmp;
};

// Images whose every pixel is the tRNS sample, in each colour type and depth.
TEST_F(TransparentColourTest, IsTheValueOfTheTransparentPixelsAsDelivered) {
  constexpr uint32_t kWidth = 9;
  struct Case {
    const char* name;
    int colorType;
    int bitDepth;
    PngBytes tRNS;
    PngBytes pixel;  // the bytes of one pixel, or of 8 / bitDepth pixels below 8 bits
    COLORREF expected;
  };
  const Case cases[] = {
      {"RGB 8, as the PNG standard has it",
       2,
       8,
       {0, 10, 0, 20, 0, 30},
       {10, 20, 30},
       RGB(10, 20, 30)},
      {"RGB 8, as the module wrote it before",
       2,
       8,
       {10, 0, 20, 0, 30, 0},
       {10, 20, 30},
       RGB(10, 20, 30)},
      {"RGB 8, black", 2, 8, {0, 0, 0, 0, 0, 0}, {0, 0, 0}, RGB(0, 0, 0)},
      {"RGB 16", 2, 16, {10, 11, 20, 21, 30, 31}, {10, 11, 20, 21, 30, 31}, RGB(10, 20, 30)},
      {"grey 1", 0, 1, {0, 1}, {0xFF}, RGB(1, 1, 1)},
      {"grey 1, black", 0, 1, {0, 0}, {0x00}, RGB(0, 0, 0)},
      {"grey 2", 0, 2, {0, 2}, {0xAA}, RGB(170, 170, 170)},
      {"grey 4, white", 0, 4, {0, 15}, {0xFF}, RGB(255, 255, 255)},
      {"grey 4, bits beyond the depth", 0, 4, {0x01, 0xF7}, {0x77}, RGB(119, 119, 119)},
      {"grey 8", 0, 8, {0, 200}, {200}, RGB(200, 200, 200)},
      {"grey 16", 0, 16, {0x12, 0x34}, {0x12, 0x34}, RGB(0x12, 0x12, 0x12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPngBuilder builder;
    builder.Ihdr(kWidth, 2, c.bitDepth, c.colorType).Chunk("tRNS", c.tRNS);
    builder.Idat(
        RawImageData(kWidth, 2, c.bitDepth, c.colorType, false,
                     [&](int, uint32_t, size_t i) { return c.pixel[i % c.pixel.size()]; }));
    CTempPngFile file(builder.Iend().Bytes());
    const TransparentRead read = InspectAndRead(file.Path());
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_TRUE(read.valid);
    EXPECT_EQ(read.transparent, c.expected);
    EXPECT_EQ(read.tableEntry, c.expected);
    for (const std::vector<uint8_t>& row : read.rows) {
      for (uint32_t x = 0; x < kWidth; ++x) {
        ASSERT_EQ(DeliveredPixel(read.dataType, row, x), read.transparent) << "pixel " << x;
      }
    }
  }
}

TEST_F(TransparentColourTest, PngSuiteFilesWithATransparentColour) {
  struct Case {
    const char* file;
    COLORREF expected;
  };
  const Case cases[] = {
      {"tbrn2c08.png", RGB(255, 255, 255)},  // RGB 8: the low-order bytes
      {"tbbn0g04.png", RGB(255, 255, 255)},  // grey 4: value 15, scaled as the rows are
      {"tbbn2c16.png", RGB(255, 255, 255)},  // RGB 16: the high-order bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = (std::filesystem::path(FIO_PNGSUITE_DIR) / c.file).string();
    const TransparentRead read = InspectAndRead(path);
    EXPECT_TRUE(read.valid);
    EXPECT_EQ(read.transparent, c.expected);
    EXPECT_EQ(read.tableEntry, c.expected);
    EXPECT_TRUE(SomePixelIs(read, read.transparent, 32)) << "no pixel is the transparent colour";
    // The reference decoder gives the tRNS sample, and no other, as the expected
    // colour: so every transparent pixel arrives as exactly the transparent colour.
    ReferenceImage reference;
    std::string error;
    ASSERT_TRUE(DecodeReferencePngFile(path, &reference, &error)) << error;
    EXPECT_EQ(read.rows, reference.colorRows);
  }
}

}  // namespace
