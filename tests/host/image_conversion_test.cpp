/*
 * Checks the conversion between PNM images and host rows in both directions. Going out, MakeImage
 * wraps interleaved samples in a PnmImage, EncodeImage turns it into host rows and a palette for a
 * write type, and the packed bytes are compared. Coming back, RowsOf fills one host row by hand
 * and DecodeOneRow runs it through CHostRowDecoder. Refusals arrive as CInputProblem; those of
 * EncodeImage are compared word for word, so rewording a message means changing the cases here.
 */
#include "host/images/image_conversion.h"

#include <gtest/gtest.h>

#include "host/host_failure.h"
#include "records/host_data_type.h"

namespace {

// The samples run row by row with the channels of a pixel side by side, so 2 x 1 RGB pixels need 6
// values. Nothing here checks the count against the size and kind.
PnmImage MakeImage(ImageKind kind, uint32_t width, uint32_t height, std::vector<uint8_t> samples) {
  PnmImage image;
  image.kind = kind;
  image.width = width;
  image.height = height;
  image.samples = std::move(samples);
  return image;
}

// Copies all colorRowBytes bytes of row y, so the unused bits at the end of a packed row are
// compared too and must be zero.
std::vector<uint8_t> ColorRow(const EncodedImage& encoded, int32_t y) {
  const uint8_t* row = encoded.rows.ColorRow(y);
  return {row, row + encoded.rows.colorRowBytes};
}

TEST(EncodeImage, LaysOutEachTypesRows) {
  PnmImage rgb = MakeImage(ImageKind::kRgb, 2, 1, {0xFF, 0x80, 0x07, 0x08, 0x10, 0xF8});
  PnmImage grey = MakeImage(ImageKind::kGrayscale, 3, 1, {0, 127, 128});
  struct Case {
    const char* type;
    const PnmImage& image;
    std::vector<uint8_t> row;
  };
  // In rgb16 the pixel 0xFF, 0x80, 0x07 keeps 31, 16 and 0, which is 31 * 1024 + 16 * 32 = 0x7E00,
  // stored as 00 7E. For index8 the greys 0, 127 and 128 become 0, 1 and 2 because colours are
  // numbered as they first appear.
  const Case cases[] = {
      {"rgb24", rgb, {0xFF, 0x80, 0x07, 0x08, 0x10, 0xF8}},
      // Top five bits of each component: red in bits 10-14, green 5-9, blue 0-4; little-endian.
      {"rgb16", rgb, {0x00, 0x7E, 0x5F, 0x04}},
      {"rgb24", grey, {0, 0, 0, 127, 127, 127, 128, 128, 128}},
      {"gray8", grey, {0, 127, 128}},
      {"index8", grey, {0, 1, 2}},
      // The threshold is 128; leftmost pixel in the most significant bit.
      {"bw1", grey, {0b00100000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const WriteType* type = FindWriteType(c.type);
    ASSERT_NE(type, nullptr);
    EncodedImage encoded = EncodeImage(c.image, *type, false);
    EXPECT_EQ(encoded.rows.dataType, type->dataType);
    EXPECT_EQ(ColorRow(encoded, 0), c.row);
    EXPECT_TRUE(encoded.rows.alpha.empty());
  }
}

// Ten pixels need (10 + 7) / 8 = 2 bytes, so six bits of the second byte stay zero. Row 1 begins
// on a fresh byte: pixel 12 is x = 2 there and sets bit 7 - 2 = 5.
TEST(EncodeImage, PacksBitmapRowsAcrossBytes) {
  std::vector<uint8_t> samples(10 * 2);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = (i % 3 == 0) ? 1 : 0;
  PnmImage bw = MakeImage(ImageKind::kBlackAndWhite, 10, 2, samples);
  EncodedImage encoded = EncodeImage(bw, *FindWriteType("bw1"), false);
  ASSERT_EQ(encoded.rows.colorRowBytes, 2u);
  // Row 0: pixels 0, 3, 6, 9 white; row 1 (pixels 10..19): 12, 15, 18.
  EXPECT_EQ(ColorRow(encoded, 0), (std::vector<uint8_t>{0b10010010, 0b01000000}));
  EXPECT_EQ(ColorRow(encoded, 1), (std::vector<uint8_t>{0b00100100, 0b10000000}));
}

TEST(EncodeImage, KeepsAlphaOnlyWhenAsked) {
  // Grey and alpha alternate here, (10, 200) and (20, 0). The encoder splits them into a colour
  // row and an alpha plane, and an alpha of 0 leaves its grey of 20 untouched.
  PnmImage image = MakeImage(ImageKind::kGrayscaleAlpha, 2, 1, {10, 200, 20, 0});
  EncodedImage with = EncodeImage(image, *FindWriteType("gray8"), true);
  EXPECT_EQ(ColorRow(with, 0), (std::vector<uint8_t>{10, 20}));
  EXPECT_EQ(std::vector<uint8_t>(with.rows.alpha.begin(), with.rows.alpha.end()),
            (std::vector<uint8_t>{200, 0}));
  EXPECT_TRUE(with.rows.hasAlpha);
  EncodedImage without = EncodeImage(image, *FindWriteType("gray8"), false);
  EXPECT_FALSE(without.rows.hasAlpha);
  EXPECT_TRUE(without.rows.alpha.empty());
}

TEST(EncodeImage, RefusesImagesThatDoNotFitTheTypeNamingEveryTypeThatFits) {
  // The first pixel, (5, 5, 5), is grey although the image is RGB, so the refusal has to name
  // pixel (1, 0).
  PnmImage colour = MakeImage(ImageKind::kRgb, 2, 1, {5, 5, 5, 1, 2, 3});
  PnmImage colourAlpha = MakeImage(ImageKind::kRgbAlpha, 2, 1, {5, 5, 5, 255, 1, 2, 3, 0});
  std::vector<uint8_t> ramp(17);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i);
  PnmImage seventeen = MakeImage(ImageKind::kGrayscale, 17, 1, ramp);
  // Seventeen colours of which one is grey: rgb24 and rgb16 alone take it.
  PnmImage seventeenColours = seventeen;
  seventeenColours.kind = ImageKind::kRgb;
  seventeenColours.samples.clear();
  // {i, 0, 0} is grey only for i = 0, so gray8 and bw1 drop out of the offer, while index8 has
  // room for 17 colours and stays in it.
  for (uint8_t i : ramp) seventeenColours.samples.insert(seventeenColours.samples.end(), {i, 0, 0});
  struct Case {
    const char* type;
    const PnmImage& image;
    // When true, the offer is narrowed as well: colourAlpha has just two colours, yet no index
    // type is named for it.
    bool keepAlpha;
    const char* problem;
  };
  const Case cases[] = {
      {"gray8", colour, false,
       "pixel (1, 0) has colour; gray8 takes grey images only "
       "(write it as rgb24, rgb16, index8 or index4)"},
      {"bw1", colour, false,
       "pixel (1, 0) has colour; bw1 takes grey images only "
       "(write it as rgb24, rgb16, index8 or index4)"},
      // Only a type that carries alpha keeps it.
      {"gray8", colourAlpha, true,
       "pixel (1, 0) has colour; gray8 takes grey images only (write it as rgb24 or rgb16)"},
      {"index4", seventeen, false,
       "the image has more than 16 colours, too many for index4 "
       "(write it as rgb24, rgb16, gray8, index8 or bw1)"},
      {"index4", seventeenColours, false,
       "the image has more than 16 colours, too many for index4 (write it as rgb24, rgb16 or "
       "index8)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    try {
      EncodeImage(c.image, *FindWriteType(c.type), c.keepAlpha);
      ADD_FAILURE() << "accepted";
    } catch (const CInputProblem& problem) {
      EXPECT_STREQ(problem.what(), c.problem);
    }
  }
  // Sixteen grey levels fit.
  seventeen.width = 16;
  // Width and samples shrink together, leaving greys 0 to 15. This waits until after the loop
  // because the cases refer to seventeen itself.
  seventeen.samples.pop_back();
  EXPECT_EQ(EncodeImage(seventeen, *FindWriteType("index4"), false).palette.size(), 16u);
}

// The types a refusal offers count every colour of the image: those before
// the first pixel that does not fit, in its row and in the rows after it.
TEST(EncodeImage, OffersTheTypesThatFitTheWholeImage) {
  // An RGB image of 8-pixel rows from a list of colours, each a grey level
  // when its red, green and blue are the same.
  auto rows = [](std::vector<RgbColor> colors) {
    // Fills up the last row of 8 by repeating the final colour, which adds no new colour: 21 items
    // become (21 + 7) / 8 * 8 = 24, three rows. The list must not be empty, as back() is read.
    colors.resize((colors.size() + 7) / 8 * 8, colors.back());
    std::vector<uint8_t> samples;
    for (RgbColor c : colors) samples.insert(samples.end(), {c.red, c.green, c.blue});
    return MakeImage(ImageKind::kRgb, 8, uint32_t(colors.size() / 8), samples);
  };
  // Values wrap at 256 through uint8_t, so greys(0, 300) is 300 pixels but 256 different greys;
  // with red in front that makes 257 colours, one too many for index8.
  auto greys = [](size_t first, size_t count) {
    std::vector<RgbColor> colors;
    for (size_t i = first; i < first + count; ++i)
      colors.push_back({uint8_t(i), uint8_t(i), uint8_t(i)});
    return colors;
  };
  auto join = [](std::vector<RgbColor> a, const std::vector<RgbColor>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const RgbColor red{255, 0, 0};
  struct Case {
    const char* name;
    const char* type;
    PnmImage image;
    // A std::string, so that EXPECT_EQ compares text and not pointers. Empty marks a case that
    // must be accepted.
    std::string problem;
  };
  // The pixel named follows from the place in the list: red after 17 greys is at x = 17 % 8 = 1, y
  // = 17 / 8 = 2. The offer counts colours on both sides of it: 10 greys, red and 5 more greys
  // make 16, which fits index4, while 17 greys and red make 18, which does not.
  const Case cases[] = {
      {"colour first, 20 greys after", "gray8", rows(join({red}, greys(0, 20))),
       "pixel (0, 0) has colour; gray8 takes grey images only (write it as rgb24, rgb16 or "
       "index8)"},
      {"17 greys, then colour", "gray8", rows(join(greys(0, 17), {red})),
       "pixel (1, 2) has colour; gray8 takes grey images only (write it as rgb24, rgb16 or "
       "index8)"},
      {"10 greys, colour, 5 greys after", "bw1",
       rows(join(join(greys(0, 10), {red}), greys(10, 5))),
       "pixel (2, 1) has colour; bw1 takes grey images only (write it as rgb24, rgb16, index8 or "
       "index4)"},
      {"300 colours after the first colour", "gray8", rows(join({red}, greys(0, 300))),
       "pixel (0, 0) has colour; gray8 takes grey images only (write it as rgb24 or rgb16)"},
      {"17 greys, then the first ones again", "index4", rows(join(greys(0, 17), greys(0, 40))),
       "the image has more than 16 colours, too many for index4 (write it as rgb24, rgb16, "
       "gray8, index8 or bw1)"},
      {"256 colours", "index8", rows(greys(0, 256)), ""},
      {"257 colours", "index8", rows(join(greys(0, 256), {red})),
       "the image has more than 256 colours, too many for index8 (write it as rgb24 or rgb16)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      EncodedImage encoded = EncodeImage(c.image, *FindWriteType(c.type), false);
      EXPECT_EQ(c.problem, "") << "accepted";
      // True of the one case that is accepted, greys 0 to 255. Another accepted case would need
      // its own size here.
      EXPECT_EQ(encoded.palette.size(), 256u);
    } catch (const CInputProblem& problem) {
      EXPECT_EQ(problem.what(), c.problem);
    }
  }
}

// Alpha plays no part in the default: a kind with alpha gets the same type as the kind without.
TEST(DefaultWriteType, FollowsTheInputKind) {
  EXPECT_STREQ(DefaultWriteType(ImageKind::kBlackAndWhite).name, "bw1");
  EXPECT_STREQ(DefaultWriteType(ImageKind::kGrayscale).name, "gray8");
  EXPECT_STREQ(DefaultWriteType(ImageKind::kGrayscaleAlpha).name, "gray8");
  EXPECT_STREQ(DefaultWriteType(ImageKind::kRgb).name, "rgb24");
  EXPECT_STREQ(DefaultWriteType(ImageKind::kRgbAlpha).name, "rgb24");
}

// Builds a single row without the encoder, so the decoder is tested on bytes the case spells out.
// With hasAlpha, alpha needs one byte per pixel; otherwise it is ignored.
HostRows RowsOf(uint32_t dataType, int32_t width, bool hasAlpha, std::vector<uint8_t> color,
                std::vector<uint8_t> alpha = {}) {
  HostRows rows = AllocateHostRows(dataType, BitsPerPixel(dataType), width, 1, hasAlpha);
  rows.color.Assign(color.data(), color.data() + color.size());
  if (hasAlpha) rows.alpha.Assign(alpha.data(), alpha.data() + alpha.size());
  return rows;
}

struct DecodedRow {
  ImageKind kind;
  std::vector<uint8_t> samples;
};

// The single row of rows, as the PAM shows it.
DecodedRow DecodeOneRow(const HostRows& rows, const std::vector<RgbColor>& palette) {
  // RowSamples is asked first because DecodeRow writes into a buffer the caller has sized. It can
  // exceed the width: one palette index becomes three samples.
  CHostRowDecoder decoder(rows.dataType, rows.width, rows.hasAlpha, palette);
  DecodedRow row{decoder.Kind(), std::vector<uint8_t>(decoder.RowSamples())};
  decoder.DecodeRow(rows.ColorRow(0), rows.hasAlpha ? rows.AlphaRow(0) : nullptr, 0,
                    row.samples.data());
  return row;
}

TEST(CHostRowDecoder, ShowsEachDataType) {
  const std::vector<RgbColor> palette = {{1, 2, 3}, {4, 5, 6}};
  struct Case {
    const char* name;
    HostRows rows;
    ImageKind kind;
    std::vector<uint8_t> samples;
  };
  // Alpha lies in its own plane and is woven back in after each pixel: greys {9, 8} with alpha {0,
  // 255} become {9, 0, 8, 255}. Index 1 comes out as the palette's second entry, {4, 5, 6}.
  const Case cases[] = {
      {"bw1", RowsOf(HDT_BW1, 3, false, {0b10100000}), ImageKind::kBlackAndWhite, {1, 0, 1}},
      {"gray8", RowsOf(HDT_GRAY8, 2, false, {9, 8}), ImageKind::kGrayscale, {9, 8}},
      {"gray8 alpha",
       RowsOf(HDT_GRAY8, 2, true, {9, 8}, {0, 255}),
       ImageKind::kGrayscaleAlpha,
       {9, 0, 8, 255}},
      {"rgb24 alpha",
       RowsOf(HDT_RGB24, 1, true, {1, 2, 3}, {4}),
       ImageKind::kRgbAlpha,
       {1, 2, 3, 4}},
      {"index4", RowsOf(HDT_INDEX4, 2, false, {1, 0}), ImageKind::kRgb, {4, 5, 6, 1, 2, 3}},
      // An indexed image has no alpha, whatever the record says.
      {"index8 alpha", RowsOf(HDT_INDEX8, 1, true, {1}, {0}), ImageKind::kRgb, {4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodedRow row = DecodeOneRow(c.rows, palette);
    EXPECT_EQ(row.kind, c.kind);
    EXPECT_EQ(row.samples, c.samples);
  }
}

TEST(CHostRowDecoder, RefusesWhatItCannotShow) {
  struct Case {
    const char* name;
    HostRows rows;
    const char* problem;
  };
  // The rows are built outside the try, so a failure to allocate them cannot pass for a refusal by
  // the decoder.
  const Case cases[] = {
      {"index beyond the palette", RowsOf(HDT_INDEX8, 2, false, {0, 2}),
       "pixel (1, 0) has palette index 2, beyond the 2-entry palette"},
      {"rgb16 is not read", RowsOf(HDT_RGB16, 1, false, {0, 0}), "data type 16"},
      {"unknown data type", RowsOf(HDT_CMYK32, 1, false, {0, 0, 0, 0}), "data type 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      DecodeOneRow(c.rows, {{1, 2, 3}, {4, 5, 6}});
      ADD_FAILURE() << "accepted";
    } catch (const CInputProblem& problem) {
      EXPECT_NE(std::string(problem.what()).find(c.problem), std::string::npos) << problem.what();
    }
  }
}

TEST(AllocateHostRows, ChecksEverySize) {
  struct Case {
    int32_t bitsPerPixel, width, height;
    bool fits;
  };
  const Case cases[] = {
      {1, 1, 1, true},
      {24, 1000, 1000, true},
      {0, 1, 1, false},
      {24, 0, 1, false},
      {24, -1, 1, false},
      {24, 1, 0, false},
      {24, INT32_MAX, INT32_MAX, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bitsPerPixel) + " bits, " + std::to_string(c.width) + " x " +
                 std::to_string(c.height));
    if (c.fits) {
      HostRows rows = AllocateHostRows(HDT_RGB24, c.bitsPerPixel, c.width, c.height, true);
      // Rows round up to whole bytes: one pixel of 1 bit takes (1 + 7) / 8 = 1 byte, and 1000
      // pixels of 24 bits take 3000.
      EXPECT_EQ(rows.colorRowBytes, (size_t(c.bitsPerPixel) * c.width + 7) / 8);
      EXPECT_EQ(rows.color.size(), rows.colorRowBytes * c.height);
      EXPECT_EQ(rows.alpha.size(), size_t(c.width) * c.height);
    } else {
      EXPECT_THROW(AllocateHostRows(HDT_RGB24, c.bitsPerPixel, c.width, c.height, true),
                   CInputProblem);
    }
  }
  // An image too large for memory is named with its size and its need: its
  // colour rows of 3 bytes a pixel and its alpha, in megabytes rounded up.
  const uint64_t width = 20000, height = 2000000000;
  // The total passes 32 bits, hence uint64_t: 20000 x 2000000000 pixels at 3 + 1 bytes are
  // 160000000000000 bytes, or 160000000 MB. Each side alone still fits the int32_t parameter.
  const uint64_t needed = width * 3 * height + width * height;
  try {
    AllocateHostRows(HDT_RGB24, 24, int32_t(width), int32_t(height), true);
    ADD_FAILURE() << "an image of 160 terabytes was allocated";
  } catch (const CInputProblem& problem) {
    const std::string expected = "its image of 20000 x 2000000000 pixels needs " +
                                 std::to_string((needed + 999999) / 1000000) + " MB, more than ";
    // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
    // test; the text after "more than " is not compared.
    EXPECT_EQ(std::string(problem.what()).rfind(expected, 0), 0u) << problem.what();
  }
}

}  // namespace
