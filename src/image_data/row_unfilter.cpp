/*
 * Rebuilds a filtered row by adding to each input byte a prediction made from bytes already
 * rebuilt, modulo 256. Both public functions go through Unfilter, which picks the kernel for the
 * filter type from the table it is handed, so they differ only in that table. Sub, Average and
 * Paeth read out[i - bpp], so their loops must run left to right.
 */
#include "image_data/row_unfilter.h"

#include <cstring>

#include "image_data/row_filter.h"
#include "image_data/row_filter_kernels.h"
#include "image_data/row_unfilter_kernels.h"
#include "image_data/vector_state.h"

namespace {

void UnfilterSub(const uint8_t* in, const uint8_t*, size_t n, size_t bpp, uint8_t* out) {
  // Capped at n, so a row shorter than one pixel stays in bounds: n = 2 with bpp = 3 copies 2
  // bytes and skips the loop.
  const size_t first = n < bpp ? n : bpp;
  std::memcpy(out, in, first);
  for (size_t i = first; i < n; ++i) out[i] = static_cast<uint8_t>(in[i] + out[i - bpp]);
}

void UnfilterUp(const uint8_t* in, const uint8_t* previous, size_t n, size_t, uint8_t* out) {
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(in[i] + previous[i]);
}

void UnfilterAverage(const uint8_t* in, const uint8_t* previous, size_t n, size_t bpp,
                     uint8_t* out) {
  const size_t first = n < bpp ? n : bpp;
  for (size_t i = 0; i < first; ++i) out[i] = static_cast<uint8_t>(in[i] + (previous[i] >> 1));
  for (size_t i = first; i < n; ++i) {
    // The sum is an int, so its ninth bit survives the halving: left 200 and above 101 give 150,
    // and an input of 120 then stores 270 - 256 = 14.
    out[i] = static_cast<uint8_t>(in[i] + ((out[i - bpp] + previous[i]) >> 1));
  }
}

void UnfilterPaeth(const uint8_t* in, const uint8_t* previous, size_t n, size_t bpp, uint8_t* out) {
  const size_t first = n < bpp ? n : bpp;
  // With left and above left taken as zero, the Paeth predictor is the byte above, so the first
  // pixel only adds that.
  for (size_t i = 0; i < first; ++i) out[i] = static_cast<uint8_t>(in[i] + previous[i]);
  for (size_t i = first; i < n; ++i) {
    out[i] =
        static_cast<uint8_t>(in[i] + PaethPredictor(out[i - bpp], previous[i], previous[i - bpp]));
  }
}

bool Unfilter(const RowUnfilterKernels& kernels, uint8_t type, const uint8_t* in,
              const uint8_t* previous, size_t n, size_t bpp, uint8_t* out) {
  switch (type) {
    case kFilterNone:
      std::memcpy(out, in, n);
      return true;
    case kFilterSub:
      kernels.sub(in, previous, n, bpp, out);
      return true;
    case kFilterUp:
      kernels.up(in, previous, n, bpp, out);
      return true;
    case kFilterAverage:
      kernels.average(in, previous, n, bpp, out);
      return true;
    case kFilterPaeth:
      kernels.paeth(in, previous, n, bpp, out);
      return true;
    // Any other type leaves out untouched.
    default:
      return false;
  }
}

}  // namespace

const RowUnfilterKernels kPlainRowUnfilterKernels = {UnfilterSub, UnfilterUp, UnfilterAverage,
                                                     UnfilterPaeth};

bool UnfilterRow(uint8_t type, const uint8_t* in, const uint8_t* previous, size_t n, size_t bpp,
                 uint8_t* out) {
#ifdef __SSE2__
  ClearVectorUpperHalves();
  return Unfilter(kSse2RowUnfilterKernels, type, in, previous, n, bpp, out);
#else
  return Unfilter(kPlainRowUnfilterKernels, type, in, previous, n, bpp, out);
#endif
}

bool UnfilterRowPlain(uint8_t type, const uint8_t* in, const uint8_t* previous, size_t n,
                      size_t bpp, uint8_t* out) {
  return Unfilter(kPlainRowUnfilterKernels, type, in, previous, n, bpp, out);
}
