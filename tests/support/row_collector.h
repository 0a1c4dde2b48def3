// The host's side of reading, for tests: a transfer context with its channel
// mask and a ReadRowCallback that records every delivery and keeps the
// finished image (the last delivery of every row of each channel).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "records/row_protocol.h"

struct RowDelivery {
  int32_t left;
  int32_t top;
  int32_t pixelCount;
  int32_t rowSpan;
  int32_t rowFlags;
  int32_t reserved;
  uint32_t channel;
  // The row's meaningful bytes; unused low bits of a packed row's last byte are cleared.
  std::vector<uint8_t> bytes;
};

class CRowCollector {
 public:
  // bitsPerPixel of the colour rows (the record's) and the image's height.
  CRowCollector(int32_t bitsPerPixel, int32_t height,
                uint32_t channelMask = ROWCH_COLOR | ROWCH_ALPHA);
  CRowCollector(const CRowCollector&) = delete;
  CRowCollector& operator=(const CRowCollector&) = delete;

  HostTransferContext* Context() { return reinterpret_cast<HostTransferContext*>(&m_context); }
  static ReadRowCallback Callback() { return &ReceiveRow; }
  void SetChannelMask(uint32_t mask) { m_context.channelMask = mask; }

  // Decides each callback's result; by default every delivery gets 1.
  void SetResponder(std::function<int32_t(const RowDelivery&, CRowCollector&)> responder) {
    m_responder = std::move(responder);
  }

  const std::vector<RowDelivery>& Deliveries() const { return m_deliveries; }
  size_t CountChannel(uint32_t channel) const;
  // The finished image; a row never delivered is empty.
  const std::vector<std::vector<uint8_t>>& ColorRows() const { return m_colorRows; }
  const std::vector<std::vector<uint8_t>>& AlphaRows() const { return m_alphaRows; }
  // Whether any delivery of channel arrived for every row.
  bool Complete(uint32_t channel) const;

 private:
  // The host's transfer context: the module reads channelMask at offset 20; the
  // host keeps its own data after it.
  struct HostContext {
    uint8_t hostFields[20] = {};
    uint32_t channelMask = 0;
    CRowCollector* owner = nullptr;
  };
  static_assert(offsetof(HostContext, channelMask) == kChannelMaskOffset);

  static int32_t FIOCALL ReceiveRow(HostTransferContext* context, int32_t left, int32_t top,
                                    int32_t pixelCount, int32_t rowSpan, BYTE** rows,
                                    int32_t rowFlags, int32_t reserved, uint32_t channel);
  void Record(RowDelivery delivery);

  HostContext m_context;
  int32_t m_bitsPerPixel;
  int32_t m_height;
  std::function<int32_t(const RowDelivery&, CRowCollector&)> m_responder;
  std::vector<RowDelivery> m_deliveries;
  std::vector<std::vector<uint8_t>> m_colorRows;
  std::vector<std::vector<uint8_t>> m_alphaRows;
};
