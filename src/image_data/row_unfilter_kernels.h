// The reconstructions of the four filters, in the two forms of the unfilter.
#pragma once

#include <cstddef>
#include <cstdint>

struct RowUnfilterKernels {
  using Kernel = void (*)(const uint8_t* in, const uint8_t* previous, size_t n, size_t bpp,
                          uint8_t* out);
  Kernel sub;
  Kernel up;
  Kernel average;
  Kernel paeth;
};

extern const RowUnfilterKernels kPlainRowUnfilterKernels;
#ifdef __SSE2__
extern const RowUnfilterKernels kSse2RowUnfilterKernels;
#endif
