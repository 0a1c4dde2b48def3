// The unfilter's two forms, SSE2 and plain, give the same bytes for rows of
// every pixel size and length; the plain form undoes the row filter's own
// candidates; a filter type above 4 is refused; the SSE2 form starts from
// vector registers whose upper halves are clear.
#include "image_data/row_unfilter.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "image_data/row_filter.h"
#include "image_data/row_filter_kernels.h"
#include "support/vector_state_probe.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Noise, a gradient and extremes, so that every predictor's branch is taken.
Bytes MakeRow(size_t length, int kind, std::mt19937& random) {
  Bytes row(length);
  for (size_t i = 0; i < length; ++i) {
    switch (kind) {
      case 0:
        row[i] = static_cast<uint8_t>(random());
        break;
      case 1:
        row[i] = static_cast<uint8_t>(5 * i + random() % 4);
        break;
      default:
        row[i] = (random() & 1) != 0 ? 0 : 255;
        break;
    }
  }
  return row;
}

// The row filter's candidate for type, which the unfilter must undo.
Bytes Filter(uint8_t type, const Bytes& row, const Bytes& above, size_t bpp) {
  Bytes out(row.size());
  const RowFilterKernels& k = kPlainRowFilterKernels;
  const size_t n = row.size();
  switch (type) {
    case kFilterNone:
      out = row;
      break;
    case kFilterSub:
      k.sub(row.data(), above.data(), n, bpp, SIZE_MAX, out.data());
      break;
    case kFilterUp:
      k.up(row.data(), above.data(), n, bpp, SIZE_MAX, out.data());
      break;
    case kFilterAverage:
      k.average(row.data(), above.data(), n, bpp, SIZE_MAX, out.data());
      break;
    default:
      k.paeth(row.data(), above.data(), n, bpp, SIZE_MAX, out.data());
      break;
  }
  return out;
}

TEST(RowUnfilterTest, UndoesEveryFilterInBothForms) {
  std::mt19937 random(11);
  for (size_t bpp : {1, 2, 3, 4, 6, 8}) {
    // Lengths of one pixel, of a few, of more than a vector, and with a pixel cut short.
    for (size_t length : {bpp, 2 * bpp, 5 * bpp, 17 * bpp, 40 * bpp + 1, size_t{203}}) {
      for (int kind = 0; kind < 3; ++kind) {
        const Bytes row = MakeRow(length, kind, random);
        const Bytes above = MakeRow(length, (kind + 1) % 3, random);
        for (uint8_t type = 0; type <= 4; ++type) {
          const Bytes filtered = Filter(type, row, above, bpp);
          Bytes plain(length, 0xA5);
          Bytes fast(length, 0x5A);
          ASSERT_TRUE(
              UnfilterRowPlain(type, filtered.data(), above.data(), length, bpp, plain.data()));
          ASSERT_TRUE(UnfilterRow(type, filtered.data(), above.data(), length, bpp, fast.data()));
          EXPECT_EQ(plain, row) << "bpp " << bpp << " length " << length << " type " << int(type);
          EXPECT_EQ(fast, row) << "bpp " << bpp << " length " << length << " type " << int(type);
        }
      }
    }
  }
}

// The first row of a pass has zeros above it; Average and Paeth then take only
// the pixel on the left (Average halved).
TEST(RowUnfilterTest, FirstRowOfAPass) {
  const Bytes zeros(8, 0);
  const Bytes filtered = {10, 20, 30, 40, 1, 2, 3, 4};
  struct Case {
    uint8_t type;
    Bytes expected;
  } cases[] = {
      {kFilterSub, {10, 20, 30, 40, 11, 22, 33, 44}},
      {kFilterUp, {10, 20, 30, 40, 1, 2, 3, 4}},
      {kFilterAverage, {10, 20, 30, 40, 6, 12, 18, 24}},
      {kFilterPaeth, {10, 20, 30, 40, 11, 22, 33, 44}},
  };
  for (const Case& c : cases) {
    Bytes plain(8);
    Bytes fast(8);
    ASSERT_TRUE(UnfilterRowPlain(c.type, filtered.data(), zeros.data(), 8, 4, plain.data()));
    ASSERT_TRUE(UnfilterRow(c.type, filtered.data(), zeros.data(), 8, 4, fast.data()));
    EXPECT_EQ(plain, c.expected) << int(c.type);
    EXPECT_EQ(fast, c.expected) << int(c.type);
  }
}

TEST(RowUnfilterTest, RefusesUnknownFilterTypes) {
  const Bytes row(6, 1);
  for (int type : {5, 6, 127, 255}) {
    Bytes out(6, 0xEE);
    EXPECT_FALSE(UnfilterRow(static_cast<uint8_t>(type), row.data(), row.data(), 6, 3, out.data()));
    EXPECT_FALSE(
        UnfilterRowPlain(static_cast<uint8_t>(type), row.data(), row.data(), 6, 3, out.data()));
  }
}

#ifdef FIO_TEST_UPPER_HALVES
// Upper halves left in use by whoever ran before make every SSE2 instruction
// wait on the register it writes; the unfilter clears them first.
TEST(RowUnfilterTest, ClearsUpperHalvesLeftInUse) {
  const std::string why = WhyUpperHalvesCannotBeSeen();
  if (!why.empty()) GTEST_SKIP() << why;
  const Bytes filtered(12, 7);
  const Bytes above(12, 9);
  Bytes out(12);
  for (uint8_t type = kFilterSub; type <= kFilterPaeth; ++type) {
    PutUpperHalvesInUse();
    ASSERT_TRUE(UpperHalvesInUse());
    ASSERT_TRUE(UnfilterRow(type, filtered.data(), above.data(), 12, 3, out.data()));
    EXPECT_FALSE(UpperHalvesInUse()) << int(type);
  }
}
#endif

}  // namespace
