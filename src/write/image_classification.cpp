/*
 * Maps the host's data type to a PNG colour type, bit depth and write flags through one table, and
 * answers questions about colour types for the code that lays out samples.
 */
#include "write/image_classification.h"

#include <png.h>

#include "records/host_data_type.h"

namespace {

struct ClassEntry {
  uint32_t dataType;
  int opaqueColorType;
  int alphaColorType;
  int bitDepth;
  uint32_t writeFlags;
};

// PNG has no palette or 1-bit grey type with alpha, so those rows repeat the opaque type and
// hasAlpha changes nothing.
constexpr ClassEntry kClasses[] = {
    {HDT_RGB24, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA, 8, 0},
    {HDT_INDEX8, PNG_COLOR_TYPE_PALETTE, PNG_COLOR_TYPE_PALETTE, 8, 0},
    {HDT_INDEX4, PNG_COLOR_TYPE_PALETTE, PNG_COLOR_TYPE_PALETTE, 4, WF_PACK},
    {HDT_RGB16, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA, 8, WF_HICOLOR},
    {HDT_GRAY8, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, 8, 0},
    {HDT_BW1, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY, 1, 0},
};

}  // namespace

bool ClassifyHostImage(uint32_t dataType, bool hasAlpha, HostImageClass* out) {
  for (const ClassEntry& entry : kClasses) {
    if (entry.dataType != dataType) continue;
    out->colorType = hasAlpha ? entry.alphaColorType : entry.opaqueColorType;
    out->bitDepth = entry.bitDepth;
    out->writeFlags = entry.writeFlags;
    return true;
  }
  // For an unknown type the output is left untouched.
  return false;
}

int SamplesPerPixel(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      // Grey and palette images store one value per pixel.
      return 1;
  }
}

bool HasAlphaChannel(int colorType) { return (colorType & PNG_COLOR_MASK_ALPHA) != 0; }

bool HasColorSamples(int colorType) {
  // Both types are named because libpng also sets the colour bit for palette images, whose samples
  // are indexes.
  return colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_RGB_ALPHA;
}
