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

// One pixel of Bpp bytes in the low bytes of a register, and back. Pixels of
// 3 and 6 bytes move as 4 and 8, the bytes after them read and written again
// by the next pixel; the last pixel of a row moves alone, through a copy, so
// that nothing outside the row is touched. A pixel loaded from bytes just
// stored would stall the load, so every load and store is a single move.
inline __m128i Load32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}
inline __m128i Load64(const uint8_t* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
inline void Store32(uint8_t* p, __m128i v) {
  const int32_t bytes = _mm_cvtsi128_si32(v);
  std::memcpy(p, &bytes, 4);
}
inline void Store64(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }

template <size_t Bpp>
struct PixelMoves {
  static __m128i Load(const uint8_t* p) { return Bpp <= 4 ? Load32(p) : Load64(p); }
  static void Store(uint8_t* p, __m128i v) { Bpp <= 4 ? Store32(p, v) : Store64(p, v); }
  static __m128i LoadLast(const uint8_t* p) {
    uint8_t bytes[8] = {};
    std::memcpy(bytes, p, Bpp);
    return Load64(bytes);
  }
  static void StoreLast(uint8_t* p, __m128i v) {
    uint8_t bytes[8];
    Store64(bytes, v);
    std::memcpy(p, bytes, Bpp);
  }
};

// Runs step(in, previous, out, load, store) over the pixels of a row of n bytes, n a
// multiple of Bpp, with the moves each pixel may use.
template <size_t Bpp, class Step>
inline void ForEachPixel(size_t n, Step&& step) {
  using Moves = PixelMoves<Bpp>;
  const size_t last = n - Bpp;
  for (size_t i = 0; i < last; i += Bpp) step(i, Moves::Load, Moves::Store);
  step(last, Moves::LoadLast, Moves::StoreLast);
}

inline __m128i Widen(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline __m128i Narrow(__m128i v) { return _mm_packus_epi16(v, v); }
inline __m128i LowBytes(__m128i v) { return _mm_and_si128(v, _mm_set1_epi16(0xFF)); }

template <size_t Bpp>
void SubPixels(const uint8_t* in, size_t n, uint8_t* out) {
  __m128i left = _mm_setzero_si128();
  ForEachPixel<Bpp>(n, [&](size_t i, auto load, auto store) {
    left = _mm_add_epi8(load(in + i), left);
    store(out + i, left);
  });
}

template <size_t Bpp>
void AveragePixels(const uint8_t* in, const uint8_t* previous, size_t n, uint8_t* out) {
  __m128i left = _mm_setzero_si128();
  ForEachPixel<Bpp>(n, [&](size_t i, auto load, auto store) {
    const __m128i above = Widen(load(previous + i));
    const __m128i average = _mm_srli_epi16(_mm_add_epi16(left, above), 1);
    left = LowBytes(_mm_add_epi16(Widen(load(in + i)), average));
    store(out + i, Narrow(left));
  });
}

// Paeth with the pixel on the left, a, on the shortest path: the predictor is
// a, b (above) or c (above left), chosen by where d = a - c lies against
// bounds that depend on b and c alone (e = b - c):
//   a when |d| >= |e| and |d + e| >= |e|;
//   else b when |d| <= |d + e|, that is e (2d + e) >= 0;
//   else c.
// The bounds, and the sums with b and with c, are ready before a is known.
struct PaethBounds {
  __m128i aboveMinusOne;  // |e| - 1: d above it has |d| >= |e| on the right
  __m128i belowPlusOne;   // 1 - |e|
  __m128i sumAbove;       // |e| - e - 1: d above it has d + e >= |e|
  __m128i sumBelow;       // 1 - |e| - e
  __m128i towardB;        // d above it has |d| <= |d + e|, where flip is clear
  __m128i flip;           // e < 0: the test for b reads the other way
};

inline PaethBounds BoundsOf(__m128i b, __m128i c) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi16(1);
  const __m128i e = _mm_sub_epi16(b, c);
  const __m128i pa = Abs16(e);
  PaethBounds bounds;
  bounds.aboveMinusOne = _mm_sub_epi16(pa, one);
  bounds.belowPlusOne = _mm_sub_epi16(one, pa);
  bounds.sumAbove = _mm_sub_epi16(bounds.aboveMinusOne, e);
  bounds.sumBelow = _mm_sub_epi16(bounds.belowPlusOne, e);
  const __m128i positive = _mm_cmpgt_epi16(e, zero);
  bounds.flip = _mm_cmpgt_epi16(zero, e);
  const __m128i whenPositive = _mm_sub_epi16(_mm_sub_epi16(zero, _mm_srai_epi16(e, 1)), one);
  const __m128i whenNegative = _mm_srai_epi16(_mm_sub_epi16(zero, e), 1);
  bounds.towardB =
      Select(positive, whenPositive, Select(bounds.flip, whenNegative, _mm_set1_epi16(-32768)));
  return bounds;
}

template <size_t Bpp>
void PaethPixels(const uint8_t* in, const uint8_t* previous, size_t n, uint8_t* out) {
  const __m128i low = _mm_set1_epi16(0xFF);
  __m128i left = _mm_setzero_si128();
  __m128i aboveLeft = _mm_setzero_si128();
  ForEachPixel<Bpp>(n, [&](size_t i, auto load, auto store) {
    const __m128i above = Widen(load(previous + i));
    const __m128i x = Widen(load(in + i));
    const PaethBounds bounds = BoundsOf(above, aboveLeft);
    const __m128i withB = _mm_and_si128(_mm_add_epi16(x, above), low);
    const __m128i withC = _mm_and_si128(_mm_add_epi16(x, aboveLeft), low);
    const __m128i withA = _mm_and_si128(_mm_add_epi16(x, left), low);
    const __m128i d = _mm_sub_epi16(left, aboveLeft);
    const __m128i farFromC = _mm_or_si128(_mm_cmpgt_epi16(d, bounds.aboveMinusOne),
                                          _mm_cmpgt_epi16(bounds.belowPlusOne, d));
    const __m128i farFromSum =
        _mm_or_si128(_mm_cmpgt_epi16(d, bounds.sumAbove), _mm_cmpgt_epi16(bounds.sumBelow, d));
    const __m128i takeA = _mm_and_si128(farFromC, farFromSum);
    const __m128i takeB = _mm_xor_si128(_mm_cmpgt_epi16(d, bounds.towardB), bounds.flip);
    left = Select(takeA, withA, Select(takeB, withB, withC));
    store(out + i, Narrow(left));
    aboveLeft = above;
  });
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
