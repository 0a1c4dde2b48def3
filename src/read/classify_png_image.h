// The mapping from a PNG image header to the host data type that the module
// reads it into, with the row transformations reading needs for it.
#pragma once

#include <cstdint>

// How rows of a classified image are transformed on their way to the host.
enum : uint32_t {
  RF_PACK = 1,          // samples below 8 bits unpacked to one byte per pixel
  RF_STRIP16 = 2,       // 16-bit samples reduced to their high byte
  RF_ALPHA = 4,         // every pixel ends in an alpha sample
  RF_GREY_SCALE2 = 8,   // 2-bit grey: each unpacked byte scaled from 0..3 to 0..255
  RF_GREY_SCALE4 = 16,  // 4-bit grey: each unpacked byte scaled from 0..15 to 0..255
};

// The HostDataType for a PNG colour type and bit depth, 0 for a pair PNG does
// not permit. The pair's ReadFlags are added to *readFlags.
uint32_t ClassifyPngImage(int colorType, int bitDepth, uint32_t* readFlags);
