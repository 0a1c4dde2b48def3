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
    if (columns == 0 || rows == 0) continue;
    layout.passRowBytes[pass] = PackedRowBytes(columns, layout.pixelBits);
    layout.passRows[pass] = rows;
    layout.maxRowBytes = std::max(layout.maxRowBytes, layout.passRowBytes[pass]);
    uint64_t passBytes = 0;
    if (!CheckedMultiply(PassRowStreamBytes(layout, pass), rows, &passBytes) ||
        !CheckedAdd(total, passBytes, &total)) {
      AfxThrowMemoryException();
    }
  }
  layout.totalBytes = total;
  layout.segmentCount = (total + kFilteredSegmentBytes - 1) / kFilteredSegmentBytes;
  return layout;
}

SIZE_T BufferSize(uint64_t bytes) {
  SIZE_T size = 0;
  if (!FitsSize(bytes, &size)) AfxThrowMemoryException();
  return size;
}

SegmentRange RangeOfSegment(const FilteredStreamLayout& layout, uint64_t index) {
  SegmentRange range;
  range.begin = index * kFilteredSegmentBytes;
  range.end = std::min(range.begin + kFilteredSegmentBytes, layout.totalBytes);
  range.dictionaryBegin = range.begin > kDictionaryBytes ? range.begin - kDictionaryBytes : 0;
  range.last = index + 1 == layout.segmentCount;
  return range;
}
