/*
 * Reduces pixels to RGB colours and tracks the distinct ones through a packed integer key, either
 * giving each a palette index or just counting them.
 */
#include "host/images/palette_builder.h"

namespace {

// One key per colour, 0xRRGGBB: red 255, green 128, blue 0 gives 0xFF8000.
uint32_t ColorKey(RgbColor c) {
  return (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
}

}  // namespace

RgbColor SampleColor(ImageKind kind, const uint8_t* pixel) {
  switch (kind) {
    case ImageKind::kBlackAndWhite: {
      uint8_t level = pixel[0] ? 255 : 0;
      return {level, level, level};
    }
    case ImageKind::kGrayscale:
    case ImageKind::kGrayscaleAlpha:
      return {pixel[0], pixel[0], pixel[0]};
    case ImageKind::kRgb:
    case ImageKind::kRgbAlpha:
      return {pixel[0], pixel[1], pixel[2]};
  }
  return {};
}

std::optional<uint8_t> CPaletteBuilder::IndexOf(RgbColor color) {
  const uint32_t key = ColorKey(color);
  if (auto it = m_indexOf.find(key); it != m_indexOf.end()) return it->second;
  // Tested after the lookup, so a full palette still finds its own colours; below the limit of 256
  // the size fits a byte.
  if (m_palette.size() == m_maxColors) return std::nullopt;
  const uint8_t index = static_cast<uint8_t>(m_palette.size());
  m_indexOf.emplace(key, index);
  m_palette.push_back(color);
  return index;
}

void CColorCount::Add(RgbColor color) {
  if (m_colors.size() >= kEnough) return;
  m_colors.insert(ColorKey(color));
  if (color.red != color.green || color.green != color.blue) m_allGrey = false;
}
