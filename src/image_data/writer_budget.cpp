/*
 * Estimates the writer's memory for a worker count and lowers that count until the estimate fits
 * the budget.
 */
#include "image_data/writer_budget.h"

#include "framework/checked_size.h"
#include "image_data/image_data_segment.h"

uint64_t WriterMemory(const FilteredStreamLayout& layout, int workers) {
  const uint64_t segments = static_cast<uint64_t>(SegmentsInFlight(workers, layout.segmentCount));
  const uint64_t compressors = static_cast<uint64_t>(workers > 1 ? workers : 1);
  uint64_t segmentBytes = 0;
  uint64_t compressorBytes = 0;
  uint64_t total = 0;
  if (!CheckedMultiply(segments, SegmentMemory(layout), &segmentBytes) ||
      !CheckedMultiply(compressors, CompressorMemory(layout), &compressorBytes) ||
      !CheckedAdd(segmentBytes, compressorBytes, &total)) {
    // Overflow counts as the largest total, so the loop below lowers workers rather than accept a
    // small wrapped sum.
    return UINT64_MAX;
  }
  return total;
}

// A request of 0 or 1 comes back unchanged, without an estimate.
int WorkersWithinBudget(const FilteredStreamLayout& layout, int workers) {
  while (workers > 1 && WriterMemory(layout, workers) > kWriterMemoryBudget) --workers;
  return workers;
}
