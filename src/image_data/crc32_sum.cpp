/*
 * Continues a CRC-32 by folding the bulk of the bytes with carry-less multiplication where the
 * processor has it, and leaves the rest to zlib. UpdateCrc32 tests the processor once, passes
 * whole 16-byte blocks to FoldBlocks when there are at least 64 bytes, and gives crc32_z the tail,
 * or everything when folding is not possible.
 */
#include "image_data/crc32_sum.h"

#include <zlib.h>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>

namespace {

// The folding constants of the reflected polynomial 0xEDB88320: x^(k) mod P
// for folding across 64 and 16 bytes, for the last 64 and 32 bits, and
// Barrett's quotient and polynomial.
constexpr long long kFold64Low = 0x154442bd4LL, kFold64High = 0x1c6e41596LL;
constexpr long long kFold16Low = 0x1751997d0LL, kFold16High = 0x0ccaa009eLL;
constexpr long long kFold32 = 0x163cd6124LL;
constexpr long long kPolynomial = 0x1db710641LL, kQuotient = 0x1f7011641LL;

// Multiplies the low half of x by the low constant and the high half by the high one, which moves
// x forward past the folded distance, then adds next by exclusive or. The target attribute admits
// instructions the processor may lack, so call it only after HasCarrylessMultiply.
__attribute__((target("sse2,pclmul"))) __m128i Fold(__m128i x, __m128i constants, __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(x, constants, 0x00);
  const __m128i high = _mm_clmulepi64_si128(x, constants, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

__m128i Load(const uint8_t* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// The bit-reflected CRC, without zlib's inversions, of count bytes: at least
// 64, a multiple of 16.
__attribute__((target("sse2,pclmul"))) uint32_t FoldBlocks(uint32_t crc, const uint8_t* bytes,
                                                           size_t count) {
  // The running CRC enters by exclusive or with the first four bytes.
  __m128i x0 = _mm_xor_si128(Load(bytes), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x1 = Load(bytes + 16);
  __m128i x2 = Load(bytes + 32);
  __m128i x3 = Load(bytes + 48);
  bytes += 64;
  count -= 64;
  const __m128i fold64 = _mm_set_epi64x(kFold64High, kFold64Low);
  for (; count >= 64; bytes += 64, count -= 64) {
    x0 = Fold(x0, fold64, Load(bytes));
    x1 = Fold(x1, fold64, Load(bytes + 16));
    x2 = Fold(x2, fold64, Load(bytes + 32));
    x3 = Fold(x3, fold64, Load(bytes + 48));
  }
  const __m128i fold16 = _mm_set_epi64x(kFold16High, kFold16Low);
  // Joins the four lanes, oldest first, since each fold moves the sum 16 bytes on.
  __m128i x = Fold(Fold(Fold(x0, fold16, x1), fold16, x2), fold16, x3);
  for (; count >= 16; bytes += 16, count -= 16) x = Fold(x, fold16, Load(bytes));

  const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
  // Reduces 128 bits to 96 by folding the low half onto the high one; the next step folds 32 more
  // bits, leaving 64.
  x = _mm_xor_si128(_mm_srli_si128(x, 8), _mm_clmulepi64_si128(fold16, x, 0x01));
  const __m128i fold32 = _mm_set_epi64x(0, kFold32);
  x = _mm_xor_si128(_mm_srli_si128(x, 4),
                    _mm_clmulepi64_si128(_mm_and_si128(x, mask32), fold32, 0x00));
  const __m128i barrett = _mm_set_epi64x(kQuotient, kPolynomial);
  // Barrett reduction: the low 32 bits times the quotient, cut to 32 bits, give the multiple of
  // the polynomial that clears them; the CRC is left in bits 32 to 63.
  __m128i t = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x, mask32), barrett, 0x10), mask32);
  t = _mm_clmulepi64_si128(t, barrett, 0x00);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(_mm_xor_si128(x, t), 4)));
}

bool HasCarrylessMultiply() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
}

}  // namespace

uint32_t UpdateCrc32(uint32_t crc, const uint8_t* bytes, size_t count) {
  static const bool folds = HasCarrylessMultiply();
  if (folds && count >= 64) {
    // For 150 bytes, 144 are folded and 6 go to crc32_z.
    const size_t folded = count & ~size_t{15};
    crc = ~FoldBlocks(~crc, bytes, folded);
    bytes += folded;
    count -= folded;
  }
  return static_cast<uint32_t>(crc32_z(crc, bytes, count));
}

#else

uint32_t UpdateCrc32(uint32_t crc, const uint8_t* bytes, size_t count) {
  return static_cast<uint32_t>(crc32_z(crc, bytes, count));
}

#endif
