// Rows from the host to the file: the requests the writer makes, the
// conversions of host rows, and the pixels that a decoder finds in the file.
#include <gtest/gtest.h>

#include "records/host_data_type.h"
#include "support/reference_png.h"
#include "write/row_conversion.h"
#include "write_harness.h"

namespace {

// Each value holds three five-bit components: red in bits 10 to 14, green in bits 5 to 9, blue in
// bits 0 to 4. The expected byte is the component times 8, so 0x5295 splits into 20, 20, 21 and
// becomes 160, 160, 168. Bit 15 is ignored: 0x8001 gives the same colour as 0x0001.
TEST(ExpandHiColorRowTest, FiveBitComponentsFillTheHighBits) {
  struct Case {
    uint16_t value;
    Bytes rgb;
  };
  const Case cases[] = {
      {0x7FFF, {248, 248, 248}}, {0x0000, {0, 0, 0}},   {0xFFFF, {248, 248, 248}},
      {0x7C00, {248, 0, 0}},     {0x03E0, {0, 248, 0}}, {0x001F, {0, 0, 248}},
      {0x0421, {8, 8, 8}},       {0x8001, {0, 0, 8}},   {0x5295, {160, 160, 168}},
  };
  // All values in one row, expanded in place.
  Bytes row(3 * std::size(cases), 0xEE);
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The values lie low byte first and packed at the start of the row: nine pixels fill 18 of the
    // 27 bytes, and the rest is room to grow into.
    row[2 * i] = static_cast<uint8_t>(cases[i].value);
    row[2 * i + 1] = static_cast<uint8_t>(cases[i].value >> 8);
  }
  // Source and result overlap here. Pixel 1 is written to bytes 3 to 5, while pixel 2 is read from
  // bytes 4 and 5, so an expansion that ran from the left without saving what it overwrites would
  // spoil later pixels and fail the loop below.
  ExpandHiColorRow(row.data(), static_cast<uint32_t>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(Bytes(row.begin() + 3 * i, row.begin() + 3 * i + 3), cases[i].rgb)
        << std::hex << cases[i].value;
  }
}

// The result takes bytes 0 to 2, so the filler 0xEE is replaced, while 0xA1 to 0xA3 lie behind the
// row and have to survive.
TEST(ExpandHiColorRowTest, OnePixelRowStopsAfterPixelZero) {
  Bytes row = {0xFF, 0x7F, 0xEE, 0xA1, 0xA2, 0xA3};
  ExpandHiColorRow(row.data(), 1);
  EXPECT_EQ(row, (Bytes{248, 248, 248, 0xA1, 0xA2, 0xA3}));
}

// Colour type 6 has three colour bytes before each alpha byte, type 4 has one. The colour row is
// widened in place, and alpha comes from a buffer of its own.
TEST(InterleaveAlphaSamplesTest, AlphaFollowsEachPixelsColour) {
  struct Case {
    int colorType;
    uint32_t width;
    Bytes colour;
    Bytes alpha;
    Bytes interleaved;
  };
  const Case cases[] = {
      {6, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 20, 30}, {1, 2, 3, 10, 4, 5, 6, 20, 7, 8, 9, 30}},
      {4, 3, {1, 2, 3}, {10, 20, 30}, {1, 10, 2, 20, 3, 30}},
      {6, 1, {1, 2, 3}, {10}, {1, 2, 3, 10}},
      {4, 1, {1}, {10}, {1, 10}},
  };
  for (const Case& c : cases) {
    Bytes row = c.colour;
    // The row gets its final size plus two guard bytes. For type 6 and width 3 that is 9 colour
    // bytes, 3 bytes to grow into and 2 guards, 14 in all; the expected row carries the same
    // guards, so a write past the end shows up.
    row.resize(c.interleaved.size() + 2, 0xEE);
    InterleaveAlphaSamples(row.data(), c.alpha.data(), c.colorType, c.width);
    Bytes expected = c.interleaved;
    expected.resize(row.size(), 0xEE);
    EXPECT_EQ(row, expected) << c.colorType << " " << c.width;
  }
}

TEST(RowRequestTest, EachRowIsAskedForColourThenAlpha) {
  CWriteTarget target;
  const HostImage image = MakeHostImage(HDT_GRAY8, 6, 3, true);
  CHostRecord record(image);
  CRowSupplier rows(image);
  ASSERT_EQ(WriteFileAt(target.Path(), record.Handle(), rows, PngSettings{}), 1);
  // Three rows with two requests each. This has to be an ASSERT, because the loop indexes the
  // requests up to 5.
  ASSERT_EQ(rows.Requests().size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    const RowRequest& r = rows.Requests()[i];
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, static_cast<int32_t>(i / 2));
    EXPECT_EQ(r.pixelCount, 6);
    EXPECT_EQ(r.rowSpan, 1);
    EXPECT_EQ(r.rowFlags, ROWF_ROW);
    EXPECT_EQ(r.reserved, -1);
    EXPECT_EQ(r.channel, i % 2 == 0 ? ROWCH_COLOR : ROWCH_ALPHA);
  }
}

// Seven passes over five rows make 35 requests, whatever the width: even a one-pixel image, which
// has no pixels in some passes, is asked for each row in each pass. The indexed image is marked as
// having alpha, yet no alpha request is expected for it.
TEST(RowRequestTest, InterlacedImageAsksForEveryRowInEveryPass) {
  struct Case {
    uint32_t dataType;
    bool hasAlpha;
    int32_t width;
    size_t colorRequests;
    size_t alphaRequests;
  };
  const Case cases[] = {
      {HDT_RGB24, false, 4, 35, 0},
      {HDT_RGB24, true, 4, 35, 35},
      {HDT_GRAY8, true, 1, 35, 35},
      {HDT_INDEX8, true, 9, 35, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dataType << " alpha " << c.hasAlpha);
    CWriteTarget target;
    CHostPalette palette({RGB(0, 0, 0), RGB(255, 255, 255)});
    HostImage image = MakeHostImage(c.dataType, c.width, 5, c.hasAlpha, 2);
    image.palette = palette.Value();
    CHostRecord record(image);
    CRowSupplier rows(image);
    PngSettings settings;
    settings.interlace = 1;
    ASSERT_EQ(WriteFileAt(target.Path(), record.Handle(), rows, settings), 1);
    EXPECT_EQ(rows.CountRequests(ROWCH_COLOR), c.colorRequests);
    EXPECT_EQ(rows.CountRequests(ROWCH_ALPHA), c.alphaRequests);
    // With alpha, two successive requests share a row. Request 11 is then row step 5, which wraps
    // to row 0: the alpha half of the first row in the second pass.
    const size_t perRow = c.hasAlpha && c.alphaRequests > 0 ? 2 : 1;
    for (size_t i = 0; i < rows.Requests().size(); ++i) {
      EXPECT_EQ(rows.Requests()[i].top, static_cast<int32_t>((i / perRow) % 5)) << i;
    }
  }
}

// Request indexes count colour and alpha requests together, from 0.
TEST(RowRequestTest, RefusedRowLeavesAFileWithoutEnd) {
  struct Case {
    const char* name;
    bool hasAlpha;
    int32_t interlace;
    size_t refuseAt;
    INT_PTR refusal;
  };
  // With five rows, 2 * 5 + 1 skips two whole passes and lands on row 1 of the third. With alpha
  // each row counts twice and the final + 1 picks its alpha half, which gives 23.
  const Case cases[] = {
      {"first row", false, 0, 0, 0},
      {"first row, -1", false, 0, 0, -1},
      {"pass 3, row 1", false, 1, 2 * 5 + 1, 0},
      {"pass 3, row 1 alpha", true, 1, 2 * (2 * 5 + 1) + 1, -1},
      {"last row of last pass", false, 1, 7 * 5 - 1, 0},
      {"last alpha row", true, 0, 2 * 5 - 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWriteTarget target;
    const HostImage image = MakeHostImage(HDT_RGB24, 40, 5, c.hasAlpha);
    CHostRecord record(image);
    CRowSupplier rows(image);
    rows.RefuseAt(c.refuseAt, c.refusal);
    PngSettings settings;
    settings.interlace = c.interlace;
    // A refusal of 0 and one of -1 both have to end in -1 for the caller, and the refused request
    // has to be the last one made.
    EXPECT_EQ(WriteFileAt(target.Path(), record.Handle(), rows, settings), -1);
    EXPECT_EQ(rows.Requests().size(), c.refuseAt + 1);

    const PngFileChunks file = ParseChunks(target.Contents());
    EXPECT_TRUE(file.signature);
    EXPECT_EQ(file.trailingBytes, 0u);
    EXPECT_EQ(file.First("IEND"), nullptr);
    EXPECT_EQ(file.All("tEXt").size(), 2u);
    ASSERT_FALSE(file.chunks.empty());
    const std::string last = file.chunks.back().type;
    // The chunks written so far are complete, but which one comes last depends on whether image
    // data had reached the file before the refusal.
    EXPECT_TRUE(last == "IDAT" || last == "tEXt") << last;
  }
}

// The expected colour row in the file for a host row.
Bytes ExpectedColorRow(const HostImage& image, const Bytes& hostRow) {
  // The host's two bytes per pixel become three in the file, so the expected row is computed here
  // independently of ExpandHiColorRow.
  if (image.dataType == HDT_RGB16) {
    Bytes rgb;
    for (size_t i = 0; i + 1 < hostRow.size(); i += 2) {
      const unsigned v = hostRow[i] | (hostRow[i + 1] << 8);
      rgb.push_back(static_cast<uint8_t>(((v >> 10) & 31) * 8));
      rgb.push_back(static_cast<uint8_t>(((v >> 5) & 31) * 8));
      rgb.push_back(static_cast<uint8_t>((v & 31) * 8));
    }
    return rgb;
  }
  // Unused bits of the last byte are expected as 0. Width 11 uses 3 bits of it, so the mask is
  // 0xE0. A width divisible by 8 has to stay out of this branch: the shift would be 8 and the mask
  // 0, which would wipe a full byte.
  if (image.dataType == HDT_BW1 && image.width % 8 != 0) {
    Bytes packed = hostRow;
    packed.back() &= static_cast<uint8_t>(0xFF << (8 - image.width % 8));
    return packed;
  }
  return hostRow;
}

TEST(DecodedPixelsTest, FileHoldsTheHostsRows) {
  struct Case {
    uint32_t dataType;
    bool hasAlpha;
    int32_t width;
    int bitDepth;
    int colorType;
  };
  const Case cases[] = {
      {HDT_RGB24, false, 7, 8, 2},  {HDT_RGB24, true, 7, 8, 6},   {HDT_RGB16, false, 7, 8, 2},
      {HDT_RGB16, true, 1, 8, 6},   {HDT_GRAY8, false, 7, 8, 0},  {HDT_GRAY8, true, 7, 8, 4},
      {HDT_INDEX8, false, 7, 8, 3}, {HDT_INDEX4, false, 3, 4, 3}, {HDT_BW1, false, 11, 1, 0},
      {HDT_BW1, false, 16, 1, 0},
  };
  std::vector<COLORREF> colors;
  for (int i = 0; i < 16; ++i) colors.push_back(RGB(i * 16, 255 - i, i));
  CHostPalette palette(colors);
  for (const Case& c : cases) {
    // Interlacing changes the order of pixels in the file but not the decoded image, so both runs
    // are compared with the same rows.
    for (int32_t interlace : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.dataType << " alpha " << c.hasAlpha << " width "
                                      << c.width << " interlace " << interlace);
      CWriteTarget target;
      HostImage image = MakeHostImage(c.dataType, c.width, 9, c.hasAlpha, 16);
      image.palette = palette.Value();
      PngSettings settings;
      settings.interlace = interlace;
      ASSERT_EQ(WriteImageAt(target.Path(), image, settings), 1);

      ReferenceImage decoded;
      std::string error;
      ASSERT_TRUE(DecodeReferencePngFile(target.Path(), &decoded, &error)) << error;
      EXPECT_EQ(decoded.width, static_cast<uint32_t>(c.width));
      EXPECT_EQ(decoded.height, 9u);
      EXPECT_EQ(decoded.bitDepth, c.bitDepth);
      EXPECT_EQ(decoded.colorType, c.colorType);
      EXPECT_EQ(decoded.interlaced, interlace != 0);
      ASSERT_EQ(decoded.colorRows.size(), 9u);
      for (size_t y = 0; y < 9; ++y) {
        EXPECT_EQ(decoded.colorRows[y], ExpectedColorRow(image, image.colorRows[y])) << y;
      }
      EXPECT_EQ(decoded.alphaRows, image.alphaRows);
    }
  }
}

// A record whose bitsPerPixel is too small for its data type: the host's row
// is copied as the record sizes it, the rest of the row is 0, and the codec,
// which reads one byte per packed index, never reads past the row buffer.
TEST(DecodedPixelsTest, BitsPerPixelBelowTheDataTypeKeepsTheCodecInsideTheRow) {
  struct Case {
    int32_t width;
    int32_t bitsPerPixel;
  };
  const Case cases[] = {{15420, 7}, {15, 1}, {33, 3}};
  std::vector<COLORREF> colors;
  for (int i = 0; i < 16; ++i) colors.push_back(RGB(i, i, i));
  CHostPalette palette(colors);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " pixels at " << c.bitsPerPixel << " bits");
    CWriteTarget target;
    HostImage image = MakeHostImage(HDT_INDEX4, c.width, 2, false, 16);
    image.bitsPerPixel = c.bitsPerPixel;
    // Rounds the bits up to whole bytes: 15 pixels at 1 bit give 2 bytes, 33 at 3 bits give 13,
    // and 15420 at 7 bits give 13493.
    const size_t hostRowBytes = (static_cast<size_t>(c.bitsPerPixel) * c.width + 7) / 8;
    for (Bytes& row : image.colorRows) row.resize(hostRowBytes);
    image.palette = palette.Value();
    ASSERT_EQ(WriteImageAt(target.Path(), image, PngSettings{}), 1);

    ReferenceImage decoded;
    std::string error;
    ASSERT_TRUE(DecodeReferencePngFile(target.Path(), &decoded, &error)) << error;
    ASSERT_EQ(decoded.colorRows.size(), 2u);
    for (size_t y = 0; y < 2; ++y) {
      Bytes expected = image.colorRows[y];
      // The decoded row has one byte per pixel, so for width 15 the 2 host bytes are followed by
      // 13 zeros.
      expected.resize(static_cast<size_t>(c.width), 0);
      EXPECT_EQ(decoded.colorRows[y], expected) << y;
    }
  }
}

// The bytes FF 7F form 0x7FFF, the largest value of all three components. Since 31 * 8 is 248,
// white does not reach 255; a conversion that copied high bits into the low ones would fail here.
TEST(DecodedPixelsTest, HiColorWhiteBecomes248) {
  CWriteTarget target;
  HostImage image;
  image.dataType = HDT_RGB16;
  image.width = 1;
  image.height = 1;
  image.bitsPerPixel = 16;
  image.colorRows = {{0xFF, 0x7F}};
  ASSERT_EQ(WriteImageAt(target.Path(), image, PngSettings{}), 1);
  ReferenceImage decoded;
  std::string error;
  ASSERT_TRUE(DecodeReferencePngFile(target.Path(), &decoded, &error)) << error;
  ASSERT_EQ(decoded.colorRows.size(), 1u);
  EXPECT_EQ(decoded.colorRows[0], (Bytes{248, 248, 248}));
}

}  // namespace
