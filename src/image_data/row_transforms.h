// What the module asks of libpng for the rows of the image data, done by the
// module itself on each reconstructed row: samples below 8 bits one to a byte
// (their values as they are), and 16-bit samples cut to their high byte.
#pragma once

#include <cstdint>

struct RowTransforms {
  int bitDepth = 8;
  int channels = 1;
  bool unpack = false;
  bool strip16 = false;
};

// Bits per pixel in the file, and once transformed.
int FilePixelBits(const RowTransforms& transforms);
int TransformedPixelBits(const RowTransforms& transforms);
// Whether rows need transforming at all.
bool TransformsRows(const RowTransforms& transforms);
// Transforms the columns pixels of row into out.
void TransformRow(const RowTransforms& transforms, const uint8_t* row, uint32_t columns,
                  uint8_t* out);
