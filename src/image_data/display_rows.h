// The rows the host receives, as libpng's row reader writes them: a plain
// image's rows whole, and for Adam7 each pass's pixels in libpng's display
// form, every pixel spread over the columns of its block that no earlier pass
// fills. Only the columns of the image are written: the bits after the last
// pixel of a row below 8 bits a pixel keep what the row held.
#pragma once

#include <cstdint>

// Writes the width pixels of row (pixelBits each: 1, 2, 4 or a multiple of 8) into out.
void CopyRowPixels(const uint8_t* row, uint32_t width, int pixelBits, uint8_t* out);
// Writes the pixels of pass (0..6) from passRow, the pass's pixels of one row
// packed from its first bit, into the display row of width pixels.
void CombineDisplayRow(const uint8_t* passRow, uint32_t width, int pixelBits, int pass,
                       uint8_t* display);
// Whether libpng's display rows take a pass's last row again for row y, which
// holds none of the pass's pixels: the rows below a pass row that its blocks
// cover, where no earlier pass has written the columns.
bool DisplayRowRepeatsPassRow(int pass, uint32_t y);
