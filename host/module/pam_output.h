// A PAM file written while the module reads the image: the header first, then
// each row as its final delivery arrives. Every delivery of the last pass is
// final (the only pass of an image that is not interlaced), so no more than one
// row is ever held.
#pragma once

#include <vector>

#include "host/files/host_files.h"
#include "host/images/image_conversion.h"
#include "host/module/png_input.h"
#include "host/files/progress_meter.h"
#include "host/module/row_transfer.h"

class CPamRowWriter : public CRowReceiver {
 public:
  // Writes the header; throws CInputProblem for a data type the host cannot show
  // and when there is no memory for the rows, which stay untouched until one arrives.
  CPamRowWriter(COutputFile& out, const ImageShape& shape, std::vector<RgbColor> palette,
                CProgressMeter& progress);
  // The memory of the rows a writer holds for an image of that shape.
  static uint64_t RowMemory(const ImageShape& shape);
  void Receive(const RowDelivery& row) override;

  // Every row was written and the module marked the last one.
  bool IsComplete() const { return m_sawLastRow && m_rowsWritten == m_shape.height; }

 private:
  void WriteRow(const uint8_t* alpha);

  COutputFile& m_out;
  ImageShape m_shape;
  CHostRowDecoder m_decoder;
  CProgressMeter& m_progress;
  int64_t m_finalPassStart;  // colour deliveries before the last pass
  int64_t m_colorDeliveries = 0;
  int32_t m_rowsWritten = 0;
  bool m_holdsColorRow = false;
  bool m_sawLastRow = false;
  CImageBytes m_colorRow;
  CImageBytes m_pamRow;
};
