#include "image_data/adler32_sum.h"

#include <zlib.h>

#ifdef __SSE2__
#include <emmintrin.h>

namespace {

constexpr uint32_t kModulus = 65521;
// The most 16-byte blocks whose sums stay within 32 bits before the modulus is taken.
constexpr size_t kBlocksPerRound = 5552 / 16;

uint64_t SumLanes(__m128i v) {
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
  return uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
}

// In a round of blocks, the byte sum s1 grows by each block's bytes, and s2 by
// 16 times s1 before the block plus the block's bytes weighted 16 down to 1.
void AddBlocks(const uint8_t* bytes, size_t blocks, uint32_t* s1, uint32_t* s2) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lowWeights = _mm_set_epi16(9, 10, 11, 12, 13, 14, 15, 16);
  const __m128i highWeights = _mm_set_epi16(1, 2, 3, 4, 5, 6, 7, 8);
  __m128i byteSum = zero;
  __m128i earlierByteSums = zero;
  __m128i weighted = zero;
  for (size_t i = 0; i < blocks; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
    earlierByteSums = _mm_add_epi32(earlierByteSums, byteSum);
    byteSum = _mm_add_epi32(byteSum, _mm_sad_epu8(v, zero));
    weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), lowWeights));
    weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), highWeights));
  }
  const uint64_t sum2 =
      *s2 + 16 * (blocks * uint64_t{*s1} + SumLanes(earlierByteSums)) + SumLanes(weighted);
  *s1 = static_cast<uint32_t>((*s1 + SumLanes(byteSum)) % kModulus);
  *s2 = static_cast<uint32_t>(sum2 % kModulus);
}

}  // namespace

uint32_t UpdateAdler32(uint32_t adler, const uint8_t* bytes, size_t count) {
  uint32_t s1 = adler & 0xFFFF;
  uint32_t s2 = adler >> 16;
  while (count >= 16) {
    const size_t blocks = count / 16 < kBlocksPerRound ? count / 16 : kBlocksPerRound;
    AddBlocks(bytes, blocks, &s1, &s2);
    bytes += 16 * blocks;
    count -= 16 * blocks;
  }
  for (size_t i = 0; i < count; ++i) {
    s1 += bytes[i];
    s2 += s1;
  }
  return (s2 % kModulus) << 16 | (s1 % kModulus);
}

#else

uint32_t UpdateAdler32(uint32_t adler, const uint8_t* bytes, size_t count) {
  return static_cast<uint32_t>(adler32_z(adler, bytes, count));
}

#endif
