// The image data of a file read by the module: from the first IDAT's data on,
// the IDAT chunks walked, their CRCs checked and the one zlib stream inflated
// row by row, with the same reads, the same checks and the same zlib calls, in
// the same order, as libpng's sequential reader makes them, so that a damaged
// or cut stream fails on the same row. Touches only the host's file handle and
// zlib; never the host's callbacks, libpng or anything that throws, so that a
// worker thread may run it.
#pragma once

#include <zlib.h>

#include <cstdint>

#include "platform/win32.h"

// What the stream needs of the image header for libpng's limit on an IDAT's length.
struct ImageDataLimits {
  uint32_t width = 0;
  uint32_t height = 0;
  int channels = 1;
  int bitDepth = 8;
  bool interlaced = false;
  // libpng's limit on a chunk's data (its chunk allocation limit).
  uint64_t chunkLimit = 0;
};

class CImageDataStream {
 public:
  // hFile stands just after the header of the first IDAT, whose data has firstLength bytes.
  CImageDataStream(HFILE hFile, uint32_t firstLength, const ImageDataLimits& limits);
  ~CImageDataStream();
  CImageDataStream(const CImageDataStream&) = delete;
  CImageDataStream& operator=(const CImageDataStream&) = delete;

  // False when zlib cannot start (its memory).
  bool Start();
  // Inflates the next length bytes of the stream into out, as libpng reads one
  // row; false when the read fails where libpng's fails.
  bool ReadRow(BYTE* out, SIZE_T length);
  // After the last row: libpng's check of the stream's end and of the last chunk's CRC.
  bool Finish();

 private:
  // libpng's reads: at most this much of a chunk's data at a time; its
  // scratch output for the stream's end, and for skipped bytes.
  static constexpr SIZE_T kReadBytes = 8192;
  static constexpr SIZE_T kScratchBytes = 1024;

  bool Inflate(BYTE* out, SIZE_T length);
  void SumInflated(const BYTE* produced, const Bytef* consumed);
  bool TakeInput();
  bool EnterNextChunk();
  bool FinishChunk(uint64_t skip);
  bool ReadChunkData(BYTE* bytes, SIZE_T count);
  bool ReadFile(BYTE* bytes, SIZE_T count);
  uint64_t LengthLimit() const;

  HFILE m_file;
  ImageDataLimits m_limits;
  z_stream m_zlib = {};
  bool m_zlibStarted = false;
  bool m_ended = false;
  // The Adler-32 of the output so far, and the last four bytes of input zlib took.
  uint32_t m_sum = 1;
  uint32_t m_storedSum = 0;
  // Data bytes of the current chunk not yet read, and the CRC of those read.
  uint64_t m_chunkRemaining = 0;
  uint32_t m_crc = 0;
  BYTE m_input[kReadBytes];
};
