// In-place conversions of a host row into the samples the codec encodes.
// Both work from the last pixel down, so every source byte is read before the
// wider result overwrites it.
#pragma once

#include <cstdint>

#include "platform/win32.h"

// width little-endian 16-bit pixels (red in bits 10-14, green 5-9, blue 0-4)
// become width red, green, blue byte triples; row holds at least 3 × width bytes.
void ExpandHiColorRow(BYTE* row, uint32_t width);

// Appends each pixel's alpha byte to its colour samples (colour type 4, else 6);
// row holds at least samples × width bytes.
void InterleaveAlphaSamples(BYTE* row, const BYTE* alpha, int colorType, uint32_t width);
