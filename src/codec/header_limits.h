// What an image header may promise, one rule on every target: libpng built
// for 32 bits refuses at the header a width whose widest row it could not
// address; the module holds every target to that width, so that a file reads
// on Linux exactly when it reads on Windows.
#pragma once

#include <cstdint>

// libpng's rule for a 32-bit size: the width rounded up to 8 pixels, at 8
// bytes a pixel, with the filter byte, 48 bytes beyond its row buffer and a
// pixel of padding, must be addressable. The widest such width is a multiple of 8.
constexpr uint32_t kMaxImageWidth = ((UINT32_MAX - 48 - 1) / 8 - 1) / 8 * 8;
static_assert(kMaxImageWidth == 536870904);
// The largest height PNG allows.
constexpr uint32_t kMaxImageHeight = 0x7FFFFFFF;
