#include "host/images/palette_builder.h"

#include <unordered_map>

namespace {

uint32_t ColorKey(RgbColor c) {
  return (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
}

}  // namespace

RgbColor PixelColor(const PnmImage& image, size_t pixel) {
  const uint8_t* p = image.Pixel(pixel);
  switch (image.kind) {
    case ImageKind::kBlackAndWhite: {
      uint8_t level = p[0] ? 255 : 0;
      return {level, level, level};
    }
    case ImageKind::kGrayscale:
    case ImageKind::kGrayscaleAlpha:
      return {p[0], p[0], p[0]};
    case ImageKind::kRgb:
    case ImageKind::kRgbAlpha:
      return {p[0], p[1], p[2]};
  }
  return {};
}

std::optional<IndexedPixels> BuildPalette(const PnmImage& image, size_t maxColors) {
  IndexedPixels result;
  result.indexes.resize(image.PixelCount());
  std::unordered_map<uint32_t, uint8_t> indexOf;
  for (size_t i = 0; i < image.PixelCount(); ++i) {
    RgbColor color = PixelColor(image, i);
    auto [it, added] = indexOf.try_emplace(ColorKey(color), 0);
    if (added) {
      if (result.palette.size() == maxColors || result.palette.size() == 256) {
        return std::nullopt;
      }
      it->second = static_cast<uint8_t>(result.palette.size());
      result.palette.push_back(color);
    }
    result.indexes[i] = it->second;
  }
  return result;
}
