// The row filter's candidates on 16 bytes at a time. The bytes before the
// first full pixel and after the last full vector go through the plain
// candidates' arithmetic; the cost is checked against the limit every 64
// bytes, which gives up later than the plain form but never changes a choice.
#ifdef __SSE2__
#include <emmintrin.h>

#include "image_data/paeth_predictor_sse2.h"
#include "image_data/row_filter_kernels.h"

namespace {

constexpr size_t kVector = 16;
constexpr size_t kCheckEvery = 4;

// |v| of each byte read as signed, summed into two 64-bit lanes of total.
inline __m128i AddCost(__m128i total, __m128i filtered) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i magnitude = _mm_min_epu8(filtered, _mm_sub_epi8(zero, filtered));
  return _mm_add_epi64(total, _mm_sad_epu8(magnitude, zero));
}

inline size_t LaneSum(__m128i total) {
  return static_cast<size_t>(_mm_cvtsi128_si32(total)) +
         static_cast<size_t>(_mm_cvtsi128_si32(_mm_srli_si128(total, 8)));
}

inline __m128i Load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// The predictor of each filter on the 16 bytes at i (i >= bpp).
struct SubPrediction {
  static __m128i At(const uint8_t* row, const uint8_t*, size_t i, size_t bpp) {
    return Load(row + i - bpp);
  }
  static uint8_t One(const uint8_t* row, const uint8_t*, size_t i, size_t bpp) {
    return row[i - bpp];
  }
};
struct UpPrediction {
  static __m128i At(const uint8_t*, const uint8_t* above, size_t i, size_t) {
    return Load(above + i);
  }
  static uint8_t One(const uint8_t*, const uint8_t* above, size_t i, size_t) { return above[i]; }
};
struct AveragePrediction {
  static __m128i At(const uint8_t* row, const uint8_t* above, size_t i, size_t bpp) {
    const __m128i a = Load(row + i - bpp);
    const __m128i b = Load(above + i);
    // The rounded-up average less the half that rounding added.
    const __m128i odd = _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1));
    return _mm_sub_epi8(_mm_avg_epu8(a, b), odd);
  }
  static uint8_t One(const uint8_t* row, const uint8_t* above, size_t i, size_t bpp) {
    return static_cast<uint8_t>((above[i] + row[i - bpp]) >> 1);
  }
};
struct PaethPrediction {
  static __m128i At(const uint8_t* row, const uint8_t* above, size_t i, size_t bpp) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = Load(row + i - bpp);
    const __m128i b = Load(above + i);
    const __m128i c = Load(above + i - bpp);
    const __m128i low = PaethPredictor16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero),
                                         _mm_unpacklo_epi8(c, zero));
    const __m128i high = PaethPredictor16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero),
                                          _mm_unpackhi_epi8(c, zero));
    return _mm_packus_epi16(low, high);
  }
  static uint8_t One(const uint8_t* row, const uint8_t* above, size_t i, size_t bpp) {
    return PaethPredictor(row[i - bpp], above[i], above[i - bpp]);
  }
};

// The first bpp bytes, where the pixel on the left reads as zero.
size_t HeadOfSub(const uint8_t* row, const uint8_t*, size_t head, uint8_t* out) {
  size_t sum = 0;
  for (size_t i = 0; i < head; ++i) sum += ByteCost(out[i] = row[i]);
  return sum;
}
size_t HeadOfUp(const uint8_t* row, const uint8_t* above, size_t head, uint8_t* out) {
  size_t sum = 0;
  for (size_t i = 0; i < head; ++i)
    sum += ByteCost(out[i] = static_cast<uint8_t>(row[i] - above[i]));
  return sum;
}
size_t HeadOfAverage(const uint8_t* row, const uint8_t* above, size_t head, uint8_t* out) {
  size_t sum = 0;
  for (size_t i = 0; i < head; ++i) {
    sum += ByteCost(out[i] = static_cast<uint8_t>(row[i] - (above[i] >> 1)));
  }
  return sum;
}

template <class Prediction>
size_t FilterFrom(const uint8_t* row, const uint8_t* above, size_t n, size_t bpp, size_t limit,
                  size_t sum, uint8_t* out) {
  size_t i = bpp < n ? bpp : n;
  __m128i total = _mm_setzero_si128();
  size_t vectors = 0;
  for (; i + kVector <= n; i += kVector) {
    const __m128i filtered = _mm_sub_epi8(Load(row + i), Prediction::At(row, above, i, bpp));
    Store(out + i, filtered);
    total = AddCost(total, filtered);
    if (++vectors % kCheckEvery == 0 && sum + LaneSum(total) > limit) return sum + LaneSum(total);
  }
  sum += LaneSum(total);
  for (; i < n; ++i) {
    out[i] = static_cast<uint8_t>(row[i] - Prediction::One(row, above, i, bpp));
    sum += ByteCost(out[i]);
  }
  return sum;
}

size_t CostOfNone(const uint8_t* row, size_t n) {
  __m128i total = _mm_setzero_si128();
  size_t i = 0;
  for (; i + kVector <= n; i += kVector) total = AddCost(total, Load(row + i));
  size_t sum = LaneSum(total);
  for (; i < n; ++i) sum += ByteCost(row[i]);
  return sum;
}

size_t FilterSub(const uint8_t* row, const uint8_t* above, size_t n, size_t bpp, size_t limit,
                 uint8_t* out) {
  const size_t head = bpp < n ? bpp : n;
  return FilterFrom<SubPrediction>(row, above, n, bpp, limit, HeadOfSub(row, above, head, out),
                                   out);
}

size_t FilterUp(const uint8_t* row, const uint8_t* above, size_t n, size_t, size_t limit,
                uint8_t* out) {
  // Up has no pixel on the left: every byte is a vector byte.
  return FilterFrom<UpPrediction>(row, above, n, 0, limit, 0, out);
}

size_t FilterAverage(const uint8_t* row, const uint8_t* above, size_t n, size_t bpp, size_t limit,
                     uint8_t* out) {
  const size_t head = bpp < n ? bpp : n;
  return FilterFrom<AveragePrediction>(row, above, n, bpp, limit,
                                       HeadOfAverage(row, above, head, out), out);
}

size_t FilterPaeth(const uint8_t* row, const uint8_t* above, size_t n, size_t bpp, size_t limit,
                   uint8_t* out) {
  const size_t head = bpp < n ? bpp : n;
  return FilterFrom<PaethPrediction>(row, above, n, bpp, limit, HeadOfUp(row, above, head, out),
                                     out);
}

}  // namespace

const RowFilterKernels kSse2RowFilterKernels = {CostOfNone, FilterSub, FilterUp, FilterAverage,
                                                FilterPaeth};
#endif
