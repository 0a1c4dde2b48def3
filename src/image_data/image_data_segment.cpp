/*
 * Cuts the filtered stream into segments that can be compressed apart and whose outputs join into
 * one deflate stream. A segment is started, given its unfiltered rows in stream order, hands the
 * rows its successor shares to CarryRowsInto, and is then filtered and deflated by a compressor.
 * Each segment is primed with the filtered bytes just before it as a dictionary, which is why
 * neighbours overlap. Positions are kept as stream offsets, which count a filter type byte for
 * each row, while the row buffer holds the rows without it.
 */
#include "image_data/image_data_segment.h"

#include <algorithm>
#include <cstring>

#include "codec/codec_handlers.h"
#include "framework/checked_size.h"
#include "framework/exceptions.h"
#include "image_data/deflate_parameters.h"

namespace {

// Bytes a segment's rows can take: the segment's bytes and its dictionary's, a
// row cut at each end, and the row above the first.
uint64_t RowCapacity(const FilteredStreamLayout& layout) {
  uint64_t rows = 0;
  uint64_t total = 0;
  // The checks keep a wrapped total from passing as a small buffer that the rows would then
  // overrun.
  if (!CheckedMultiply(layout.maxRowBytes, 3, &rows) ||
      !CheckedAdd(rows, kFilteredSegmentBytes + kDictionaryBytes, &total)) {
    AfxThrowMemoryException();
  }
  return total;
}

}  // namespace

SIZE_T SegmentOutputCapacity() {
  // zlib's bound for a stream with other than its default window and memory,
  // and room for the flush's empty stored block.
  constexpr uint64_t c = kFilteredSegmentBytes;
  // An eighth and a sixty-fourth more, both rounded up, plus 21 bytes: if c were 65536, this would
  // give 74773. Some room must stay unused, because Deflate takes a full output buffer for a
  // failure.
  return static_cast<SIZE_T>(c + ((c + 7) >> 3) + ((c + 63) >> 6) + 5 + 16);
}

// Counts the two buffers that Allocate takes, so the two must change together.
uint64_t SegmentMemory(const FilteredStreamLayout& layout) {
  return RowCapacity(layout) + SegmentOutputCapacity();
}

uint64_t CompressorMemory(const FilteredStreamLayout& layout) {
  // The zero row, the scratch of two rows, the filtered row and the dictionary.
  return 4 * layout.maxRowBytes + 1 + kDictionaryBytes + kDeflateStateBytes;
}

void ImageDataSegment::Allocate(const FilteredStreamLayout& layout) {
  rows.Allocate(BufferSize(RowCapacity(layout)));
  output.Allocate(SegmentOutputCapacity());
}

void ImageDataSegment::Release() {
  rows = CHeapBuffer();
  output = CHeapBuffer();
}

void ImageDataSegment::Start(const FilteredStreamLayout& layout, uint64_t segmentIndex) {
  // The buffers keep their old contents; rowBytesUsed and runCount alone say what is valid. An
  // Adler-32 of 1 is the sum of no bytes.
  index = segmentIndex;
  range = RangeOfSegment(layout, segmentIndex);
  rowBytesUsed = 0;
  runCount = 0;
  outputLength = 0;
  adler = 1;
  compressed = false;
}

void ImageDataSegment::AddRow(const FilteredStreamLayout& layout, int pass, bool firstOfPass,
                              uint64_t streamOffset, const BYTE* row) {
  const SIZE_T rowBytes = static_cast<SIZE_T>(layout.passRowBytes[pass]);
  // Only a run's first offset is stored and the others follow from it by a fixed step, so rows
  // must arrive in stream order without gaps. A run opened with firstOfPass false marks its first
  // row as no more than the row above the next.
  if (runCount == 0 || runs[runCount - 1].pass != pass || firstOfPass) {
    runs[runCount++] = SegmentRowRun{pass, streamOffset, rowBytesUsed, 0, firstOfPass};
  }
  std::memcpy(rows.Data() + rowBytesUsed, row, rowBytes);
  rowBytesUsed += rowBytes;
  ++runs[runCount - 1].rowCount;
}

uint64_t ImageDataSegment::EndOfRows(const FilteredStreamLayout& layout) const {
  // Without rows, the next byte wanted is the dictionary's first. Otherwise a run at offset 1000
  // with 3 rows of 101 stream bytes ends at 1303.
  if (runCount == 0) return range.dictionaryBegin;
  const SegmentRowRun& run = runs[runCount - 1];
  return run.streamOffset + run.rowCount * PassRowStreamBytes(layout, run.pass);
}

void ImageDataSegment::CarryRowsInto(const FilteredStreamLayout& layout,
                                     ImageDataSegment& next) const {
  // next must be another segment with its own allocated buffers. If no run reaches its dictionary,
  // it stays empty.
  next.Start(layout, index + 1);
  const uint64_t needed = next.range.dictionaryBegin;
  for (int r = 0; r < runCount; ++r) {
    const SegmentRowRun& run = runs[r];
    const uint64_t step = PassRowStreamBytes(layout, run.pass);
    const uint64_t runEnd = run.streamOffset + run.rowCount * step;
    if (runEnd <= needed) continue;
    // The first row that reaches the dictionary, and the row above it unless
    // it begins its pass. A run whose first row reaches the dictionary starts
    // its pass: only a carried run (the first) starts inside one, with the row
    // above, which ends before this segment's dictionary and so before next's.
    const uint32_t first =
        needed > run.streamOffset ? static_cast<uint32_t>((needed - run.streamOffset) / step) : 0;
    const bool startsPass = first == 0;
    const uint32_t from = startsPass ? 0 : first - 1;
    const SIZE_T rowBytes = static_cast<SIZE_T>(layout.passRowBytes[run.pass]);
    const SIZE_T dataFrom = run.dataOffset + from * rowBytes;
    next.runs[0] =
        SegmentRowRun{run.pass, run.streamOffset + from * step, 0, run.rowCount - from, startsPass};
    next.runCount = 1;
    // Later runs move whole; their data offsets drop by the bytes left behind.
    for (int later = r + 1; later < runCount; ++later) {
      SegmentRowRun moved = runs[later];
      moved.dataOffset -= dataFrom;
      next.runs[next.runCount++] = moved;
    }
    next.rowBytesUsed = rowBytesUsed - dataFrom;
    std::memcpy(next.rows.Data(), rows.Data() + dataFrom, next.rowBytesUsed);
    return;
  }
}

CSegmentCompressor::CSegmentCompressor(const FilteredStreamLayout& layout, int level)
    : m_layout(layout) {
  const SIZE_T rowBytes = BufferSize(layout.maxRowBytes);
  uint64_t scratch = 0;
  if (!CheckedMultiply(layout.maxRowBytes, 2, &scratch)) AfxThrowMemoryException();
  m_zeroRow.Allocate(rowBytes, true);
  m_scratch.Allocate(BufferSize(scratch));
  m_filtered.Allocate(BufferSize(layout.maxRowBytes + 1));
  m_dictionary.Allocate(static_cast<SIZE_T>(kDictionaryBytes));
  m_stream.zalloc = AllocateCodecMemory;
  m_stream.zfree = FreeCodecMemory;
  // Negative window bits ask for raw deflate, without zlib's header and trailer, which could not
  // stand in the middle of joined outputs.
  if (deflateInit2(&m_stream, level, Z_DEFLATED, -kWindowBits, kMemoryLevel, kDefaultStrategy) !=
      Z_OK) {
    AfxThrowMemoryException();
  }
}

CSegmentCompressor::~CSegmentCompressor() { deflateEnd(&m_stream); }

// The result is marked failed first, so that each early return leaves it so. Dictionary rows are
// filtered again here instead of being fetched from the segment before; the joined stream decodes
// only if FilterRow gives the same bytes for the same row and row above both times.
void CSegmentCompressor::Compress(ImageDataSegment& segment) {
  segment.compressed = false;
  segment.outputLength = 0;
  segment.adler = adler32(0, Z_NULL, 0);
  if (deflateReset(&m_stream) != Z_OK) return;
  // An empty dictionary counts as already set.
  m_dictionarySet = segment.range.begin == segment.range.dictionaryBegin;
  m_stream.next_out = segment.output.Data();
  m_stream.avail_out = static_cast<uInt>(segment.output.Size());

  for (int r = 0; r < segment.runCount; ++r) {
    const SegmentRowRun& run = segment.runs[r];
    const SIZE_T rowBytes = static_cast<SIZE_T>(m_layout.passRowBytes[run.pass]);
    const uint64_t step = PassRowStreamBytes(m_layout, run.pass);
    const BYTE* above = m_zeroRow.Data();
    for (uint32_t i = 0; i < run.rowCount; ++i) {
      const BYTE* row = segment.rows.Data() + run.dataOffset + i * rowBytes;
      const uint64_t offset = run.streamOffset + i * step;
      // A carried row above cannot be filtered, since its own row above was not kept; it only
      // serves the next row.
      const bool rowAboveOnly = i == 0 && !run.startsPass;
      if (!rowAboveOnly && offset + step > segment.range.dictionaryBegin) {
        FilterRow(m_layout.filters, row, above, rowBytes, m_scratch.Data(), m_filtered.Data());
        if (!TakeFilteredBytes(segment, m_filtered.Data(), offset, static_cast<SIZE_T>(step))) {
          return;
        }
      }
      above = row;
    }
  }
  // A sync flush ends on a byte boundary without closing the stream, so the next segment's output
  // can follow directly; only the last segment writes the final block.
  if (!Deflate(Z_NULL, 0, segment.range.last ? Z_FINISH : Z_SYNC_FLUSH)) return;
  segment.outputLength = segment.output.Size() - m_stream.avail_out;
  segment.compressed = true;
}

bool CSegmentCompressor::TakeFilteredBytes(ImageDataSegment& segment, const BYTE* bytes,
                                           uint64_t offset, SIZE_T count) {
  // With a dictionary from 1000 and data from 1500, a row of 101 bytes at 1450 puts 50 bytes at
  // dictionary position 450 and deflates the other 51.
  const SegmentRange& range = segment.range;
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
  // Rows come in stream order, so the dictionary is full when the first data byte turns up, and
  // zlib must have it before that byte.
  if (!m_dictionarySet) {
    if (deflateSetDictionary(&m_stream, m_dictionary.Data(),
                             static_cast<uInt>(range.begin - range.dictionaryBegin)) != Z_OK) {
      return false;
    }
    m_dictionarySet = true;
  }
  const BYTE* data = bytes + (dataFrom - offset);
  const uInt length = static_cast<uInt>(dataTo - dataFrom);
  // Dictionary bytes stay out of the sum, as they belong to the data before this segment.
  segment.adler = adler32(segment.adler, data, length);
  return Deflate(data, length, Z_NO_FLUSH);
}

bool CSegmentCompressor::Deflate(const BYTE* bytes, SIZE_T count, int flush) {
  m_stream.next_in = const_cast<Bytef*>(bytes);
  m_stream.avail_in = static_cast<uInt>(count);
  const int result = deflate(&m_stream, flush);
  // Finishing must reach the stream's end. Otherwise all input must be taken and output room
  // remain, as a full buffer could mean an incomplete flush.
  if (flush == Z_FINISH) return result == Z_STREAM_END;
  return result == Z_OK && m_stream.avail_in == 0 && m_stream.avail_out > 0;
}
