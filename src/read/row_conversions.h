// Conversions of a decoded row into the rows the host receives.
#pragma once

#include <cstdint>

#include "platform/win32.h"

// Copies width pixels of samplesPerPixel bytes from in to out without the
// last sample of each (its alpha): width x (samplesPerPixel - 1) bytes.
void StripAlphaSamples(const BYTE* in, BYTE* out, uint32_t width, int samplesPerPixel);
// Copies only the last sample of each of width pixels of samplesPerPixel
// bytes from in to out: width bytes of alpha.
void ExtractAlphaSamples(const BYTE* in, BYTE* out, uint32_t width, int samplesPerPixel);
// A grey sample of bitDepth bits (1 to 8) at the same brightness in 8 bits,
// its bits repeated down the byte: 2-bit 3 and 4-bit 15 become 255.
BYTE ScaleGreySample(unsigned sample, int bitDepth);
// Scales each of the first width bytes, one sample of bitDepth bits each, to 8 bits.
void ScaleGreySamples(BYTE* row, uint32_t width, int bitDepth);
