// The Paeth predictor on eight bytes at once, in 16-bit lanes, for both
// directions of the row filter.
#pragma once

#ifdef __SSE2__
#include <emmintrin.h>

inline __m128i Abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

inline __m128i Select(__m128i mask, __m128i ifSet, __m128i otherwise) {
  return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, otherwise));
}

// a the byte on the left, b the one above, c the one above on the left, each
// widened to 16 bits.
inline __m128i PaethPredictor16(__m128i a, __m128i b, __m128i c) {
  const __m128i towardA = _mm_sub_epi16(b, c);
  const __m128i towardB = _mm_sub_epi16(a, c);
  const __m128i pa = Abs16(towardA);
  const __m128i pb = Abs16(towardB);
  const __m128i pc = Abs16(_mm_add_epi16(towardA, towardB));
  const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
  const __m128i bOverC = _mm_cmpgt_epi16(pb, pc);
  return Select(notA, Select(bOverC, c, b), a);
}
#endif
