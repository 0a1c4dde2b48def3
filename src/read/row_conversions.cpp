#include "read/row_conversions.h"

namespace {

// The sample count is a template argument so that the loops compile to
// straight-line copies; the rows are the widest part of reading a large image.
template <int N>
void StripLastSample(BYTE* row, uint32_t width) {
  const BYTE* in = row;
  BYTE* out = row;
  for (uint32_t x = 0; x < width; ++x, in += N) {
    for (int s = 0; s < N - 1; ++s) *out++ = in[s];
  }
}

template <int N>
void KeepLastSample(BYTE* row, uint32_t width) {
  for (uint32_t x = 0; x < width; ++x) row[x] = row[size_t{x} * N + N - 1];
}

}  // namespace

void StripAlphaSamples(BYTE* row, uint32_t width, int samplesPerPixel) {
  if (samplesPerPixel == 4) {
    StripLastSample<4>(row, width);
  } else if (samplesPerPixel == 2) {
    StripLastSample<2>(row, width);
  }
}

void ExtractAlphaSamples(BYTE* row, uint32_t width, int samplesPerPixel) {
  if (samplesPerPixel == 4) {
    KeepLastSample<4>(row, width);
  } else if (samplesPerPixel == 2) {
    KeepLastSample<2>(row, width);
  }
}

BYTE ScaleGreySample(unsigned sample, int bitDepth) {
  const unsigned maximum = (1u << bitDepth) - 1;
  // 255 is a whole multiple of every such maximum (1, 3, 15 and 255).
  return static_cast<BYTE>((sample & maximum) * (255 / maximum));
}

void ScaleGreySamples(BYTE* row, uint32_t width, int bitDepth) {
  for (uint32_t x = 0; x < width; ++x) row[x] = ScaleGreySample(row[x], bitDepth);
}
