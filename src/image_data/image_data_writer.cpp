#include "image_data/image_data_writer.h"

#include <algorithm>
#include <cstring>

#include "framework/checked_size.h"
#include "framework/exceptions.h"
#include "image_data/deflate_parameters.h"

void ZlibStreamHeader(int level, BYTE out[2]) {
  // The method and window, then zlib's level class and the check that makes
  // the pair a multiple of 31.
  const unsigned methodAndWindow = kDeflateMethod | ((kWindowBits - 8) << 4);
  const unsigned levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  unsigned header = (methodAndWindow << 8) | (levelClass << 6);
  header += 31 - header % 31;
  out[0] = static_cast<BYTE>(header >> 8);
  out[1] = static_cast<BYTE>(header);
}

int CImageDataWriter::WorkerCount(int threadSetting, uint64_t segmentCount) {
  if (segmentCount <= 1) return 0;
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  int count =
      static_cast<int>(std::min<DWORD>(system.dwNumberOfProcessors, kMaxCompressionThreads));
  if (threadSetting >= 1 && threadSetting <= kMaxCompressionThreads) {
    count = std::min(count, threadSetting);
  }
  if (count <= 1) return 0;
  return static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(count), segmentCount));
}

static_assert(SegmentsInFlight(kMaxCompressionThreads, UINT64_MAX) == kMaxSegmentsInFlight,
              "the workers' queue holds every segment in flight");

CImageDataWriter::CImageDataWriter(CPngWriteContext& png, const PngHeader& header,
                                   int samplesPerPixel, bool packNibbles, int level,
                                   int threadSetting)
    : m_png(png),
      m_layout(LayOutFilteredStream(header, samplesPerPixel)),
      m_packNibbles(packNibbles),
      m_workers(m_layout, level) {
  if (packNibbles) m_packedRow.Allocate(BufferSize(PackedRowBytes(header.width, 4)));
  m_passRowBuffer.Allocate(BufferSize(m_layout.maxRowBytes));
  m_imageData.Allocate(kImageDataChunkLength);
  ZlibStreamHeader(level, m_imageData.Data());
  m_imageDataUsed = 2;
  const int workers = TakeThreadMemory(
      WorkersWithinBudget(m_layout, WorkerCount(threadSetting, m_layout.segmentCount)));
  KeepSegmentsFor(m_workers.Start(workers));
  m_segments[0].Start(m_layout, 0);
}

// The host thread's buffers, which fail the write when they cannot be had;
// then each further worker's segment and compressor while they can be. The
// first worker takes no more than the host's thread alone. Returns the
// workers whose memory was had.
int CImageDataWriter::TakeThreadMemory(int workers) {
  for (; m_slotCount < SegmentsInFlight(0, m_layout.segmentCount); ++m_slotCount) {
    m_segments[m_slotCount].Allocate(m_layout);
  }
  m_workers.AddCompressor();
  int had = workers > 0 ? 1 : 0;
  while (had < workers && TakeWorkerMemory()) ++had;
  return had;
}

// One more worker's segment and compressor, or neither.
bool CImageDataWriter::TakeWorkerMemory() {
  const bool withSegment = m_slotCount < kMaxSegmentsInFlight &&
                           static_cast<uint64_t>(m_slotCount) < m_layout.segmentCount;
  return TryCatchAll(
      [&] {
        if (withSegment) m_segments[m_slotCount].Allocate(m_layout);
        m_workers.AddCompressor();
        if (withSegment) ++m_slotCount;
        return true;
      },
      [&] {
        if (withSegment) m_segments[m_slotCount].Release();
        return false;
      });
}

// Frees the segments that the workers which started do not need.
void CImageDataWriter::KeepSegmentsFor(int workers) {
  const int needed = SegmentsInFlight(workers, m_layout.segmentCount);
  for (; m_slotCount > needed; --m_slotCount) m_segments[m_slotCount - 1].Release();
}

// The row as the stream holds it: packed, and cut to the pass's pixels.
const BYTE* CImageDataWriter::PassRow(const BYTE* row) {
  if (m_packNibbles) {
    PackNibbles(row, m_layout.width, m_packedRow.Data());
    row = m_packedRow.Data();
  }
  if (m_layout.passes == 1) return row;
  ExtractPassPixels(row, m_layout.width, m_layout.pixelBits, m_pass, m_passRowBuffer.Data());
  return m_passRowBuffer.Data();
}

void CImageDataWriter::WriteRow(const BYTE* row) {
  if (m_pass >= m_layout.passes) return;
  if (RowInPass(m_y, m_layout.width, m_pass, m_layout.passes)) AddPassRow(PassRow(row));
  if (++m_y == m_layout.height) {
    m_y = 0;
    m_passRow = 0;
    ++m_pass;
  }
}

void CImageDataWriter::AddPassRow(const BYTE* passRow) {
  ImageDataSegment& segment = SlotOf(m_filling);
  segment.AddRow(m_layout, m_pass, m_passRow == 0, m_streamOffset, passRow);
  m_streamOffset += PassRowStreamBytes(m_layout, m_pass);
  ++m_passRow;
  CompleteFilledSegments();
}

// A segment is complete once its rows reach its end; a long row may complete
// several. The next segment starts with the rows it shares with the complete one.
void CImageDataWriter::CompleteFilledSegments() {
  while (m_filling < m_layout.segmentCount) {
    ImageDataSegment& segment = SlotOf(m_filling);
    if (segment.EndOfRows(m_layout) < segment.range.end) return;
    if (!segment.range.last) {
      // The next segment's slot last held the segment m_slotCount before it, which
      // is written before the slot is filled again.
      const uint64_t next = m_filling + 1;
      if (next >= static_cast<uint64_t>(m_slotCount)) WriteSegmentsBefore(next - m_slotCount + 1);
      segment.CarryRowsInto(m_layout, SlotOf(next));
    }
    m_workers.Submit(segment);
    ++m_filling;
    WriteFinishedSegments();
  }
}

void CImageDataWriter::WriteSegmentsBefore(uint64_t index) {
  while (m_nextToWrite < index) {
    ImageDataSegment& segment = SlotOf(m_nextToWrite);
    m_workers.WaitFor(segment);
    WriteSegment(segment);
  }
}

void CImageDataWriter::WriteFinishedSegments() {
  while (m_nextToWrite < m_filling && m_workers.IsDone(SlotOf(m_nextToWrite))) {
    WriteSegment(SlotOf(m_nextToWrite));
  }
}

void CImageDataWriter::WriteSegment(ImageDataSegment& segment) {
  if (!segment.compressed) AfxThrowUserException();
  AppendImageData(segment.output.Data(), segment.outputLength);
  m_adler = adler32_combine(m_adler, segment.adler,
                            static_cast<z_off_t>(segment.range.end - segment.range.begin));
  ++m_nextToWrite;
  if (!segment.range.last) return;
  const BYTE trailer[4] = {static_cast<BYTE>(m_adler >> 24), static_cast<BYTE>(m_adler >> 16),
                           static_cast<BYTE>(m_adler >> 8), static_cast<BYTE>(m_adler)};
  AppendImageData(trailer, sizeof trailer);
  if (m_imageDataUsed > 0) WriteImageDataChunk();
}

void CImageDataWriter::AppendImageData(const BYTE* bytes, SIZE_T length) {
  while (length > 0) {
    const SIZE_T taken = std::min(length, kImageDataChunkLength - m_imageDataUsed);
    std::memcpy(m_imageData.Data() + m_imageDataUsed, bytes, taken);
    m_imageDataUsed += taken;
    bytes += taken;
    length -= taken;
    if (m_imageDataUsed == kImageDataChunkLength) WriteImageDataChunk();
  }
}

void CImageDataWriter::WriteImageDataChunk() {
  m_png.WriteChunk("IDAT", m_imageData.Data(), m_imageDataUsed);
  m_imageDataUsed = 0;
}

void CImageDataWriter::Finish() {
  if (m_filling != m_layout.segmentCount) AfxThrowUserException();
  WriteSegmentsBefore(m_layout.segmentCount);
  m_workers.Stop();
}
