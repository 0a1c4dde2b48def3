#include "read/classify_png_image.h"

#include "records/host_data_type.h"

namespace {

struct PngImageClass {
  int colorType;
  int bitDepth;
  uint32_t dataType;
  uint32_t readFlags;
};

// Every colour type and bit depth that PNG permits. Alpha never changes the
// data type; palette images of 1, 2 and 4 bits all become the 16-colour type.
constexpr PngImageClass kPngImageClasses[] = {
    {0, 1, HDT_BW1, 0},
    {0, 2, HDT_GRAY8, RF_PACK | RF_GREY_SCALE2},
    {0, 4, HDT_GRAY8, RF_PACK | RF_GREY_SCALE4},
    {0, 8, HDT_GRAY8, 0},
    {0, 16, HDT_GRAY8, RF_STRIP16},
    {2, 8, HDT_RGB24, 0},
    {2, 16, HDT_RGB24, RF_STRIP16},
    {3, 1, HDT_INDEX4, RF_PACK},
    {3, 2, HDT_INDEX4, RF_PACK},
    {3, 4, HDT_INDEX4, RF_PACK},
    {3, 8, HDT_INDEX8, 0},
    {4, 8, HDT_GRAY8, RF_ALPHA},
    {4, 16, HDT_GRAY8, RF_ALPHA | RF_STRIP16},
    {6, 8, HDT_RGB24, RF_ALPHA},
    {6, 16, HDT_RGB24, RF_ALPHA | RF_STRIP16},
};

}  // namespace

uint32_t ClassifyPngImage(int colorType, int bitDepth, uint32_t* readFlags) {
  for (const PngImageClass& entry : kPngImageClasses) {
    if (entry.colorType == colorType && entry.bitDepth == bitDepth) {
      *readFlags |= entry.readFlags;
      return entry.dataType;
    }
  }
  return 0;
}
