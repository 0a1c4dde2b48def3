/*
 * Gathers unfiltered rows for one chunk of the filtered stream and turns them into a piece of raw
 * deflate data with its own Adler-32. Start sets the range, AddRow appends rows in stream order,
 * and CarryRowsInto gives the next chunk the rows it needs again for its dictionary. Compress then
 * filters the rows anew, sending bytes before the range to the dictionary and those inside it to
 * zlib, so a chunk depends on no other chunk's compression.
 */
#include "image_data/image_data_chunk.h"

#include <algorithm>
#include <cstring>

#include "framework/checked_size.h"
#include "framework/exceptions.h"
#include "image_data/deflate_parameters.h"

namespace {

voidpf AllocateForZlib(voidpf, uInt items, uInt size) {
  uint64_t bytes = 0;
  // A null result makes deflateInit2 fail, which the constructor turns into a CMemoryException; no
  // exception passes through zlib.
  if (!CheckedMultiply(items, size, &bytes) || bytes > SIZE_MAX) return Z_NULL;
  return HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(bytes));
}

void FreeForZlib(voidpf, voidpf memory) {
  if (memory != Z_NULL) HeapFree(GetProcessHeap(), 0, memory);
}

// Bytes a chunk's rows can take: the chunk's bytes and its dictionary's, a
// row cut at each end, and the row above the first.
uint64_t RowCapacity(const FilteredStreamLayout& layout) {
  uint64_t rows = 0;
  uint64_t total = 0;
  if (!CheckedMultiply(layout.maxRowBytes, 3, &rows) ||
      !CheckedAdd(rows, kFilteredChunkBytes + kDictionaryBytes, &total)) {
    AfxThrowMemoryException();
  }
  return total;
}

// The stride in the stream, filter type byte included. The rows buffer holds rows without that
// byte, so stream and data offsets advance by different steps.
uint64_t RowStreamBytes(const FilteredStreamLayout& layout, int pass) {
  return layout.passRowBytes[pass] + 1;
}

}  // namespace

SIZE_T ChunkOutputCapacity() {
  // zlib's bound for a stream with other than its default window and memory,
  // and room for the flush's empty stored block.
  constexpr uint64_t c = kFilteredChunkBytes;
  // For chunks of 1048576 bytes this is 1196053. Deflate counts a completely filled buffer as a
  // failure, so the bound must leave room to spare.
  return static_cast<SIZE_T>(c + ((c + 7) >> 3) + ((c + 63) >> 6) + 5 + 16);
}

void ImageDataChunk::Allocate(const FilteredStreamLayout& layout) {
  rows.Allocate(BufferSize(RowCapacity(layout)));
  output.Allocate(ChunkOutputCapacity());
}

void ImageDataChunk::Start(const FilteredStreamLayout& layout, uint64_t chunkIndex) {
  index = chunkIndex;
  range = RangeOfChunk(layout, chunkIndex);
  rowBytesUsed = 0;
  runCount = 0;
  outputLength = 0;
  adler = 1;
  compressed = false;
}

void ImageDataChunk::AddRow(const FilteredStreamLayout& layout, int pass, bool firstOfPass,
                            uint64_t streamOffset, const BYTE* row) {
  const SIZE_T rowBytes = static_cast<SIZE_T>(layout.passRowBytes[pass]);
  // Only a run's first row has its stream offset recorded, so the rows of a run must follow one
  // another without a gap.
  if (runCount == 0 || runs[runCount - 1].pass != pass || firstOfPass) {
    runs[runCount++] = ChunkRowRun{pass, streamOffset, rowBytesUsed, 0, firstOfPass};
  }
  std::memcpy(rows.Data() + rowBytesUsed, row, rowBytes);
  rowBytesUsed += rowBytes;
  ++runs[runCount - 1].rowCount;
}

uint64_t ImageDataChunk::EndOfRows(const FilteredStreamLayout& layout) const {
  if (runCount == 0) return range.dictionaryBegin;
  const ChunkRowRun& run = runs[runCount - 1];
  return run.streamOffset + run.rowCount * RowStreamBytes(layout, run.pass);
}

// The next chunk must be another object with its buffers allocated, for it is reset before the
// copy. If no run reaches its dictionary, it is left without rows.
void ImageDataChunk::CarryRowsInto(const FilteredStreamLayout& layout, ImageDataChunk& next) const {
  next.Start(layout, index + 1);
  const uint64_t needed = next.range.dictionaryBegin;
  for (int r = 0; r < runCount; ++r) {
    const ChunkRowRun& run = runs[r];
    const uint64_t step = RowStreamBytes(layout, run.pass);
    const uint64_t runEnd = run.streamOffset + run.rowCount * step;
    if (runEnd <= needed) continue;
    // The first row that reaches the dictionary, and the row above it unless
    // it begins its pass.
    uint32_t first =
        needed > run.streamOffset ? static_cast<uint32_t>((needed - run.streamOffset) / step) : 0;
    bool startsPass = run.startsPass && first == 0;
    // A run that does not start its pass opens with a row kept only as the one above, which cannot
    // be filtered again. Starting at 1 also keeps first - 1 from wrapping.
    if (!startsPass && first == 0) first = 1;
    const uint32_t from = startsPass ? 0 : first - 1;
    const SIZE_T rowBytes = static_cast<SIZE_T>(layout.passRowBytes[run.pass]);
    const SIZE_T dataFrom = run.dataOffset + from * rowBytes;
    next.runs[0] =
        ChunkRowRun{run.pass, run.streamOffset + from * step, 0, run.rowCount - from, startsPass};
    next.runCount = 1;
    for (int later = r + 1; later < runCount; ++later) {
      ChunkRowRun moved = runs[later];
      // The data moves to the front of the new buffer, so data offsets shrink by what was left
      // behind; stream offsets are absolute and stay.
      moved.dataOffset -= dataFrom;
      next.runs[next.runCount++] = moved;
    }
    next.rowBytesUsed = rowBytesUsed - dataFrom;
    std::memcpy(next.rows.Data(), rows.Data() + dataFrom, next.rowBytesUsed);
    return;
  }
}

CChunkCompressor::CChunkCompressor(const FilteredStreamLayout& layout, int level)
    : m_layout(layout) {
  const SIZE_T rowBytes = BufferSize(layout.maxRowBytes);
  uint64_t scratch = 0;
  if (!CheckedMultiply(layout.maxRowBytes, 2, &scratch)) AfxThrowMemoryException();
  m_zeroRow.Allocate(rowBytes, true);
  m_scratch.Allocate(BufferSize(scratch));
  m_filtered.Allocate(BufferSize(layout.maxRowBytes + 1));
  m_dictionary.Allocate(static_cast<SIZE_T>(kDictionaryBytes));
  m_stream.zalloc = AllocateForZlib;
  m_stream.zfree = FreeForZlib;
  // Negative window bits ask for raw deflate, without zlib's header and checksum, so that the
  // chunks' outputs can be joined; the sum is therefore kept in chunk.adler.
  if (deflateInit2(&m_stream, level, Z_DEFLATED, -kWindowBits, kMemoryLevel, kDefaultStrategy) !=
      Z_OK) {
    AfxThrowMemoryException();
  }
}

CChunkCompressor::~CChunkCompressor() { deflateEnd(&m_stream); }

// Any early return leaves compressed false and outputLength 0, which is how a failure shows.
void CChunkCompressor::Compress(ImageDataChunk& chunk) {
  chunk.compressed = false;
  chunk.outputLength = 0;
  chunk.adler = adler32(0, Z_NULL, 0);
  if (deflateReset(&m_stream) != Z_OK) return;
  // A chunk with an empty dictionary range counts as having its dictionary set already.
  m_dictionarySet = chunk.range.begin == chunk.range.dictionaryBegin;
  m_stream.next_out = chunk.output.Data();
  m_stream.avail_out = static_cast<uInt>(chunk.output.Size());

  for (int r = 0; r < chunk.runCount; ++r) {
    const ChunkRowRun& run = chunk.runs[r];
    const SIZE_T rowBytes = static_cast<SIZE_T>(m_layout.passRowBytes[run.pass]);
    const uint64_t step = RowStreamBytes(m_layout, run.pass);
    const BYTE* above = m_zeroRow.Data();
    for (uint32_t i = 0; i < run.rowCount; ++i) {
      const BYTE* row = chunk.rows.Data() + run.dataOffset + i * rowBytes;
      const uint64_t offset = run.streamOffset + i * step;
      // The first row of a run that does not start its pass has no row above it here, so it serves
      // the next row but is not filtered itself.
      const bool rowAboveOnly = i == 0 && !run.startsPass;
      if (!rowAboveOnly && offset + step > chunk.range.dictionaryBegin) {
        FilterRow(m_layout.filters, row, above, rowBytes, m_scratch.Data(), m_filtered.Data());
        if (!TakeFilteredBytes(chunk, m_filtered.Data(), offset, static_cast<SIZE_T>(step))) {
          return;
        }
      }
      // Filters predict from the unfiltered row, so this is kept even for rows that were skipped.
      above = row;
    }
  }
  // A sync flush ends on a byte boundary without closing the stream, so the next chunk's output
  // can follow directly; only the last chunk finishes it.
  if (!Deflate(Z_NULL, 0, chunk.range.last ? Z_FINISH : Z_SYNC_FLUSH)) return;
  chunk.outputLength = chunk.output.Size() - m_stream.avail_out;
  chunk.compressed = true;
}

// Splits a filtered row at the chunk's bounds. In chunk 1 of 1048576-byte chunks, a 101-byte row
// at offset 1048481 gives 95 bytes to the end of the dictionary and 6 to zlib.
bool CChunkCompressor::TakeFilteredBytes(ImageDataChunk& chunk, const BYTE* bytes, uint64_t offset,
                                         SIZE_T count) {
  const ChunkRange& range = chunk.range;
  const uint64_t end = offset + count;
  const uint64_t dictionaryFrom = std::max(offset, range.dictionaryBegin);
  const uint64_t dictionaryTo = std::min(end, range.begin);
  if (dictionaryFrom < dictionaryTo) {
    std::memcpy(m_dictionary.Data() + (dictionaryFrom - range.dictionaryBegin),
                bytes + (dictionaryFrom - offset),
                static_cast<SIZE_T>(dictionaryTo - dictionaryFrom));
  }
  const uint64_t dataFrom = std::max(offset, range.begin);
  const uint64_t dataTo = std::min(end, range.end);
  if (dataFrom >= dataTo) return true;
  // Rows come in stream order, so the dictionary is complete when the first byte of the chunk
  // arrives, and zlib must have it before that byte.
  if (!m_dictionarySet) {
    if (deflateSetDictionary(&m_stream, m_dictionary.Data(),
                             static_cast<uInt>(range.begin - range.dictionaryBegin)) != Z_OK) {
      return false;
    }
    m_dictionarySet = true;
  }
  const BYTE* data = bytes + (dataFrom - offset);
  const uInt length = static_cast<uInt>(dataTo - dataFrom);
  // Dictionary bytes are left out, as they belong to the sum of an earlier chunk.
  chunk.adler = adler32(chunk.adler, data, length);
  return Deflate(data, length, Z_NO_FLUSH);
}

bool CChunkCompressor::Deflate(const BYTE* bytes, SIZE_T count, int flush) {
  m_stream.next_in = const_cast<Bytef*>(bytes);
  m_stream.avail_in = static_cast<uInt>(count);
  const int result = deflate(&m_stream, flush);
  if (flush == Z_FINISH) return result == Z_STREAM_END;
  // With no output space left, zlib may still hold pending data although it returns Z_OK, so a
  // full buffer counts as failure.
  return result == Z_OK && m_stream.avail_in == 0 && m_stream.avail_out > 0;
}
