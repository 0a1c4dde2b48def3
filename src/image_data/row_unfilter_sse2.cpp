// The unfilter on SSE2: Up on 16 bytes at a time; Sub, Average and Paeth one
// pixel at a time in a register, the pixel on the left carried from the last,
// for the pixel sizes of 8- and 16-bit colour with or without alpha. Other
// sizes take the plain reconstruction.
#ifdef __SSE2__
#include <emmintrin.h>

#include <cstring>

#include "image_data/paeth_predictor_sse2.h"
#include "image_data/row_unfilter_kernels.h"

namespace {

// One pixel of Bpp bytes in the low bytes of a register, and back.
template <size_t Bpp>
inline __m128i LoadPixel(const uint8_t* p) {
  uint8_t bytes[8] = {};
  std::memcpy(bytes, p, Bpp);
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
}

template <size_t Bpp>
inline void StorePixel(uint8_t* p, __m128i v) {
  uint8_t bytes[8];
  _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes), v);
  std::memcpy(p, bytes, Bpp);
}

inline __m128i Widen(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline __m128i Narrow(__m128i v) { return _mm_packus_epi16(v, v); }
inline __m128i LowBytes(__m128i v) { return _mm_and_si128(v, _mm_set1_epi16(0xFF)); }

template <size_t Bpp>
void SubPixels(const uint8_t* in, size_t n, uint8_t* out) {
  __m128i left = _mm_setzero_si128();
  for (size_t i = 0; i < n; i += Bpp) {
    left = _mm_add_epi8(LoadPixel<Bpp>(in + i), left);
    StorePixel<Bpp>(out + i, left);
  }
}

template <size_t Bpp>
void AveragePixels(const uint8_t* in, const uint8_t* previous, size_t n, uint8_t* out) {
  __m128i left = _mm_setzero_si128();
  for (size_t i = 0; i < n; i += Bpp) {
    const __m128i above = Widen(LoadPixel<Bpp>(previous + i));
    const __m128i average = _mm_srli_epi16(_mm_add_epi16(left, above), 1);
    left = LowBytes(_mm_add_epi16(Widen(LoadPixel<Bpp>(in + i)), average));
    StorePixel<Bpp>(out + i, Narrow(left));
  }
}

template <size_t Bpp>
void PaethPixels(const uint8_t* in, const uint8_t* previous, size_t n, uint8_t* out) {
  __m128i left = _mm_setzero_si128();
  __m128i aboveLeft = _mm_setzero_si128();
  for (size_t i = 0; i < n; i += Bpp) {
    const __m128i above = Widen(LoadPixel<Bpp>(previous + i));
    const __m128i predicted = PaethPredictor16(left, above, aboveLeft);
    left = LowBytes(_mm_add_epi16(Widen(LoadPixel<Bpp>(in + i)), predicted));
    StorePixel<Bpp>(out + i, Narrow(left));
    aboveLeft = above;
  }
}

// Calls Kernel<Bpp> for the sizes SSE2 serves, else the plain kernel.
template <template <size_t> class Kernel, class... Args>
bool DispatchPixelSize(size_t bpp, Args... args) {
  switch (bpp) {
    case 3:
      Kernel<3>::Run(args...);
      return true;
    case 4:
      Kernel<4>::Run(args...);
      return true;
    case 6:
      Kernel<6>::Run(args...);
      return true;
    case 8:
      Kernel<8>::Run(args...);
      return true;
    default:
      return false;
  }
}

template <size_t Bpp>
struct SubKernel {
  static void Run(const uint8_t* in, size_t n, uint8_t* out) { SubPixels<Bpp>(in, n, out); }
};
template <size_t Bpp>
struct AverageKernel {
  static void Run(const uint8_t* in, const uint8_t* previous, size_t n, uint8_t* out) {
    AveragePixels<Bpp>(in, previous, n, out);
  }
};
template <size_t Bpp>
struct PaethKernel {
  static void Run(const uint8_t* in, const uint8_t* previous, size_t n, uint8_t* out) {
    PaethPixels<Bpp>(in, previous, n, out);
  }
};

void UnfilterSub(const uint8_t* in, const uint8_t* previous, size_t n, size_t bpp, uint8_t* out) {
  if (n % bpp != 0 || !DispatchPixelSize<SubKernel>(bpp, in, n, out)) {
    kPlainRowUnfilterKernels.sub(in, previous, n, bpp, out);
  }
}

void UnfilterUp(const uint8_t* in, const uint8_t* previous, size_t n, size_t bpp, uint8_t* out) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i sum =
        _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous + i)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), sum);
  }
  kPlainRowUnfilterKernels.up(in + i, previous + i, n - i, bpp, out + i);
}

void UnfilterAverage(const uint8_t* in, const uint8_t* previous, size_t n, size_t bpp,
                     uint8_t* out) {
  if (n % bpp != 0 || !DispatchPixelSize<AverageKernel>(bpp, in, previous, n, out)) {
    kPlainRowUnfilterKernels.average(in, previous, n, bpp, out);
  }
}

void UnfilterPaeth(const uint8_t* in, const uint8_t* previous, size_t n, size_t bpp, uint8_t* out) {
  if (n % bpp != 0 || !DispatchPixelSize<PaethKernel>(bpp, in, previous, n, out)) {
    kPlainRowUnfilterKernels.paeth(in, previous, n, bpp, out);
  }
}

}  // namespace

const RowUnfilterKernels kSse2RowUnfilterKernels = {UnfilterSub, UnfilterUp, UnfilterAverage,
                                                    UnfilterPaeth};
#endif
