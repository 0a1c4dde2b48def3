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
// Shifts each of the first width bytes left by shift bits within the byte.
void ShiftGreySamples(BYTE* row, uint32_t width, int shift);
