// The memory of the image data writer's threads: the segments in flight, the
// compressors' rows and their deflate states. With workers the whole stays
// within kWriterMemoryBudget, whatever the row length: long rows get fewer
// workers, down to one, which takes what one thread alone would take.
#pragma once

#include <cstdint>

#include "image_data/filtered_stream.h"

// 48 MiB: eight workers up to rows of about 480 KB (120000 RGBA pixels), in
// under 3 % of a 32-bit host's 2 GB; a 4000 x 3000 RGB image takes 22 MB with
// eight workers, 5 MB with one thread.
constexpr uint64_t kWriterMemoryBudget = uint64_t{48} << 20;

// Segments held at once with workers (0: the host's thread alone): one being
// filled and one for each worker to compress, or, on one thread, the one being
// filled and the next, which starts with the rows the two share.
constexpr int SegmentsInFlight(int workers, uint64_t segmentCount) {
  const uint64_t wanted = static_cast<uint64_t>(workers > 0 ? workers + 1 : 2);
  return static_cast<int>(wanted < segmentCount ? wanted : segmentCount);
}

// What the segments and compressors of a write with workers take; the first
// worker uses the compressor the host's thread would.
uint64_t WriterMemory(const FilteredStreamLayout& layout, int workers);

// The most of workers that stay within the budget; never fewer than one when
// workers asks for any, since one takes no more than the host's thread alone.
int WorkersWithinBudget(const FilteredStreamLayout& layout, int workers);
