// The image data of a file read by the module, from the first IDAT on, after
// libpng has read every chunk before it: the rows libpng's row reader would
// give the module, row by row on the host's thread, in the same order, with
// the same bytes, failing on the same row. With a large image one worker
// inflates ahead while the host's thread unfilters, transforms and delivers.
#pragma once

#include <cstdint>
#include <optional>

#include "codec/png_codec.h"
#include "framework/heap_buffer.h"
#include "image_data/filtered_stream.h"
#include "image_data/image_data_stream.h"
#include "image_data/inflate_ahead.h"
#include "image_data/row_transforms.h"

// Filtered image data up to this many bytes is read on the host's thread
// alone: below it, handing rows to a worker costs more than it saves. Where
// the worker starts to pay on two processors (read_bench, photo-like images):
// 640 x 480 (0.9 MB filtered as RGB, 1.2 MB as RGBA) read slower with it,
// 800 x 600 (1.4 and 1.9 MB) about as fast, and 1024 x 768 faster.
constexpr uint64_t kInflateAheadThresholdBytes = uint64_t{3} << 19;

struct ImageDataReadOptions {
  // The Threads setting: 1 starts no worker; any other value lets one start.
  int threadSetting = 0;
  // The filtered bytes above which the worker starts.
  uint64_t workerThreshold = kInflateAheadThresholdBytes;
};

// Where the image data begins, as libpng left it after the chunks before it.
struct ImageDataStart {
  uint32_t firstLength = 0;
  uint64_t chunkLimit = 0;
};

class CImageDataReader {
 public:
  // hFile stands at the first IDAT's data. unpack and strip16 are the
  // transformations the module asks of libpng. A CMemoryException when the
  // rows or zlib's state cannot be had.
  CImageDataReader(HFILE hFile, const PngHeader& header, const ImageDataStart& start, bool unpack,
                   bool strip16, const ImageDataReadOptions& options);
  CImageDataReader(const CImageDataReader&) = delete;
  CImageDataReader& operator=(const CImageDataReader&) = delete;

  bool UsesWorker() const { return m_ahead->UsesWorker(); }
  // The next row of a plain image into row; a CUserException where libpng fails.
  void ReadRow(BYTE* row);
  // The next row of the current pass of an interlaced image into the display
  // row; a CUserException where libpng fails.
  void ReadDisplayRow(BYTE* display);

 private:
  // The pass's pixels of the current row, reconstructed and transformed;
  // false when the row has none of them.
  bool ReadPassRow();
  const BYTE* UnfilterNextRow();
  void MoveOn();

  const FilteredStreamLayout m_layout;
  const RowTransforms m_transforms;
  const int m_pixelBits;
  const SIZE_T m_bytesPerPixel;
  int m_pass = 0;
  uint32_t m_y = 0;
  // The reconstructed row and the one above it in the pass; the pass's last
  // row, transformed, when the transforms change it.
  CHeapBuffer m_rows[2];
  int m_above = 0;
  CHeapBuffer m_transformed;
  const BYTE* m_passPixels = nullptr;
  // Before the ring, whose worker reads it.
  CImageDataStream m_stream;
  std::optional<CInflateAhead> m_ahead;
};
