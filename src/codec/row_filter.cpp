/*
 * Filters PNG rows by trial: of the allowed filters, the one whose output has the smallest sum of
 * byte costs is kept. ChooseRowFilters derives from the header values which filters to try and how
 * far back the left neighbour lies; FilterRow applies that choice to one row and writes the filter
 * type followed by the filtered bytes. The unfiltered row sets the first cost to beat, and each
 * trial gets the best cost so far as its limit.
 */
#include "codec/row_filter.h"

#include <png.h>

#include <cstring>
#include <initializer_list>

namespace {

// A filtered byte's cost: its distance from zero read as a signed byte.
inline size_t ByteCost(uint8_t v) { return v < 128 ? v : 256u - v; }

// Picks the neighbour nearest to left + above - aboveLeft. For 50, 60 and 40 the estimate is 70,
// the distances are 20, 10 and 30, and above wins. Ties go to left, then above; PNG fixes this
// order, and a decoder repeats it.
inline uint8_t PaethPredictor(int left, int above, int aboveLeft) {
  const int p = left + above - aboveLeft;
  int pa = p - left;
  int pb = p - above;
  int pc = p - aboveLeft;
  pa = pa < 0 ? -pa : pa;
  pb = pb < 0 ? -pb : pb;
  pc = pc < 0 ? -pc : pc;
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(left);
  if (pb <= pc) return static_cast<uint8_t>(above);
  return static_cast<uint8_t>(aboveLeft);
}

// Each candidate writes its filtered bytes into out and returns their cost,
// giving up (with any larger value) once the cost passes limit: such a
// candidate cannot win.
size_t CostOfNone(const uint8_t* row, size_t n) {
  size_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += ByteCost(row[i]);
  return sum;
}

size_t FilterSub(const uint8_t* row, size_t n, size_t bpp, size_t limit, uint8_t* out) {
  size_t sum = 0;
  // The first pixel has no left neighbour and PNG counts it as zero, so these bytes stay as they
  // are. The minimum keeps the loop inside a row shorter than bpp.
  const size_t head = bpp < n ? bpp : n;
  for (size_t i = 0; i < head; ++i) {
    out[i] = row[i];
    sum += ByteCost(out[i]);
  }
  for (size_t i = head; i < n; ++i) {
    // Differences wrap modulo 256, which the decoder's addition undoes: 5 - 250 is stored as 11.
    out[i] = static_cast<uint8_t>(row[i] - row[i - bpp]);
    sum += ByteCost(out[i]);
    if (sum > limit) return sum;
  }
  return sum;
}

size_t FilterUp(const uint8_t* row, const uint8_t* above, size_t n, size_t limit, uint8_t* out) {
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
    // With a left neighbour of zero, the average is half of the byte above.
    out[i] = static_cast<uint8_t>(row[i] - (above[i] >> 1));
    sum += ByteCost(out[i]);
  }
  for (size_t i = head; i < n; ++i) {
    // The sum is formed as int, so 255 + 255 keeps its ninth bit and halves to 255.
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
  for (size_t i = 0; i < head; ++i) {
    // With left and aboveLeft both zero, the Paeth predictor is always the byte above.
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

}  // namespace

RowFilterChoice ChooseRowFilters(uint32_t width, uint32_t height, int bitDepth, int colorType,
                                 int samplesPerPixel) {
  RowFilterChoice choice;
  const size_t pixelBits = static_cast<size_t>(bitDepth) * static_cast<size_t>(samplesPerPixel);
  // Pixels smaller than a byte use the previous byte as their left neighbour; 16-bit RGBA gives 8.
  choice.bytesPerPixel = pixelBits < 8 ? 1 : pixelBits / 8;
  if (colorType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8) return choice;
  unsigned allowed = 0x1Fu;
  // A single row has nothing above it and a single column nothing to its left. One row leaves None
  // and Sub, one column None and Up, and a 1 x 1 image only None, which FilterRow copies straight
  // through.
  if (height == 1) allowed &= ~((1u << kFilterUp) | (1u << kFilterAverage) | (1u << kFilterPaeth));
  if (width == 1) allowed &= ~((1u << kFilterSub) | (1u << kFilterAverage) | (1u << kFilterPaeth));
  choice.allowed = allowed;
  return choice;
}

// out needs rowBytes + 1 bytes and, unless only None is allowed, scratch needs twice rowBytes. The
// filters other than None and Sub read rowBytes bytes of previous, which PNG defines as zeros for
// the first row of an image or pass.
void FilterRow(const RowFilterChoice& choice, const uint8_t* row, const uint8_t* previous,
               size_t rowBytes, uint8_t* scratch, uint8_t* out) {
  out[0] = kFilterNone;
  if (choice.allowed == (1u << kFilterNone)) {
    std::memcpy(out + 1, row, rowBytes);
    return;
  }
  const size_t bpp = choice.bytesPerPixel;
  // The best candidate so far and the one being tried swap between the two halves.
  const uint8_t* best = row;
  uint8_t* const halves[2] = {scratch, scratch + rowBytes};
  int trialHalf = 0;
  size_t bestCost = CostOfNone(row, rowBytes);
  for (RowFilterType type : {kFilterSub, kFilterUp, kFilterAverage, kFilterPaeth}) {
    if (!Allows(choice, type)) continue;
    size_t cost = 0;
    switch (type) {
      case kFilterSub:
        cost = FilterSub(row, rowBytes, bpp, bestCost, halves[trialHalf]);
        break;
      case kFilterUp:
        cost = FilterUp(row, previous, rowBytes, bestCost, halves[trialHalf]);
        break;
      case kFilterAverage:
        cost = FilterAverage(row, previous, rowBytes, bpp, bestCost, halves[trialHalf]);
        break;
      default:
        cost = FilterPaeth(row, previous, rowBytes, bpp, bestCost, halves[trialHalf]);
        break;
    }
    // Strictly less, so a tie keeps the earlier filter, and a trial that gave up above the limit
    // loses. After a win the next trial goes to the other half, leaving the winner's bytes intact
    // for the final copy.
    if (cost < bestCost) {
      bestCost = cost;
      out[0] = type;
      best = halves[trialHalf];
      trialHalf = 1 - trialHalf;
    }
  }
  std::memcpy(out + 1, best, rowBytes);
}
