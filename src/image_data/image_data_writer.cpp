/*
 * Takes the image's rows, cuts them into chunks of the filtered stream, has these compressed, and
 * writes the results in order as one zlib stream inside IDAT chunks. WriteRow fills the chunk
 * m_filling; a full one passes its shared rows to the next and goes to m_workers. Chunks live in a
 * small ring of slots, and m_nextToWrite trails m_filling, so a slot is written out before it is
 * reused. The host gives the whole image once for each pass, then calls Finish.
 */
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
  // Adds 1 to 31, which fits the five low bits still zero. With method 8 and a 15-bit window,
  // level 6 makes 0x7880, remainder 3, so 28 is added: 0x789C.
  header += 31 - header % 31;
  out[0] = static_cast<BYTE>(header >> 8);
  out[1] = static_cast<BYTE>(header);
}

int CImageDataWriter::WorkerCount(int threadSetting, uint64_t chunkCount) {
  if (chunkCount <= 1) return 0;
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  int count =
      static_cast<int>(std::min<DWORD>(system.dwNumberOfProcessors, kMaxCompressionThreads));
  // A setting outside this range leaves the processor count in force. A result of 0 means no
  // workers, also where just one would run.
  if (threadSetting >= 1 && threadSetting <= kMaxCompressionThreads) {
    count = std::min(count, threadSetting);
  }
  if (count <= 1) return 0;
  return static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(count), chunkCount));
}

CImageDataWriter::CImageDataWriter(CPngWriteContext& png, const PngHeader& header,
                                   int samplesPerPixel, bool packNibbles, int level,
                                   int threadSetting)
    : m_png(png),
      m_layout(LayOutFilteredStream(header, samplesPerPixel)),
      m_packNibbles(packNibbles) {
  if (packNibbles) m_packedRow.Allocate(BufferSize(PackedRowBytes(header.width, 4)));
  m_passRowBuffer.Allocate(BufferSize(m_layout.maxRowBytes));
  const int workers = WorkerCount(threadSetting, m_layout.chunkCount);
  // One slot more than the workers, so that a chunk can be filled while they are busy, and at
  // least two without them, because rows are carried from one slot to another. Three workers on
  // three chunks need only 3.
  m_slotCount = static_cast<int>(std::min<uint64_t>(
      static_cast<uint64_t>(workers > 0 ? workers + 1 : 2), m_layout.chunkCount));
  for (int i = 0; i < m_slotCount; ++i) m_chunks[i].Allocate(m_layout);
  m_imageData.Allocate(kImageDataChunkLength);
  ZlibStreamHeader(level, m_imageData.Data());
  // The two header bytes lead the first IDAT.
  m_imageDataUsed = 2;
  m_chunks[0].Start(m_layout, 0);
  m_workers.emplace(m_layout, level, workers);
}

// The row as the stream holds it: packed, and cut to the pass's pixels.
const BYTE* CImageDataWriter::PassRow(const BYTE* row) {
  // Packing comes first, as the pass's pixels are picked from the packed row.
  if (m_packNibbles) {
    PackNibbles(row, m_layout.width, m_packedRow.Data());
    row = m_packedRow.Data();
  }
  if (m_layout.passes == 1) return row;
  ExtractPassPixels(row, m_layout.width, m_layout.pixelBits, m_pass, m_passRowBuffer.Data());
  return m_passRowBuffer.Data();
}

void CImageDataWriter::WriteRow(const BYTE* row) {
  // Rows after the last pass are ignored.
  if (m_pass >= m_layout.passes) return;
  if (RowInPass(m_y, m_layout.width, m_pass, m_layout.passes)) AddPassRow(PassRow(row));
  if (++m_y == m_layout.height) {
    m_y = 0;
    m_passRow = 0;
    ++m_pass;
  }
}

void CImageDataWriter::AddPassRow(const BYTE* passRow) {
  ImageDataChunk& chunk = SlotOf(m_filling);
  chunk.AddRow(m_layout, m_pass, m_passRow == 0, m_streamOffset, passRow);
  // The extra byte is the row's filter type.
  m_streamOffset += m_layout.passRowBytes[m_pass] + 1;
  ++m_passRow;
  CompleteFilledChunks();
}

// A chunk is complete once its rows reach its end; a long row may complete
// several. The next chunk starts with the rows it shares with the complete one.
void CImageDataWriter::CompleteFilledChunks() {
  while (m_filling < m_layout.chunkCount) {
    ImageDataChunk& chunk = SlotOf(m_filling);
    if (chunk.EndOfRows(m_layout) < chunk.range.end) return;
    if (!chunk.range.last) {
      // The next chunk's slot last held the chunk m_slotCount before it, which
      // is written before the slot is filled again.
      const uint64_t next = m_filling + 1;
      // With 3 slots, chunk 5 needs the slot of chunk 2, so chunks 0 to 2 are written first. The
      // test also keeps the unsigned subtraction from wrapping.
      if (next >= static_cast<uint64_t>(m_slotCount)) WriteChunksBefore(next - m_slotCount + 1);
      chunk.CarryRowsInto(m_layout, SlotOf(next));
    }
    m_workers->Submit(chunk);
    ++m_filling;
    WriteFinishedChunks();
  }
}

void CImageDataWriter::WriteChunksBefore(uint64_t index) {
  while (m_nextToWrite < index) {
    ImageDataChunk& chunk = SlotOf(m_nextToWrite);
    m_workers->WaitFor(chunk);
    WriteChunk(chunk);
  }
}

void CImageDataWriter::WriteFinishedChunks() {
  // Stops at the first unfinished chunk to keep the order, and before m_filling, whose chunk is
  // not submitted yet.
  while (m_nextToWrite < m_filling && m_workers->IsDone(SlotOf(m_nextToWrite))) {
    WriteChunk(SlotOf(m_nextToWrite));
  }
}

void CImageDataWriter::WriteChunk(ImageDataChunk& chunk) {
  if (!chunk.compressed) AfxThrowUserException();
  AppendImageData(chunk.output.Data(), chunk.outputLength);
  // Joining two sums needs the length of the second part before compression.
  m_adler = adler32_combine(m_adler, chunk.adler,
                            static_cast<z_off_t>(chunk.range.end - chunk.range.begin));
  ++m_nextToWrite;
  if (!chunk.range.last) return;
  const BYTE trailer[4] = {static_cast<BYTE>(m_adler >> 24), static_cast<BYTE>(m_adler >> 16),
                           static_cast<BYTE>(m_adler >> 8), static_cast<BYTE>(m_adler)};
  AppendImageData(trailer, sizeof trailer);
  // If the trailer just filled the buffer, AppendImageData has written it already, and no empty
  // IDAT follows.
  if (m_imageDataUsed > 0) WriteImageDataChunk();
}

void CImageDataWriter::AppendImageData(const BYTE* bytes, SIZE_T length) {
  while (length > 0) {
    // The buffer is never full here, so each turn takes at least one byte.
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
  // Fails when rows are missing, since the last chunk was then never submitted.
  if (m_filling != m_layout.chunkCount) AfxThrowUserException();
  WriteChunksBefore(m_layout.chunkCount);
  m_workers->Stop();
}
