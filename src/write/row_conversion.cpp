#include "write/row_conversion.h"

#include "write/image_classification.h"

namespace {
BYTE FiveBitsToByte(uint32_t value, int shift) {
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
  const SIZE_T samples = static_cast<SIZE_T>(SamplesPerPixel(colorType));
  const SIZE_T colorSamples = samples - 1;
  for (SIZE_T i = width; i-- > 0;) {
    for (SIZE_T s = colorSamples; s-- > 0;) row[i * samples + s] = row[i * colorSamples + s];
    row[i * samples + colorSamples] = alpha[i];
  }
}
