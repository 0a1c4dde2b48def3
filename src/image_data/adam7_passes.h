// The rows of the filtered stream as libpng lays them out: one pass for a
// plain image, the seven Adam7 passes for an interlaced one, each pass's pixels
// taken from the full row and packed from the first bit of the first byte,
// the bits after the last pixel zero (but in the last pass, below).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kAdam7Passes = 7;

// The pixels and rows of one pass of an image of width × height (both nonzero).
uint32_t PassColumns(uint32_t width, int pass, int passes);
uint32_t PassRows(uint32_t height, int pass, int passes);
// Where the pixels of a pass (0..6) sit in a row of the full image: the first
// one's column and the distance between them.
uint32_t PassFirstColumn(int pass);
uint32_t PassColumnStep(int pass);
// Whether row y of the full image has pixels in this pass.
bool RowInPass(uint32_t y, uint32_t width, int pass, int passes);
// (pixelBits × columns + 7) / 8; columns × pixelBits fits in 64 bits.
uint64_t PackedRowBytes(uint32_t columns, int pixelBits);

// Copies the pixels of pass (0..6) from the full row into out, PackedRowBytes
// long. The last pass takes every pixel: its rows are the full rows as they
// are, the bits after the last pixel included.
void ExtractPassPixels(const uint8_t* row, uint32_t width, int pixelBits, int pass, uint8_t* out);

// Packs width 4-bit samples, one to a byte in row (the low four bits), two to a
// byte into out, the first in the high half.
void PackNibbles(const uint8_t* row, uint32_t width, uint8_t* out);
