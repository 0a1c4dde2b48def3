// The writer's workers against its memory budget: as many as asked while the
// segments in flight and the compressors fit, fewer for long rows, never fewer
// than one when any is asked, since one takes what the host's thread alone takes.
#include "image_data/writer_budget.h"

#include <gtest/gtest.h>
#include <png.h>

namespace {

FilteredStreamLayout RgbLayout(uint32_t width, uint32_t height, bool interlaced = false) {
  PngHeader header;
  header.width = width;
  header.height = height;
  header.bitDepth = 8;
  header.colorType = PNG_COLOR_TYPE_RGB;
  header.interlaceMethod = interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;
  return LayOutFilteredStream(header, 3);
}

TEST(WriterBudgetTest, WorkersAreTheMostThatFitTheBudget) {
  const struct {
    const char* name;
    uint32_t width;
    uint32_t height;
    int asked;
    int expected;  // -1: fewer than asked, more than one
  } cases[] = {
      {"4000 x 3000, eight", 4000, 3000, 8, 8},   {"4000 x 3000, two", 4000, 3000, 2, 2},
      {"4000 x 3000, none", 4000, 3000, 0, 0},    {"rows of 600 KB, eight", 200000, 40, 8, -1},
      {"rows of 12 MB, eight", 4000000, 3, 8, 1}, {"rows of 12 MB, two", 4000000, 3, 2, 1},
      {"rows of 12 MB, one", 4000000, 3, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FilteredStreamLayout layout = RgbLayout(c.width, c.height);
    const int workers = WorkersWithinBudget(layout, c.asked);
    if (c.expected >= 0) {
      EXPECT_EQ(workers, c.expected);
    } else {
      EXPECT_GT(workers, 1);
      EXPECT_LT(workers, c.asked);
    }
    if (workers > 1) {
      EXPECT_LE(WriterMemory(layout, workers), kWriterMemoryBudget);
    }
    if (workers < c.asked) {
      EXPECT_GT(WriterMemory(layout, workers + 1), kWriterMemoryBudget);
    }
  }
}

// One worker takes what the host's thread alone does; each further one a
// segment and a compressor more. Segments stop at the image's count.
TEST(WriterBudgetTest, TheMemoryCountsTheSegmentsInFlightAndTheCompressors) {
  const FilteredStreamLayout layout = RgbLayout(4000, 3000);
  const uint64_t one = WriterMemory(layout, 0);
  EXPECT_EQ(WriterMemory(layout, 1), one);
  const uint64_t step = WriterMemory(layout, 3) - WriterMemory(layout, 2);
  EXPECT_EQ(WriterMemory(layout, 2), one + step);
  EXPECT_EQ(WriterMemory(layout, 8), one + 7 * step);
  // 4000 x 3000 RGB: a segment of about 2.3 MB, a compressor of about 0.2 MB.
  EXPECT_GT(step, 2'300'000u);
  EXPECT_LT(step, 2'600'000u);

  const FilteredStreamLayout small = RgbLayout(1000, 1000);  // three segments
  ASSERT_EQ(small.segmentCount, 3u);
  EXPECT_EQ(SegmentsInFlight(8, small.segmentCount), 3);
  EXPECT_EQ(SegmentsInFlight(0, small.segmentCount), 2);
  EXPECT_EQ(SegmentsInFlight(0, 1), 1);
  EXPECT_EQ(SegmentsInFlight(4, 100), 5);
}

}  // namespace
