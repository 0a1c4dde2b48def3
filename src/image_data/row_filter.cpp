/*
 * Tries the allowed PNG filters on a row and keeps the cheapest result. ChooseRowFilters derives
 * the filter mask and pixel distance from the image's shape, and FilterRow takes them with each
 * row. FilterRowWith holds the one selection loop, and the kernel table passed to it decides
 * whether plain or SSE2 code computes the candidates. Nothing is kept between calls, so the caller
 * supplies the row above and the scratch space each time.
 */
#include "image_data/row_filter.h"

#include <png.h>

#include <cstring>
#include <initializer_list>

#include "image_data/row_filter_kernels.h"
#include "image_data/vector_state.h"

namespace {

size_t CostOfNone(const uint8_t* row, size_t n) {
  size_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += ByteCost(row[i]);
  return sum;
}

size_t FilterSub(const uint8_t* row, const uint8_t*, size_t n, size_t bpp, size_t limit,
                 uint8_t* out) {
  size_t sum = 0;
  const size_t head = bpp < n ? bpp : n;
  for (size_t i = 0; i < head; ++i) {
    out[i] = row[i];
    sum += ByteCost(out[i]);
  }
  // Differences are taken from row, not out, since a decoder adds back the restored left pixel.
  // They wrap modulo 256: 3 - 250 is stored as 9 and costs 9.
  for (size_t i = head; i < n; ++i) {
    out[i] = static_cast<uint8_t>(row[i] - row[i - bpp]);
    sum += ByteCost(out[i]);
    // Stopping here leaves out partly filled, which is harmless because a sum above limit loses
    // the comparison in FilterRowWith.
    if (sum > limit) return sum;
  }
  return sum;
}

size_t FilterUp(const uint8_t* row, const uint8_t* above, size_t n, size_t, size_t limit,
                uint8_t* out) {
  size_t sum = 0;
  for (size_t i = 0; i < n; ++i) {
    out[i] = static_cast<uint8_t>(row[i] - above[i]);
    sum += ByteCost(out[i]);
    if (sum > limit) return sum;
  }
  return sum;
}

size_t FilterAverage(const uint8_t* row, const uint8_t* above, size_t n, size_t bpp, size_t limit,
                     uint8_t* out) {
  size_t sum = 0;
  const size_t head = bpp < n ? bpp : n;
  for (size_t i = 0; i < head; ++i) {
    out[i] = static_cast<uint8_t>(row[i] - (above[i] >> 1));
    sum += ByteCost(out[i]);
  }
  for (size_t i = head; i < n; ++i) {
    // The addition is done in int, so the ninth bit survives: 255 and 254 average to 254.
    out[i] = static_cast<uint8_t>(row[i] - ((above[i] + row[i - bpp]) >> 1));
    sum += ByteCost(out[i]);
    if (sum > limit) return sum;
  }
  return sum;
}

size_t FilterPaeth(const uint8_t* row, const uint8_t* above, size_t n, size_t bpp, size_t limit,
                   uint8_t* out) {
  size_t sum = 0;
  const size_t head = bpp < n ? bpp : n;
  // With left and upper left both zero the Paeth predictor always yields the byte above, so the
  // head needs no call to it.
  for (size_t i = 0; i < head; ++i) {
    out[i] = static_cast<uint8_t>(row[i] - above[i]);
    sum += ByteCost(out[i]);
  }
  for (size_t i = head; i < n; ++i) {
    out[i] = static_cast<uint8_t>(row[i] - PaethPredictor(row[i - bpp], above[i], above[i - bpp]));
    sum += ByteCost(out[i]);
    if (sum > limit) return sum;
  }
  return sum;
}

bool Allows(const RowFilterChoice& choice, RowFilterType type) {
  return (choice.allowed & (1u << type)) != 0;
}

void FilterRowWith(const RowFilterKernels& kernels, const RowFilterChoice& choice,
                   const uint8_t* row, const uint8_t* previous, size_t rowBytes, uint8_t* scratch,
                   uint8_t* out) {
  out[0] = kFilterNone;
  // With no other filter allowed, neither previous nor scratch is touched.
  if (choice.allowed == (1u << kFilterNone)) {
    std::memcpy(out + 1, row, rowBytes);
    return;
  }
  const size_t bpp = choice.bytesPerPixel;
  // The best candidate so far and the one being tried swap between the two halves.
  const uint8_t* best = row;
  uint8_t* const halves[2] = {scratch, scratch + rowBytes};
  int trialHalf = 0;
  // The unfiltered cost is the first limit; each winner then lowers it, so later candidates can
  // give up sooner.
  size_t bestCost = kernels.costOfNone(row, rowBytes);
  const struct {
    RowFilterType type;
    size_t (*filter)(const uint8_t*, const uint8_t*, size_t, size_t, size_t, uint8_t*);
  } candidates[] = {{kFilterSub, kernels.sub},
                    {kFilterUp, kernels.up},
                    {kFilterAverage, kernels.average},
                    {kFilterPaeth, kernels.paeth}};
  for (const auto& candidate : candidates) {
    if (!Allows(choice, candidate.type)) continue;
    const size_t cost = candidate.filter(row, previous, rowBytes, bpp, bestCost, halves[trialHalf]);
    if (cost < bestCost) {
      bestCost = cost;
      out[0] = candidate.type;
      best = halves[trialHalf];
      // The next trial goes to the other half, so the winner's bytes survive until the final copy.
      trialHalf = 1 - trialHalf;
    }
  }
  std::memcpy(out + 1, best, rowBytes);
}

}  // namespace

// The order must follow the struct's fields: the last four share one signature, so a swap would
// still compile.
const RowFilterKernels kPlainRowFilterKernels = {CostOfNone, FilterSub, FilterUp, FilterAverage,
                                                 FilterPaeth};

RowFilterChoice ChooseRowFilters(uint32_t width, uint32_t height, int bitDepth, int colorType,
                                 int samplesPerPixel) {
  RowFilterChoice choice;
  const size_t pixelBits = static_cast<size_t>(bitDepth) * static_cast<size_t>(samplesPerPixel);
  choice.bytesPerPixel = pixelBits < 8 ? 1 : pixelBits / 8;
  if (colorType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8) return choice;
  unsigned allowed = 0x1Fu;
  // A height of 1 leaves 0x03 (None, Sub) and a width of 1 leaves 0x05 (None, Up); a single pixel
  // leaves 0x01, the plain copy in FilterRowWith.
  if (height == 1) allowed &= ~((1u << kFilterUp) | (1u << kFilterAverage) | (1u << kFilterPaeth));
  if (width == 1) allowed &= ~((1u << kFilterSub) | (1u << kFilterAverage) | (1u << kFilterPaeth));
  choice.allowed = allowed;
  return choice;
}

void FilterRow(const RowFilterChoice& choice, const uint8_t* row, const uint8_t* previous,
               size_t rowBytes, uint8_t* scratch, uint8_t* out) {
#ifdef __SSE2__
  ClearVectorUpperHalves();
  FilterRowWith(kSse2RowFilterKernels, choice, row, previous, rowBytes, scratch, out);
#else
  FilterRowWith(kPlainRowFilterKernels, choice, row, previous, rowBytes, scratch, out);
#endif
}

void FilterRowPlain(const RowFilterChoice& choice, const uint8_t* row, const uint8_t* previous,
                    size_t rowBytes, uint8_t* scratch, uint8_t* out) {
  FilterRowWith(kPlainRowFilterKernels, choice, row, previous, rowBytes, scratch, out);
}
