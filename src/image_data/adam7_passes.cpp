/*
 * Splits image rows into the seven Adam7 passes and packs their pixels for PNG. The grid table
 * drives both the pass dimensions and the choice of pixels, so sizes computed from PassColumns and
 * PackedRowBytes match what ExtractPassPixels writes. With passes equal to 1 the size and row
 * tests skip the grid.
 */
#include "image_data/adam7_passes.h"

#include <cstring>

namespace {

struct PassGrid {
  uint32_t firstColumn;
  uint32_t columnStep;
  uint32_t firstRow;
  uint32_t rowStep;
};

constexpr PassGrid kAdam7[kAdam7Passes] = {
    {0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
    {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2},
};

uint32_t CountOnGrid(uint32_t extent, uint32_t first, uint32_t step) {
  // Also keeps the unsigned subtraction below from wrapping. Otherwise the count rounds up: extent
  // 10, first 4, step 8 gives 13 / 8 = 1.
  if (extent <= first) return 0;
  return (extent - first + step - 1) / step;
}

// Reads pixel x of a row of pixelBits-wide pixels (below 8 bits), MSB first.
inline unsigned SmallPixel(const uint8_t* row, uint64_t x, int pixelBits) {
  const uint64_t bit = x * static_cast<uint64_t>(pixelBits);
  // For x = 5 at 2 bits, bit is 10, so the pixel is in byte 1 at shift 4.
  const int shift = 8 - pixelBits - static_cast<int>(bit % 8);
  return (row[bit / 8] >> shift) & ((1u << pixelBits) - 1);
}

}  // namespace

uint32_t PassColumns(uint32_t width, int pass, int passes) {
  if (passes == 1) return width;
  return CountOnGrid(width, kAdam7[pass].firstColumn, kAdam7[pass].columnStep);
}

uint32_t PassRows(uint32_t height, int pass, int passes) {
  if (passes == 1) return height;
  return CountOnGrid(height, kAdam7[pass].firstRow, kAdam7[pass].rowStep);
}

uint32_t PassFirstColumn(int pass) { return kAdam7[pass].firstColumn; }

uint32_t PassColumnStep(int pass) { return kAdam7[pass].columnStep; }

bool RowInPass(uint32_t y, uint32_t width, int pass, int passes) {
  if (passes == 1) return true;
  const PassGrid& grid = kAdam7[pass];
  // A narrow image can leave a pass without columns: at width 4, pass 1 starts at column 4 and has
  // no rows either.
  return y % grid.rowStep == grid.firstRow && PassColumns(width, pass, passes) > 0;
}

uint64_t PackedRowBytes(uint32_t columns, int pixelBits) {
  return (static_cast<uint64_t>(columns) * static_cast<uint64_t>(pixelBits) + 7) / 8;
}

void ExtractPassPixels(const uint8_t* row, uint32_t width, int pixelBits, int pass, uint8_t* out) {
  const PassGrid& grid = kAdam7[pass];
  // Only the last pass has step 1, and it takes whole rows.
  if (grid.columnStep == 1) {
    std::memcpy(out, row, static_cast<size_t>(PackedRowBytes(width, pixelBits)));
    return;
  }
  if (pixelBits >= 8) {
    const size_t bytes = static_cast<size_t>(pixelBits / 8);
    for (uint64_t x = grid.firstColumn; x < width; x += grid.columnStep) {
      std::memcpy(out, row + x * bytes, bytes);
      out += bytes;
    }
    return;
  }
  unsigned accumulated = 0;
  int filled = 0;
  // The 64-bit x cannot wrap when the step is added near the 32-bit limit.
  for (uint64_t x = grid.firstColumn; x < width; x += grid.columnStep) {
    accumulated = (accumulated << pixelBits) | SmallPixel(row, x, pixelBits);
    filled += pixelBits;
    if (filled == 8) {
      *out++ = static_cast<uint8_t>(accumulated);
      accumulated = 0;
      filled = 0;
    }
  }
  // Left-aligns a partial byte: three 1-bit pixels 101 become 10100000.
  if (filled > 0) *out = static_cast<uint8_t>(accumulated << (8 - filled));
}

void PackNibbles(const uint8_t* row, uint32_t width, uint8_t* out) {
  uint32_t x = 0;
  for (; x + 1 < width; x += 2) {
    *out++ = static_cast<uint8_t>(((row[x] & 0x0F) << 4) | (row[x + 1] & 0x0F));
  }
  // An odd width leaves the last byte's low nibble zero.
  if (x < width) *out = static_cast<uint8_t>((row[x] & 0x0F) << 4);
}
