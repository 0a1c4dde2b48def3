/*
 * Turns inflated, filtered rows into finished pixel rows for the host. A call with pixels due
 * takes a row from m_ahead, undoes its filter against the row above, transforms it and copies or
 * combines the pixels, then MoveOn counts the row. The two buffers in m_rows swap roles through
 * m_above, while m_pass and m_y say which row comes next. An interlaced image is walked over its
 * full height once for each pass.
 */
#include "image_data/image_data_reader.h"

#include <cstring>

#include "framework/exceptions.h"
#include "image_data/adam7_passes.h"
#include "image_data/display_rows.h"
#include "image_data/row_unfilter.h"

namespace {

int ChannelsOf(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      return 1;
  }
}

ImageDataLimits LimitsOf(const PngHeader& header, const ImageDataStart& start) {
  ImageDataLimits limits;
  limits.width = header.width;
  limits.height = header.height;
  limits.channels = ChannelsOf(header.colorType);
  limits.bitDepth = header.bitDepth;
  limits.interlaced = header.interlaceMethod != PNG_INTERLACE_NONE;
  limits.chunkLimit = start.chunkLimit;
  return limits;
}

bool WorkerPays(const FilteredStreamLayout& layout, const ImageDataReadOptions& options) {
  // With the default threshold, 1572864 filtered bytes are still read on one thread; 1572865 may
  // start the worker.
  if (options.threadSetting == 1 || layout.totalBytes <= options.workerThreshold) return false;
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  return system.dwNumberOfProcessors >= 2;
}

}  // namespace

CImageDataReader::CImageDataReader(HFILE hFile, const PngHeader& header,
                                   const ImageDataStart& start, bool unpack, bool strip16,
                                   const ImageDataReadOptions& options)
    : m_layout(LayOutFilteredStream(header, ChannelsOf(header.colorType))),
      m_transforms{header.bitDepth, ChannelsOf(header.colorType), unpack, strip16},
      m_pixelBits(TransformedPixelBits(m_transforms)),
      m_bytesPerPixel(FilePixelBits(m_transforms) >= 8 ? FilePixelBits(m_transforms) / 8 : 1),
      m_stream(hFile, start.firstLength, LimitsOf(header, start)) {
  // Zeroed because the first row of a pass is unfiltered against a row of zeros.
  const SIZE_T rowBytes = BufferSize(m_layout.maxRowBytes);
  m_rows[0].Allocate(rowBytes, true);
  m_rows[1].Allocate(rowBytes, true);
  if (TransformsRows(m_transforms)) {
    m_transformed.Allocate(BufferSize(PackedRowBytes(header.width, m_pixelBits)));
  }
  // Started before m_ahead exists, since its worker reads from this stream.
  if (!m_stream.Start()) AfxThrowMemoryException();
  m_ahead.emplace(m_stream, m_layout, WorkerPays(m_layout, options));
}

// Holds only for a plain image, where each row has pixels: the result of ReadPassRow is ignored,
// and after a false one the copy would use an earlier row's pixels.
void CImageDataReader::ReadRow(BYTE* row) {
  ReadPassRow();
  CopyRowPixels(m_passPixels, m_layout.width, m_pixelBits, row);
  MoveOn();
}

// A row without pixels of the pass still shows the pass's last row where
// libpng's display rows repeat it.
void CImageDataReader::ReadDisplayRow(BYTE* display) {
  if (ReadPassRow() || DisplayRowRepeatsPassRow(m_pass, m_y)) {
    CombineDisplayRow(m_passPixels, m_layout.width, m_pixelBits, m_pass, display);
  }
  MoveOn();
}

bool CImageDataReader::ReadPassRow() {
  if (!RowInPass(m_y, m_layout.width, m_pass, m_layout.passes)) return false;
  const BYTE* row = UnfilterNextRow();
  m_passPixels = row;
  if (TransformsRows(m_transforms)) {
    TransformRow(m_transforms, row, PassColumns(m_layout.width, m_pass, m_layout.passes),
                 m_transformed.Data());
    m_passPixels = m_transformed.Data();
  }
  return true;
}

// The filtered row from the ring, reconstructed over the row above, which it
// then becomes. A row that did not arrive, or whose filter type is unknown,
// fails the read.
const BYTE* CImageDataReader::UnfilterNextRow() {
  const BYTE* filtered = m_ahead->TakeRow();
  if (filtered == nullptr) AfxThrowUserException();
  BYTE* row = m_rows[1 - m_above].Data();
  const bool known =
      UnfilterRow(filtered[0], filtered + 1, m_rows[m_above].Data(),
                  static_cast<size_t>(m_layout.passRowBytes[m_pass]), m_bytesPerPixel, row);
  // filtered points into the ring, so the row goes back only after it has been unfiltered, and
  // before a throw too.
  m_ahead->ReturnRow();
  if (!known) AfxThrowUserException();
  m_above = 1 - m_above;
  return row;
}

// After the last row of the last pass, the stream must end as libpng requires.
void CImageDataReader::MoveOn() {
  // Rows outside the pass count as well: 7 passes over 10 rows take 70 calls, and the 70th checks
  // the stream's end. Only the row above needs clearing, as the other buffer is overwritten next.
  if (++m_y < m_layout.height) return;
  m_y = 0;
  ++m_pass;
  std::memset(m_rows[m_above].Data(), 0, m_rows[m_above].Size());
  if (m_pass == m_layout.passes && !m_ahead->Finished()) AfxThrowUserException();
}
