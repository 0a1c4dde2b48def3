// The image data of one file, on the host's thread: rows as libpng's row
// writer takes them (every row of every pass, in order), laid out as libpng
// lays them out, filtered and compressed in chunks, by worker threads when
// there are several chunks, and written in order as IDAT chunks of
// kImageDataChunkLength bytes but the last: one zlib stream whose bytes do not
// depend on how many threads made it.
#pragma once

#include <optional>

#include "codec/png_codec.h"
#include "image_data/compression_workers.h"
#include "image_data/image_data_chunk.h"

class CImageDataWriter {
 public:
  // packNibbles: the rows hold one 4-bit sample per byte, which the stream packs.
  // threadSetting: 0 for one thread per processor, else at most that many;
  // 1 starts none. A CMemoryException when the buffers cannot be had.
  CImageDataWriter(CPngWriteContext& png, const PngHeader& header, int samplesPerPixel,
                   bool packNibbles, int level, int threadSetting);
  CImageDataWriter(const CImageDataWriter&) = delete;
  CImageDataWriter& operator=(const CImageDataWriter&) = delete;

  // The next row of the image in the current pass; rows outside the pass are skipped.
  void WriteRow(const BYTE* row);
  // After the last row: waits for the chunks still compressing and writes the rest.
  void Finish();

  // The number of workers the machine and the setting give an image of chunkCount chunks.
  static int WorkerCount(int threadSetting, uint64_t chunkCount);

 private:
  const BYTE* PassRow(const BYTE* row);
  void AddPassRow(const BYTE* passRow);
  void CompleteFilledChunks();
  ImageDataChunk& SlotOf(uint64_t index) { return m_chunks[index % m_slotCount]; }
  // Writes every chunk before index, waiting for those still compressing.
  void WriteChunksBefore(uint64_t index);
  void WriteFinishedChunks();
  void WriteChunk(ImageDataChunk& chunk);
  void AppendImageData(const BYTE* bytes, SIZE_T length);
  void WriteImageDataChunk();

  CPngWriteContext& m_png;
  const FilteredStreamLayout m_layout;
  const bool m_packNibbles;

  int m_pass = 0;
  uint32_t m_y = 0;
  uint32_t m_passRow = 0;
  uint64_t m_streamOffset = 0;
  CHeapBuffer m_packedRow;
  CHeapBuffer m_passRowBuffer;

  static constexpr int kMaxSlots = kMaxCompressionThreads + 1;
  ImageDataChunk m_chunks[kMaxSlots];
  int m_slotCount = 0;
  uint64_t m_filling = 0;
  uint64_t m_nextToWrite = 0;

  CHeapBuffer m_imageData;
  SIZE_T m_imageDataUsed = 0;
  uLong m_adler = 1;

  // Last, so that every thread ends before the chunks they use are freed.
  std::optional<CCompressionWorkers> m_workers;
};

// The two bytes zlib starts a stream with for level and kWindowBits.
void ZlibStreamHeader(int level, BYTE out[2]);
