/*
 * Computes the sizes of the filtered stream from the header and cuts it into chunks by arithmetic
 * alone. LayOutFilteredStream adds up the passes with overflow checks, and RangeOfChunk derives a
 * chunk's bounds from its index and the total.
 */
#include "image_data/filtered_stream.h"

#include <algorithm>

#include "framework/checked_size.h"
#include "framework/exceptions.h"

FilteredStreamLayout LayOutFilteredStream(const PngHeader& header, int samplesPerPixel) {
  FilteredStreamLayout layout;
  layout.width = header.width;
  layout.height = header.height;
  layout.passes = header.interlaceMethod != 0 ? kAdam7Passes : 1;
  layout.pixelBits = header.bitDepth * samplesPerPixel;
  layout.filters = ChooseRowFilters(header.width, header.height, header.bitDepth, header.colorType,
                                    samplesPerPixel);
  uint64_t total = 0;
  for (int pass = 0; pass < layout.passes; ++pass) {
    const uint32_t columns = PassColumns(header.width, pass, layout.passes);
    const uint32_t rows = PassRows(header.height, pass, layout.passes);
    // An empty pass adds nothing, not even filter type bytes; an interlaced image 4 pixels wide
    // has no pixels in pass 1, which starts at column 4.
    if (columns == 0 || rows == 0) continue;
    const uint64_t rowBytes = PackedRowBytes(columns, layout.pixelBits);
    uint64_t passBytes = 0;
    if (!CheckedMultiply(rowBytes + 1, rows, &passBytes) || !CheckedAdd(total, passBytes, &total)) {
      AfxThrowMemoryException();
    }
    layout.passRowBytes[pass] = rowBytes;
    layout.passRows[pass] = rows;
    layout.maxRowBytes = std::max(layout.maxRowBytes, rowBytes);
  }
  layout.totalBytes = total;
  layout.chunkCount = (total + kFilteredChunkBytes - 1) / kFilteredChunkBytes;
  return layout;
}

SIZE_T BufferSize(uint64_t bytes) {
  SIZE_T size = 0;
  if (!FitsSize(bytes, &size)) AfxThrowMemoryException();
  return size;
}

// The index must be below chunkCount. With chunks of 1048576 bytes, chunk 1 begins there and its
// dictionary at 1032192; chunk 0 has both at 0, which means no dictionary.
ChunkRange RangeOfChunk(const FilteredStreamLayout& layout, uint64_t index) {
  ChunkRange range;
  range.begin = index * kFilteredChunkBytes;
  range.end = std::min(range.begin + kFilteredChunkBytes, layout.totalBytes);
  range.dictionaryBegin = range.begin > kDictionaryBytes ? range.begin - kDictionaryBytes : 0;
  range.last = index + 1 == layout.chunkCount;
  return range;
}
