// The layout of the filtered image data stream: each pass's rows, each a
// filter type byte and the row's bytes, one pass after the other; and its cut
// into chunks of fixed length, each compressed on its own with the window of
// data before it as its dictionary. The cut depends on byte counts alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/png_codec.h"
#include "image_data/adam7_passes.h"
#include "image_data/row_filter.h"

// Filtered bytes per chunk; the fuzz build cuts smaller, to reach several chunks.
#ifdef FIO_IMAGE_DATA_CHUNK_BYTES
constexpr uint64_t kFilteredChunkBytes = FIO_IMAGE_DATA_CHUNK_BYTES;
#else
constexpr uint64_t kFilteredChunkBytes = uint64_t{1} << 20;
#endif
// The deflate window: the dictionary each chunk after the first starts with.
constexpr uint64_t kDictionaryBytes = uint64_t{1} << 14;

struct FilteredStreamLayout {
  uint32_t width = 0;
  uint32_t height = 0;
  int passes = 1;
  // Bits per pixel as the stream packs them.
  int pixelBits = 0;
  RowFilterChoice filters;
  // Bytes of one row of each pass, without the filter type; 0 for an empty pass.
  uint64_t passRowBytes[kAdam7Passes] = {};
  uint32_t passRows[kAdam7Passes] = {};
  // The longest row of any pass.
  uint64_t maxRowBytes = 0;
  uint64_t totalBytes = 0;
  uint64_t chunkCount = 0;
};

// The layout for header with samplesPerPixel samples; a CMemoryException
// when a size does not fit in 64 bits.
FilteredStreamLayout LayOutFilteredStream(const PngHeader& header, int samplesPerPixel);

// bytes, one of the layout's sizes, as a buffer's size; a CMemoryException
// when this target cannot address it.
SIZE_T BufferSize(uint64_t bytes);

// The stream bytes chunk index covers, and where its dictionary starts.
struct ChunkRange {
  uint64_t dictionaryBegin = 0;
  uint64_t begin = 0;
  uint64_t end = 0;
  bool last = false;
};
ChunkRange RangeOfChunk(const FilteredStreamLayout& layout, uint64_t index);
