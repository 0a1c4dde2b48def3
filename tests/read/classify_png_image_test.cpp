// ClassifyPngImage over every colour type and bit depth, valid or not.
#include "read/classify_png_image.h"

#include <gtest/gtest.h>

#include "records/host_data_type.h"

namespace {

// Checks ClassifyPngImage, which turns a PNG colour type and bit depth into a data type and adds
// read flags to the caller's value. The table of permitted pairs serves twice: as expected
// results, and as the list of pairs to leave out when every other one must give 0.
struct ClassCase {
  int colorType;
  int bitDepth;
  uint32_t dataType;
  uint32_t readFlags;
};

// The flags are bits that add up: 16-bit rows have 2, colour types 4 and 6 have 4, so 4/16 expects
// 6.
const ClassCase kPermitted[] = {
    {0, 1, HDT_BW1, 0},    {0, 2, HDT_GRAY8, 9},  {0, 4, HDT_GRAY8, 17}, {0, 8, HDT_GRAY8, 0},
    {0, 16, HDT_GRAY8, 2}, {2, 8, HDT_RGB24, 0},  {2, 16, HDT_RGB24, 2}, {3, 1, HDT_INDEX4, 1},
    {3, 2, HDT_INDEX4, 1}, {3, 4, HDT_INDEX4, 1}, {3, 8, HDT_INDEX8, 0}, {4, 8, HDT_GRAY8, 4},
    {4, 16, HDT_GRAY8, 6}, {6, 8, HDT_RGB24, 4},  {6, 16, HDT_RGB24, 6},
};

TEST(ClassifyPngImageTest, MapsEveryPermittedPair) {
  for (const ClassCase& c : kPermitted) {
    uint32_t flags = 0;
    EXPECT_EQ(ClassifyPngImage(c.colorType, c.bitDepth, &flags), c.dataType)
        << c.colorType << "/" << c.bitDepth;
    EXPECT_EQ(flags, c.readFlags) << c.colorType << "/" << c.bitDepth;
  }
}

TEST(ClassifyPngImageTest, AddsFlagsToTheCallersValue) {
  uint32_t flags = 0x100;
  EXPECT_EQ(ClassifyPngImage(4, 16, &flags), HDT_GRAY8);
  EXPECT_EQ(flags, 0x100u | RF_ALPHA | RF_STRIP16);
}

TEST(ClassifyPngImageTest, GivesZeroForEveryOtherPair) {
  // The ranges reach past the valid values on both sides: 330 pairs, 15 of them permitted.
  for (int colorType = -1; colorType <= 8; ++colorType) {
    for (int bitDepth = 0; bitDepth <= 32; ++bitDepth) {
      bool permitted = false;
      for (const ClassCase& c : kPermitted) {
        permitted |= c.colorType == colorType && c.bitDepth == bitDepth;
      }
      if (permitted) continue;
      // A nonzero start shows that a refused pair neither clears nor sets a flag.
      uint32_t flags = 0x55;
      EXPECT_EQ(ClassifyPngImage(colorType, bitDepth, &flags), 0u) << colorType << "/" << bitDepth;
      EXPECT_EQ(flags, 0x55u);
    }
  }
}

}  // namespace
