// The row filter's two forms, SSE2 and plain, choose the same filters and give
// the same bytes for rows of every pixel size and length, whatever the rows
// hold; the choice of filters per image follows the image's type and size; the
// SSE2 form starts from vector registers whose upper halves are clear.
#include "image_data/row_filter.h"

#include <gtest/gtest.h>
#include <png.h>

#include <random>
#include <vector>

#include "support/vector_state_probe.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Rows of noise, of a gradient, flat, and of extremes, so that each filter wins
// some of them and the costs pass the limits at every point of a row.
Bytes MakeRow(size_t length, int kind, std::mt19937& random) {
  Bytes row(length);
  for (size_t i = 0; i < length; ++i) {
    switch (kind) {
      case 0:
        row[i] = static_cast<uint8_t>(random());
        break;
      case 1:
        row[i] = static_cast<uint8_t>(3 * i + random() % 3);
        break;
      case 2:
        row[i] = 200;
        break;
      default:
        row[i] = (random() & 1) != 0 ? 0 : 255;
        break;
    }
  }
  return row;
}

TEST(RowFilterTest, Sse2AndPlainChooseAndFilterAlike) {
  std::mt19937 random(7);
  for (size_t bpp : {1, 2, 3, 4, 6, 8}) {
    for (size_t length = bpp; length <= 100; length += bpp) {
      for (int kind = 0; kind < 4; ++kind) {
        for (int aboveKind = 0; aboveKind < 4; ++aboveKind) {
          const Bytes row = MakeRow(length, kind, random);
          const Bytes above = MakeRow(length, aboveKind, random);
          RowFilterChoice choice;
          choice.allowed = 0x1F;
          choice.bytesPerPixel = bpp;
          Bytes scratch(2 * length);
          Bytes fast(length + 1);
          Bytes plain(length + 1);
          FilterRow(choice, row.data(), above.data(), length, scratch.data(), fast.data());
          FilterRowPlain(choice, row.data(), above.data(), length, scratch.data(), plain.data());
          ASSERT_EQ(fast, plain) << "bpp " << bpp << " length " << length << " kinds " << kind
                                 << "/" << aboveKind;
        }
      }
    }
  }
}

TEST(RowFilterTest, FiltersAllowedByTypeDepthAndSize) {
  const unsigned all = 0x1F;
  const unsigned none = 1u << kFilterNone;
  const unsigned withoutAbove = none | (1u << kFilterSub);
  const unsigned withoutLeft = none | (1u << kFilterUp);
  struct Case {
    uint32_t width;
    uint32_t height;
    int bitDepth;
    int colorType;
    int samples;
    unsigned allowed;
    size_t bpp;
  };
  const Case cases[] = {
      {10, 10, 8, PNG_COLOR_TYPE_RGB, 3, all, 3},
      {10, 10, 8, PNG_COLOR_TYPE_RGB_ALPHA, 4, all, 4},
      {10, 10, 8, PNG_COLOR_TYPE_GRAY_ALPHA, 2, all, 2},
      {10, 10, 8, PNG_COLOR_TYPE_GRAY, 1, all, 1},
      {10, 10, 8, PNG_COLOR_TYPE_PALETTE, 1, none, 1},
      {10, 10, 4, PNG_COLOR_TYPE_PALETTE, 1, none, 1},
      {10, 10, 1, PNG_COLOR_TYPE_GRAY, 1, none, 1},
      {10, 1, 8, PNG_COLOR_TYPE_RGB, 3, withoutAbove, 3},
      {1, 10, 8, PNG_COLOR_TYPE_RGB, 3, withoutLeft, 3},
      {1, 1, 8, PNG_COLOR_TYPE_GRAY, 1, none, 1},
  };
  for (const Case& c : cases) {
    const RowFilterChoice choice =
        ChooseRowFilters(c.width, c.height, c.bitDepth, c.colorType, c.samples);
    EXPECT_EQ(choice.allowed, c.allowed) << c.width << "x" << c.height << " type " << c.colorType;
    EXPECT_EQ(choice.bytesPerPixel, c.bpp) << c.width << "x" << c.height;
  }
}

// Equal costs go to the earlier filter: a row of zeros under a row of zeros
// costs nothing under every filter, and None comes first.
TEST(RowFilterTest, ATieGoesToTheEarlierFilter) {
  const Bytes zeros(12, 0);
  RowFilterChoice choice;
  choice.allowed = 0x1F;
  choice.bytesPerPixel = 3;
  Bytes scratch(24);
  Bytes out(13, 0xEE);
  FilterRow(choice, zeros.data(), zeros.data(), 12, scratch.data(), out.data());
  EXPECT_EQ(out, Bytes(13, 0));
  // A constant row over zeros: Sub and Paeth both cost 3 × 5, the least; Sub comes first.
  const Bytes flat(12, 5);
  FilterRow(choice, flat.data(), zeros.data(), 12, scratch.data(), out.data());
  EXPECT_EQ(out[0], kFilterSub);
}

#ifdef FIO_TEST_UPPER_HALVES
// Upper halves left in use by whoever ran before make every SSE2 instruction
// wait on the register it writes; the filter clears them first.
TEST(RowFilterTest, ClearsUpperHalvesLeftInUse) {
  const std::string why = WhyUpperHalvesCannotBeSeen();
  if (!why.empty()) GTEST_SKIP() << why;
  const Bytes row(12, 7);
  const Bytes above(12, 9);
  Bytes scratch(24);
  Bytes out(13);
  PutUpperHalvesInUse();
  ASSERT_TRUE(UpperHalvesInUse());
  FilterRow(ChooseRowFilters(4, 2, 8, PNG_COLOR_TYPE_RGB, 3), row.data(), above.data(), 12,
            scratch.data(), out.data());
  EXPECT_FALSE(UpperHalvesInUse());
}
#endif

}  // namespace
