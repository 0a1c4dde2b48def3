// One chunk of the filtered stream on its way to the file: the unfiltered pass
// rows it needs (those its bytes and its dictionary come from, and the row
// above the first of them), then, once compressed, its deflate output. The
// compression touches nothing but the chunk and one compressor, so that any
// thread may run it.
#pragma once

#include <zlib.h>

#include <cstdint>

#include "framework/heap_buffer.h"
#include "image_data/filtered_stream.h"

// Consecutive rows of one pass in a chunk's row buffer.
struct ChunkRowRun {
  int pass = 0;
  // Where the first row's filter type byte is in the stream.
  uint64_t streamOffset = 0;
  SIZE_T dataOffset = 0;
  uint32_t rowCount = 0;
  // True when the first row is the pass's first (its row above reads as zeros);
  // else the first row is only the row above the next one.
  bool startsPass = false;
};

struct ImageDataChunk {
  // Allocates the row and output buffers for any chunk of layout; a
  // CMemoryException when they do not fit.
  void Allocate(const FilteredStreamLayout& layout);
  // Empties the chunk for the chunk index.
  void Start(const FilteredStreamLayout& layout, uint64_t index);
  // Appends one row of pass, a row of the pass's length whose filter type byte
  // is at streamOffset.
  void AddRow(const FilteredStreamLayout& layout, int pass, bool firstOfPass, uint64_t streamOffset,
              const BYTE* row);
  // The stream offset just after the last row added.
  uint64_t EndOfRows(const FilteredStreamLayout& layout) const;
  // Starts next with the rows of this chunk that next needs.
  void CarryRowsInto(const FilteredStreamLayout& layout, ImageDataChunk& next) const;

  uint64_t index = 0;
  ChunkRange range;
  CHeapBuffer rows;
  SIZE_T rowBytesUsed = 0;
  static constexpr int kMaxRuns = kAdam7Passes + 1;
  ChunkRowRun runs[kMaxRuns];
  int runCount = 0;

  // Results of the compression.
  CHeapBuffer output;
  SIZE_T outputLength = 0;
  uLong adler = 1;
  bool compressed = false;
  // Set by whichever thread compressed the chunk, under the workers' lock.
  bool done = false;
};

// A raw deflate stream and the buffers one thread needs to filter and compress chunks.
class CChunkCompressor {
 public:
  // A CMemoryException when zlib or a buffer cannot be had.
  CChunkCompressor(const FilteredStreamLayout& layout, int level);
  ~CChunkCompressor();
  CChunkCompressor(const CChunkCompressor&) = delete;
  CChunkCompressor& operator=(const CChunkCompressor&) = delete;

  // Filters and deflates chunk's bytes into its output; sets chunk.compressed
  // when zlib did what it was asked. Never throws.
  void Compress(ImageDataChunk& chunk);

 private:
  // Passes the part of a filtered row in [begin, end) of the stream on.
  bool TakeFilteredBytes(ImageDataChunk& chunk, const BYTE* bytes, uint64_t offset, SIZE_T count);
  bool Deflate(const BYTE* bytes, SIZE_T count, int flush);

  const FilteredStreamLayout& m_layout;
  z_stream m_stream = {};
  bool m_dictionarySet = false;
  CHeapBuffer m_zeroRow;
  CHeapBuffer m_scratch;
  CHeapBuffer m_filtered;
  CHeapBuffer m_dictionary;
};

// The output capacity a chunk needs at any level.
SIZE_T ChunkOutputCapacity();
