// In-place conversions of a decoded row into the rows the host receives.
#pragma once

#include <cstdint>

#include "platform/win32.h"

// Of the first width x samplesPerPixel bytes, drops the last sample of every
// pixel (its alpha) and moves the rest together towards the start.
void StripAlphaSamples(BYTE* row, uint32_t width, int samplesPerPixel);
// Of the first width x samplesPerPixel bytes, keeps only the last sample of
// every pixel, moved together towards the start: width bytes of alpha.
void ExtractAlphaSamples(BYTE* row, uint32_t width, int samplesPerPixel);
// A grey sample of bitDepth bits (1 to 8) at the same brightness in 8 bits,
// its bits repeated down the byte: 2-bit 3 and 4-bit 15 become 255.
BYTE ScaleGreySample(unsigned sample, int bitDepth);
// Scales each of the first width bytes, one sample of bitDepth bits each, to 8 bits.
void ScaleGreySamples(BYTE* row, uint32_t width, int bitDepth);
