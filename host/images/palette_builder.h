// The palette of an image's own colours, for writing it as an indexed image.
#pragma once

#include <optional>

#include "host/images/logical_palette.h"
#include "host/images/pam_image.h"

struct IndexedPixels {
  std::vector<RgbColor> palette;  // in the order the colours first appear
  std::vector<uint8_t> indexes;   // one per pixel
};

// The image's colours (alpha ignored), or nothing when there are more than maxColors.
std::optional<IndexedPixels> BuildPalette(const PnmImage& image, size_t maxColors);

// The colour a pixel shows: grey and black-and-white pixels as equal components.
RgbColor PixelColor(const PnmImage& image, size_t pixel);
