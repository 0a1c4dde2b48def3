/*
 * Turns the module's row deliveries into a PAM file, one image row at a time. The constructor
 * prepares the decoder and both row buffers before it writes the header, so a failure there comes
 * before any output. Receive passes over the deliveries before the last pass, then joins each
 * colour row with its alpha, if the image has any, and WriteRow decodes and writes the result.
 */
#include "host/module/pam_output.h"

#include <cstring>

#include "host/host_failure.h"

namespace {

CHostRowDecoder MakeDecoder(const ImageShape& shape, std::vector<RgbColor> palette) {
  return NamingMemory(ReadingName(shape), CPamRowWriter::RowMemory(shape), [&] {
    return CHostRowDecoder(shape.dataType, shape.width, shape.hasAlpha, std::move(palette));
  });
}

}  // namespace

CPamRowWriter::CPamRowWriter(COutputFile& out, const ImageShape& shape,
                             std::vector<RgbColor> palette, CProgressMeter& progress)
    : m_out(out),
      m_shape(shape),
      m_decoder(MakeDecoder(shape, std::move(palette))),
      m_progress(progress),
      m_finalPassStart(shape.ColorDeliveries() - shape.height) {
  NamingMemory(ReadingName(shape), RowMemory(shape), [&] {
    m_colorRow.Allocate(shape.colorRowBytes);
    m_pamRow.Allocate(m_decoder.RowSamples());
  });
  std::string header = FormatPamHeader(m_decoder.Kind(), shape.width, shape.height);
  m_out.Write(reinterpret_cast<const uint8_t*>(header.data()), header.size());
}

uint64_t CPamRowWriter::RowMemory(const ImageShape& shape) {
  return shape.colorRowBytes +
         CHostRowDecoder::RowMemory(shape.dataType, shape.width, shape.hasAlpha);
}

void CPamRowWriter::Receive(const RowDelivery& row) {
  CheckDelivery(row, m_shape.width, m_shape.height);
  if (row.rowFlags & ROWF_LAST) m_sawLastRow = true;
  bool color = row.channel == ROWCH_COLOR;
  if (!color && !m_shape.hasAlpha) {
    throw CInputProblem("the module delivered alpha for an image without alpha");
  }
  if (color) m_progress.Update(++m_colorDeliveries);
  // With 70 colour deliveries for 10 rows, m_finalPassStart is 60: colour delivery 61 is the first
  // kept, and alpha following delivery 60 is still dropped.
  if (m_colorDeliveries <= m_finalPassStart) return;
  // Rows must come from 0 upwards, colour before its alpha: colour while a row is held, or alpha
  // while none is, fails here.
  if (row.top != m_rowsWritten || color == m_holdsColorRow) {
    throw CInputProblem("the module delivered row " + std::to_string(row.top) +
                        " of the last pass out of order");
  }
  if (!color) {
    WriteRow(row.data);
    return;
  }
  // Alpha comes in a later call, so the colour is copied to last until then.
  std::memcpy(m_colorRow.data(), row.data, m_colorRow.size());
  m_holdsColorRow = true;
  if (!m_shape.hasAlpha) WriteRow(nullptr);
}

void CPamRowWriter::WriteRow(const uint8_t* alpha) {
  m_decoder.DecodeRow(m_colorRow.data(), alpha, m_rowsWritten, m_pamRow.data());
  m_out.Write(m_pamRow.data(), m_pamRow.size());
  m_holdsColorRow = false;
  ++m_rowsWritten;
}
