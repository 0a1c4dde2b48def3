/*
 * Works out whether a row's samples change size on output, and rewrites them as one byte each.
 */
#include "image_data/row_transforms.h"

#include <cstddef>

int FilePixelBits(const RowTransforms& transforms) {
  return transforms.bitDepth * transforms.channels;
}

int TransformedPixelBits(const RowTransforms& transforms) {
  if (transforms.unpack && transforms.bitDepth < 8) return 8 * transforms.channels;
  if (transforms.strip16 && transforms.bitDepth == 16) return 8 * transforms.channels;
  return FilePixelBits(transforms);
}

bool TransformsRows(const RowTransforms& transforms) {
  // Comparing sizes is enough, because either transform, when it applies, changes the bits per
  // pixel.
  return TransformedPixelBits(transforms) != FilePixelBits(transforms);
}

void TransformRow(const RowTransforms& transforms, const uint8_t* row, uint32_t columns,
                  uint8_t* out) {
  const size_t samples = static_cast<size_t>(columns) * static_cast<size_t>(transforms.channels);
  // The depth alone picks the branch; the unpack and strip16 flags are not consulted here.
  if (transforms.bitDepth == 16) {
    for (size_t i = 0; i < samples; ++i) out[i] = row[2 * i];
    return;
  }
  const int depth = transforms.bitDepth;
  const unsigned mask = (1u << depth) - 1;
  for (size_t i = 0; i < samples; ++i) {
    const size_t bit = i * static_cast<size_t>(depth);
    // Samples are packed from the high bit down: at depth 2, sample 5 starts at bit 10, so byte 1
    // is shifted right by 4.
    out[i] = static_cast<uint8_t>((row[bit / 8] >> (8 - depth - static_cast<int>(bit % 8))) & mask);
  }
}
