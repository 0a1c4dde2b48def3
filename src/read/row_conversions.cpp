#include "read/row_conversions.h"

namespace {

// The rows are the widest part of reading a large image: each conversion is
// one pass from the decoded row into the host's, with the sample counts fixed
// so that the loops compile to straight-line copies. Written out sample by
// sample, since a loop over a pixel's three bytes compiles to a library call
// per pixel.
void CopyRgbOfRgba(const BYTE* __restrict in, BYTE* __restrict out, uint32_t width) {
  for (uint32_t x = 0; x < width; ++x, in += 4, out += 3) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
  }
}

template <int N>
void CopySampleOfEach(const BYTE* __restrict in, BYTE* __restrict out, uint32_t width, int sample) {
  for (uint32_t x = 0; x < width; ++x) out[x] = in[size_t{x} * N + sample];
}

}  // namespace

void StripAlphaSamples(const BYTE* in, BYTE* out, uint32_t width, int samplesPerPixel) {
  if (samplesPerPixel == 4) {
    CopyRgbOfRgba(in, out, width);
  } else if (samplesPerPixel == 2) {
    CopySampleOfEach<2>(in, out, width, 0);
  }
}

void ExtractAlphaSamples(const BYTE* in, BYTE* out, uint32_t width, int samplesPerPixel) {
  if (samplesPerPixel == 4) {
    CopySampleOfEach<4>(in, out, width, 3);
  } else if (samplesPerPixel == 2) {
    CopySampleOfEach<2>(in, out, width, 1);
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
