#include "host/module/row_transfer.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>

#include "host/files/console.h"
#include "host/host_failure.h"

namespace {

struct CTransferState {
  CRowReceiver* receiver = nullptr;
  CRowSupplier* supplier = nullptr;
  const BYTE* suppliedRow = nullptr;  // the variable whose address a write callback returns
  std::exception_ptr failure;
};

}  // namespace

// The host's transfer context; the module reads only channelMask.
struct HostTransferContext {
  uint32_t hostFields[5] = {};
  uint32_t channelMask = 0;
  CTransferState* state = nullptr;
};
static_assert(offsetof(HostTransferContext, channelMask) == kChannelMaskOffset);

namespace {

// No exception may cross the module's frames: a failure stops the transfer and
// is rethrown once the export has returned.
int32_t FIOCALL ReceiveRow(HostTransferContext* context, int32_t, int32_t top, int32_t pixelCount,
                           int32_t, BYTE** rows, int32_t rowFlags, int32_t, uint32_t channel) {
  CTransferState& state = *context->state;
  try {
    if (rows == nullptr || rows[0] == nullptr) {
      throw CInputProblem("the module delivered row " + std::to_string(top) + " without data");
    }
    state.receiver->Receive({top, pixelCount, rowFlags, channel, rows[0]});
    return 1;
  } catch (...) {
    state.failure = std::current_exception();
    return 0;
  }
}

INT_PTR FIOCALL SupplyRow(HostTransferContext* context, int32_t, int32_t top, int32_t, int32_t,
                          int32_t, int32_t, uint32_t channel) {
  CTransferState& state = *context->state;
  try {
    state.suppliedRow = state.supplier->Supply(top, channel);
    if (state.suppliedRow == nullptr) return 0;
    return reinterpret_cast<INT_PTR>(&state.suppliedRow);
  } catch (...) {
    state.failure = std::current_exception();
    return 0;
  }
}

void RethrowFailure(const CTransferState& state) {
  if (state.failure) std::rethrow_exception(state.failure);
}

const char* ChannelName(uint32_t channel) {
  if (channel == ROWCH_COLOR) return "color";
  if (channel == ROWCH_ALPHA) return "alpha";
  return nullptr;
}

}  // namespace

void CheckDelivery(const RowDelivery& row, int32_t width, int32_t height) {
  if (row.top < 0 || row.top >= height) {
    throw CInputProblem("the module delivered row " + std::to_string(row.top) + " of an image " +
                        std::to_string(height) + " rows high");
  }
  if (row.pixelCount != width) {
    throw CInputProblem("the module delivered a row of " + std::to_string(row.pixelCount) +
                        " pixels for an image " + std::to_string(width) + " wide");
  }
  if (ChannelName(row.channel) == nullptr) {
    throw CInputProblem("the module delivered a row for channel " + std::to_string(row.channel));
  }
}

ReadResult ReadRows(const CFioModule& module, HFILE file, HGLOBAL record, uint32_t channelMask,
                    CRowReceiver& receiver) {
  CTransferState state;
  state.receiver = &receiver;
  HostTransferContext context;
  context.channelMask = channelMask;
  context.state = &state;
  SetLastError(NO_ERROR);
  ReadResult result;
  result.value = module.FileRead(file, record, &context, ReceiveRow);
  result.lastError = GetLastError();
  RethrowFailure(state);
  return result;
}

int32_t WriteRows(const CFioModule& module, HFILE file, HGLOBAL record, CRowSupplier& supplier) {
  CTransferState state;
  state.supplier = &supplier;
  HostTransferContext context;
  context.state = &state;
  int32_t result = module.FileWrite(file, record, &context, SupplyRow);
  RethrowFailure(state);
  return result;
}

void CRowCollector::Receive(const RowDelivery& row) {
  CheckDelivery(row, m_rows.width, m_rows.height);
  if (row.channel == ROWCH_COLOR) {
    std::memcpy(m_rows.ColorRow(row.top), row.data, m_rows.colorRowBytes);
    m_progress.Update(++m_deliveries);
  } else if (m_rows.hasAlpha) {
    std::memcpy(m_rows.AlphaRow(row.top), row.data, m_rows.width);
  } else {
    throw CInputProblem("the module delivered alpha for an image without alpha");
  }
  if (row.rowFlags & ROWF_LAST) m_sawLastRow = true;
}

std::string FormatDeliveryLine(const RowDelivery& row, size_t bytes, bool hex) {
  std::string line = std::to_string(row.top) + " " + std::to_string(row.rowFlags) + " " +
                     ChannelName(row.channel) + " ";
  char digits[9];
  if (hex) {
    line.reserve(line.size() + 2 * bytes + 1);
    for (size_t i = 0; i < bytes; ++i) {
      std::snprintf(digits, sizeof digits, "%02x", row.data[i]);
      line += digits;
    }
  } else {
    unsigned long crc = crc32_z(crc32_z(0, nullptr, 0), row.data, bytes);
    std::snprintf(digits, sizeof digits, "%08lx", crc);
    line += digits;
  }
  return line;
}

void CRowPrinter::Receive(const RowDelivery& row) {
  CheckDelivery(row, m_width, m_height);
  size_t bytes = row.channel == ROWCH_COLOR ? m_colorRowBytes : static_cast<size_t>(m_width);
  std::string line =
      NamingMemory("printing its rows in hex", HexLineMemory(m_colorRowBytes, m_width),
                   [&] { return FormatDeliveryLine(row, bytes, m_hex); });
  line += '\n';
  // Lines that cannot be written end the read.
  if (std::fwrite(line.data(), 1, line.size(), m_out) != line.size()) CheckStandardOutput();
  m_progress.Update(++m_deliveries);
  if (row.rowFlags & ROWF_LAST) m_sawLastRow = true;
}

uint64_t CRowPrinter::HexLineMemory(size_t colorRowBytes, int32_t width) {
  // The row's number, flags and channel, and the line's end.
  constexpr uint64_t kLineWords = 32;
  return 2 * std::max<uint64_t>(colorRowBytes, uint64_t(width)) + kLineWords;
}

const BYTE* CStoredRowSupplier::Supply(int32_t top, uint32_t channel) {
  if (top < 0 || top >= m_rows.height) return nullptr;
  if (channel == ROWCH_COLOR) {
    if (top < m_lastTop) ++m_pass;
    m_lastTop = top;
    m_progress.Update(top + 1, m_pass);
    return m_rows.ColorRow(top);
  }
  if (channel == ROWCH_ALPHA && m_rows.hasAlpha) return m_rows.AlphaRow(top);
  return nullptr;
}
