#include "host/images/palette_builder.h"

#include <gtest/gtest.h>

namespace {

// A one-row RGB image of n distinct colours, each pixel a new one.
PnmImage DistinctColors(size_t n) {
  PnmImage image;
  image.kind = ImageKind::kRgb;
  image.width = static_cast<uint32_t>(n);
  image.height = 1;
  for (size_t i = 0; i < n; ++i) {
    image.samples.push_back(static_cast<uint8_t>(i));
    image.samples.push_back(static_cast<uint8_t>(i >> 8));
    image.samples.push_back(7);
  }
  return image;
}

TEST(BuildPalette, FitsExactlyUpToItsLimit) {
  struct Case {
    size_t colors, limit;
    bool fits;
  };
  const Case cases[] = {{1, 16, true},    {16, 16, true},    {17, 16, false},
                        {256, 256, true}, {257, 256, false}, {300, 1000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.colors) + " colours, limit " + std::to_string(c.limit));
    std::optional<IndexedPixels> indexed = BuildPalette(DistinctColors(c.colors), c.limit);
    ASSERT_EQ(indexed.has_value(), c.fits);
    if (c.fits) {
      EXPECT_EQ(indexed->palette.size(), c.colors);
      EXPECT_EQ(indexed->indexes.size(), c.colors);
    }
  }
}

TEST(BuildPalette, KeepsTheOrderOfFirstAppearanceAndIgnoresAlpha) {
  PnmImage image;
  image.kind = ImageKind::kRgbAlpha;
  image.width = 4;
  image.height = 1;
  image.samples = {9, 9, 9, 255, 1, 2, 3, 0, 9, 9, 9, 0, 1, 2, 3, 255};
  std::optional<IndexedPixels> indexed = BuildPalette(image, 16);
  ASSERT_TRUE(indexed);
  EXPECT_EQ(indexed->palette, (std::vector<RgbColor>{{9, 9, 9}, {1, 2, 3}}));
  EXPECT_EQ(indexed->indexes, (std::vector<uint8_t>{0, 1, 0, 1}));
}

TEST(PixelColor, GreyAndBlackAndWhiteHaveEqualComponents) {
  PnmImage bw;
  bw.kind = ImageKind::kBlackAndWhite;
  bw.width = 2;
  bw.height = 1;
  bw.samples = {0, 1};
  EXPECT_EQ(PixelColor(bw, 0), (RgbColor{0, 0, 0}));
  EXPECT_EQ(PixelColor(bw, 1), (RgbColor{255, 255, 255}));
  PnmImage grey;
  grey.kind = ImageKind::kGrayscaleAlpha;
  grey.width = 1;
  grey.height = 1;
  grey.samples = {77, 3};
  EXPECT_EQ(PixelColor(grey, 0), (RgbColor{77, 77, 77}));
}

}  // namespace
