/*
 * Widens host rows in place for the image writer: 16-bit colour becomes three bytes per pixel, and
 * a separately fetched alpha row is then merged into the colour or grey samples.
 */
#include "write/row_conversion.h"

#include <png.h>

namespace {
BYTE FiveBitsToByte(uint32_t value, int shift) {
  // The low three bits stay zero, so a full channel of 31 becomes 248.
  return static_cast<BYTE>(((value >> shift) & 31) << 3);
}
}  // namespace

void ExpandHiColorRow(BYTE* row, uint32_t width) {
  for (SIZE_T i = width; i-- > 0;) {
    const uint32_t value = row[2 * i] | (static_cast<uint32_t>(row[2 * i + 1]) << 8);
    row[3 * i] = FiveBitsToByte(value, 10);
    row[3 * i + 1] = FiveBitsToByte(value, 5);
    row[3 * i + 2] = FiveBitsToByte(value, 0);
  }
}

void InterleaveAlphaSamples(BYTE* row, const BYTE* alpha, int colorType, uint32_t width) {
  if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    for (SIZE_T i = width; i-- > 0;) {
      row[2 * i] = row[i];
      row[2 * i + 1] = alpha[i];
    }
    return;
  }
  for (SIZE_T i = width; i-- > 0;) {
    // Highest sample first: at pixel 1, writing row[4] earlier would destroy the green still to be
    // moved to row[5].
    row[4 * i + 3] = alpha[i];
    row[4 * i + 2] = row[3 * i + 2];
    row[4 * i + 1] = row[3 * i + 1];
    row[4 * i] = row[3 * i];
  }
}
