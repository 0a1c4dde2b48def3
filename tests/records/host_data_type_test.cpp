/*
 * Checks how a host data type maps to its pixel size, and how the display resolution is taken from
 * the FIO_DISPLAY_DPI environment variable.
 */
#include "records/host_data_type.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// HDT_INDEX4 gives 8 bits, not 4. Values outside the table, such as 0, 3 or 256, give 0.
TEST(BitsPerPixel, FollowsTheDataTypeTable) {
  struct Case {
    uint32_t dataType;
    int32_t bits;
  };
  const Case cases[] = {
      {HDT_CMYK32, 32}, {HDT_RGB24, 24}, {HDT_INDEX8, 8}, {HDT_INDEX4, 8},   {HDT_RGB16, 16},
      {HDT_GRAY8, 8},   {HDT_BW1, 1},    {HDT_RGB32, 32}, {HDT_TYPE1024, 8}, {0, 0},
      {3, 0},           {128, 0},        {256, 0},        {2048, 0},         {0xFFFFFFFFu, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(BitsPerPixel(c.dataType), c.bits) << c.dataType;
}

// One number serves both axes, and "96x120" sets them apart. The call returns 1 even when it falls
// back to 72.
TEST(GetDisplayResolution, AsksTheDisplayOrFallsBackTo72) {
  struct Case {
    const char* dpi;  // nullptr: unset
    int32_t x;
    int32_t y;
  };
  const Case cases[] = {
      {nullptr, 72, 72}, {"96", 96, 96}, {"96x120", 96, 120}, {"nonsense", 72, 72}, {"", 72, 72},
  };
  for (const Case& c : cases) {
    if (c.dpi) {
      setenv("FIO_DISPLAY_DPI", c.dpi, 1);
    } else {
      unsetenv("FIO_DISPLAY_DPI");
    }
    int32_t x = -1, y = -1;
    EXPECT_EQ(GetDisplayResolution(&x, &y), 1);
    EXPECT_EQ(x, c.x) << (c.dpi ? c.dpi : "unset");
    EXPECT_EQ(y, c.y) << (c.dpi ? c.dpi : "unset");
  }
  // The environment belongs to the whole process, so the last case must not leak into later tests.
  unsetenv("FIO_DISPLAY_DPI");
}

}  // namespace
