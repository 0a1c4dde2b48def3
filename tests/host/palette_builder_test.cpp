/*
 * Checks how colours are read from samples, gathered into a palette and counted. NthColor supplies
 * colours that differ for n below 65536, as the low byte of n goes to red and the next to green.
 * CPaletteBuilder gives each new colour the next index until it is full, while CColorCount keeps
 * only a number.
 */
#include "host/images/palette_builder.h"

#include <gtest/gtest.h>

namespace {

// The n-th of many distinct colours.
RgbColor NthColor(size_t n) { return {uint8_t(n), uint8_t(n >> 8), 7}; }

TEST(CPaletteBuilder, FitsExactlyUpToItsLimit) {
  struct Case {
    size_t colors, limit;
    bool fits;
  };
  // An index is one byte, so 256 colours is the ceiling even with a limit of 1000. A refused
  // colour is not added: after the 17th at limit 16 the palette still has 16.
  const Case cases[] = {{1, 16, true},    {16, 16, true},    {17, 16, false},
                        {256, 256, true}, {257, 256, false}, {300, 1000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.colors) + " colours, limit " + std::to_string(c.limit));
    CPaletteBuilder builder(c.limit);
    bool fits = true;
    for (size_t i = 0; i < c.colors && fits; ++i) {
      std::optional<uint8_t> index = builder.IndexOf(NthColor(i));
      fits = index.has_value();
      if (fits) {
        EXPECT_EQ(*index, i);
      }
    }
    EXPECT_EQ(fits, c.fits);
    EXPECT_EQ(builder.Palette().size(), c.fits ? c.colors : std::min<size_t>(c.limit, 256));
  }
}

TEST(CPaletteBuilder, KeepsTheOrderOfFirstAppearance) {
  CPaletteBuilder builder(2);
  const RgbColor grey{9, 9, 9}, other{1, 2, 3};
  // Items in braces are evaluated left to right, so the calls run as written. From the third call
  // on the palette is full, yet known colours still get their index.
  const std::optional<uint8_t> indexes[] = {builder.IndexOf(grey), builder.IndexOf(other),
                                            builder.IndexOf(grey), builder.IndexOf(other),
                                            builder.IndexOf({4, 5, 6})};
  EXPECT_EQ(indexes[0], 0);
  EXPECT_EQ(indexes[1], 1);
  EXPECT_EQ(indexes[2], 0);
  EXPECT_EQ(indexes[3], 1);
  EXPECT_EQ(indexes[4], std::nullopt);
  EXPECT_EQ(builder.Palette(), (std::vector<RgbColor>{grey, other}));
}

TEST(CColorCount, CountsDistinctColoursUpToEnough) {
  struct Case {
    size_t distinct, repeats, counted;
  };
  // Counting stops at 257, one more than a byte index can number, which is enough to rule a
  // palette out. Repeats must not add to it.
  const Case cases[] = {{0, 1, 0}, {1, 5, 1}, {256, 2, 256}, {257, 1, 257}, {1000, 2, 257}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.distinct) + " colours");
    CColorCount count;
    for (size_t r = 0; r < c.repeats; ++r) {
      for (size_t i = 0; i < c.distinct; ++i) count.Add(NthColor(i));
    }
    EXPECT_EQ(count.Count(), c.counted);
  }
}

TEST(SampleColor, GreyAndBlackAndWhiteHaveEqualComponentsAndAlphaIsIgnored) {
  struct Case {
    ImageKind kind;
    std::vector<uint8_t> pixel;
    RgbColor color;
  };
  const Case cases[] = {
      {ImageKind::kBlackAndWhite, {0}, {0, 0, 0}},
      {ImageKind::kBlackAndWhite, {1}, {255, 255, 255}},
      {ImageKind::kGrayscale, {77}, {77, 77, 77}},
      {ImageKind::kGrayscaleAlpha, {77, 3}, {77, 77, 77}},
      {ImageKind::kRgb, {1, 2, 3}, {1, 2, 3}},
      {ImageKind::kRgbAlpha, {1, 2, 3, 0}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(TupleTypeName(c.kind));
    EXPECT_EQ(SampleColor(c.kind, c.pixel.data()), c.color);
  }
}

}  // namespace
