/*
 * Stands in for the host during a read. ReceiveRow finds its collector through the context, copies
 * the row, has Record store it in the log and the image, and lets the responder choose the result.
 */
#include "support/row_collector.h"

#include <algorithm>

CRowCollector::CRowCollector(int32_t bitsPerPixel, int32_t height, uint32_t channelMask)
    : m_bitsPerPixel(bitsPerPixel), m_height(height), m_colorRows(height), m_alphaRows(height) {
  m_context.channelMask = channelMask;
  m_context.owner = this;
}

int32_t FIOCALL CRowCollector::ReceiveRow(HostTransferContext* context, int32_t left, int32_t top,
                                          int32_t pixelCount, int32_t rowSpan, BYTE** rows,
                                          int32_t rowFlags, int32_t reserved, uint32_t channel) {
  // Holds only for a context obtained from Context(), whose owner the constructor set.
  CRowCollector* self = reinterpret_cast<HostContext*>(context)->owner;
  RowDelivery delivery{left, top, pixelCount, rowSpan, rowFlags, reserved, channel, {}};
  const int64_t bits = int64_t{pixelCount} * (channel == ROWCH_ALPHA ? 8 : self->m_bitsPerPixel);
  if (rows != nullptr && rows[0] != nullptr && bits > 0) {
    delivery.bytes.assign(rows[0], rows[0] + (bits + 7) / 8);
    // Clears the padding so that rows compare equal: 10 one-bit pixels leave 2 bits in the last
    // byte, and 0xFF00 >> 2 gives the mask 0xC0.
    if (bits % 8 != 0) delivery.bytes.back() &= static_cast<uint8_t>(0xFF00 >> (bits % 8));
  }
  // The module must not rely on the array element after the call.
  if (rows != nullptr) rows[0] = nullptr;
  self->Record(delivery);
  const RowDelivery& recorded = self->m_deliveries.back();
  return self->m_responder ? self->m_responder(recorded, *self) : 1;
}

// A row outside the image is still logged. The bytes are copied into the image before the move
// empties delivery.
void CRowCollector::Record(RowDelivery delivery) {
  if (delivery.top >= 0 && delivery.top < m_height) {
    auto& rows = delivery.channel == ROWCH_ALPHA ? m_alphaRows : m_colorRows;
    rows[delivery.top] = delivery.bytes;
  }
  m_deliveries.push_back(std::move(delivery));
}

size_t CRowCollector::CountChannel(uint32_t channel) const {
  return std::count_if(m_deliveries.begin(), m_deliveries.end(),
                       [&](const RowDelivery& d) { return d.channel == channel; });
}

bool CRowCollector::Complete(uint32_t channel) const {
  const auto& rows = channel == ROWCH_ALPHA ? m_alphaRows : m_colorRows;
  return std::all_of(rows.begin(), rows.end(), [](const auto& row) { return !row.empty(); });
}
