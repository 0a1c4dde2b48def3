/*
 * Writes pixels into a display row without touching bits that belong to no pixel of the image.
 * CombineDisplayRow copies the row for a pass with step 1, and otherwise spreads each pass pixel
 * to the end of its block, by whole bytes or, below 8 bits, pixel by pixel.
 * DisplayRowRepeatsPassRow extends the same blocks downwards.
 */
#include "image_data/display_rows.h"

#include <cstring>

#include "image_data/adam7_passes.h"

namespace {

// Pixels lie from the high bits down and, at 1, 2 or 4 bits, never cross a byte. Pixel 5 at 2 bits
// starts at bit 10: byte 1, shifted right by 4.
inline unsigned SmallPixel(const uint8_t* row, uint64_t x, int pixelBits) {
  const uint64_t bit = x * static_cast<uint64_t>(pixelBits);
  const int shift = 8 - pixelBits - static_cast<int>(bit % 8);
  return (row[bit / 8] >> shift) & ((1u << pixelBits) - 1);
}

inline void SetSmallPixel(uint8_t* row, uint64_t x, int pixelBits, unsigned value) {
  const uint64_t bit = x * static_cast<uint64_t>(pixelBits);
  const int shift = 8 - pixelBits - static_cast<int>(bit % 8);
  const unsigned mask = ((1u << pixelBits) - 1) << shift;
  row[bit / 8] = static_cast<uint8_t>((row[bit / 8] & ~mask) | ((value << shift) & mask));
}

// Pixel i of the pass over columns first..end - 1, pixels of Bytes bytes.
template <size_t Bytes>
void SpreadPixels(const uint8_t* passRow, uint32_t width, uint32_t first, uint32_t step,
                  uint8_t* display) {
  const uint8_t* pixel = passRow;
  // With first 4, step 8 and width 13, pixel 0 fills columns 4 to 7 and pixel 1 column 12 alone.
  // The 64-bit block keeps block + step from wrapping at widths near the 32-bit limit.
  for (uint64_t block = 0; block + first < width; block += step, pixel += Bytes) {
    const uint64_t end = block + step < width ? block + step : width;
    for (uint64_t x = block + first; x < end; ++x) std::memcpy(display + x * Bytes, pixel, Bytes);
  }
}

void SpreadBytePixels(const uint8_t* passRow, uint32_t width, size_t bytes, uint32_t first,
                      uint32_t step, uint8_t* display) {
  switch (bytes) {
    case 1:
      return SpreadPixels<1>(passRow, width, first, step, display);
    case 2:
      return SpreadPixels<2>(passRow, width, first, step, display);
    case 3:
      return SpreadPixels<3>(passRow, width, first, step, display);
    case 4:
      return SpreadPixels<4>(passRow, width, first, step, display);
    case 6:
      return SpreadPixels<6>(passRow, width, first, step, display);
    default:
      return SpreadPixels<8>(passRow, width, first, step, display);
  }
}

}  // namespace

void CopyRowPixels(const uint8_t* row, uint32_t width, int pixelBits, uint8_t* out) {
  if (pixelBits >= 8) {
    std::memcpy(out, row, static_cast<size_t>(width) * static_cast<size_t>(pixelBits / 8));
    return;
  }
  const uint64_t bits = static_cast<uint64_t>(width) * static_cast<uint64_t>(pixelBits);
  std::memcpy(out, row, static_cast<size_t>(bits / 8));
  // When the row ends on a byte boundary, byte bits / 8 lies past it and must not be touched.
  // Three 2-bit pixels use 6 bits, so keep is 0x03 and the low two bits of out survive.
  if (bits % 8 != 0) {
    const unsigned keep = 0xFFu >> (bits % 8);
    out[bits / 8] = static_cast<uint8_t>((row[bits / 8] & ~keep) | (out[bits / 8] & keep));
  }
}

// Column x takes the pass's pixel x / step where x % step is at least the
// pass's first column: the pass's own pixel and the columns after it in its
// block. The last pass's pixels are the row itself.
void CombineDisplayRow(const uint8_t* passRow, uint32_t width, int pixelBits, int pass,
                       uint8_t* display) {
  const uint32_t first = PassFirstColumn(pass);
  const uint32_t step = PassColumnStep(pass);
  if (step == 1) return CopyRowPixels(passRow, width, pixelBits, display);
  if (pixelBits >= 8) {
    return SpreadBytePixels(passRow, width, static_cast<size_t>(pixelBits / 8), first, step,
                            display);
  }
  for (uint32_t x = 0; x < width; ++x) {
    // With first 2 and step 4, columns 2 and 3 take pixel 0, columns 6 and 7 pixel 1, and the
    // others keep what earlier passes wrote.
    if (x % step >= first)
      SetSmallPixel(display, x, pixelBits, SmallPixel(passRow, x / step, pixelBits));
  }
}

// Pass 2 has rows 4, 12 and so on with blocks four rows high, so rows 5 to 7 repeat row 4, while
// rows 0 to 3 are already full. Pass 4 does the same with blocks two rows high, and pass 6 has
// blocks of one row.
bool DisplayRowRepeatsPassRow(int pass, uint32_t y) {
  switch (pass) {
    case 2:
      return (y & 4) != 0;
    case 4:
      return (y & 2) != 0;
    case 6:
      return false;
    default:
      return true;
  }
}
