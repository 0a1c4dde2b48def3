// The palette of an image's own colours, for writing it as an indexed image,
// built a pixel at a time; and the count of an image's colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/images/logical_palette.h"
#include "host/images/pam_image.h"

// The colour a pixel of a kind's samples shows: grey and black-and-white
// pixels as equal components, alpha ignored.
RgbColor SampleColor(ImageKind kind, const uint8_t* pixel);

// Colours in the order they first appear, up to a limit of at most 256.
class CPaletteBuilder {
 public:
  explicit CPaletteBuilder(size_t maxColors) : m_maxColors(maxColors < 256 ? maxColors : 256) {}

  // The colour's index, a new one for a colour not seen before; nothing when
  // the colour would be one more than the limit.
  std::optional<uint8_t> IndexOf(RgbColor color);
  const std::vector<RgbColor>& Palette() const { return m_palette; }

 private:
  size_t m_maxColors;
  std::vector<RgbColor> m_palette;
  std::unordered_map<uint32_t, uint8_t> m_indexOf;
};

// How many distinct colours an image has, counted up to kEnough: as many as
// it takes to tell whether they fit a palette of 256.
class CColorCount {
 public:
  static constexpr size_t kEnough = 257;
  void Add(RgbColor color);
  size_t Count() const { return m_colors.size(); }
  // Whether every colour added is a grey; past kEnough colours never, as there
  // are only 256 greys.
  bool AllGrey() const { return m_allGrey; }

 private:
  std::unordered_set<uint32_t> m_colors;
  bool m_allGrey = true;
};
