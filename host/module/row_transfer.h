// The host's side of the row callbacks: its transfer context, and receivers
// and suppliers that the callbacks hand each row to or take it from.
#pragma once

#include <cstdio>
#include <string>

#include "host/images/host_rows.h"
#include "host/module/module_loader.h"
#include "host/files/progress_meter.h"

constexpr uint32_t kDefaultChannelMask = ROWCH_ALPHA | ROWCH_COLOR;
// An interlaced image is delivered once per pass.
constexpr int kInterlacePasses = 7;

struct RowDelivery {
  int32_t top;
  int32_t pixelCount;
  int32_t rowFlags;
  uint32_t channel;
  const BYTE* data;  // valid during the call only
};

class CRowReceiver {
 public:
  virtual ~CRowReceiver() = default;
  // May throw to stop the transfer; ReadRows rethrows once the module returns.
  virtual void Receive(const RowDelivery& row) = 0;
};

class CRowSupplier {
 public:
  virtual ~CRowSupplier() = default;
  // The row's bytes, kept valid until the next call; nullptr: no such row.
  virtual const BYTE* Supply(int32_t top, uint32_t channel) = 0;
};

// What tfDLLFileRead returned, and the system's last error as the module left it.
struct ReadResult {
  int32_t value;
  DWORD lastError;
};

// tfDLLFileRead with a context asking for channelMask. The last error is
// cleared before the call, so that an earlier one is never taken for its cause.
ReadResult ReadRows(const CFioModule& module, HFILE file, HGLOBAL record, uint32_t channelMask,
                    CRowReceiver& receiver);
// tfDLLFileWrite; returns its result.
int32_t WriteRows(const CFioModule& module, HFILE file, HGLOBAL record, CRowSupplier& supplier);

// Throws CInputProblem for a delivery outside the image or on no known channel.
void CheckDelivery(const RowDelivery& row, int32_t width, int32_t height);

// Keeps the last delivery of every row: interlaced images come once per pass.
class CRowCollector : public CRowReceiver {
 public:
  CRowCollector(HostRows& rows, CProgressMeter& progress) : m_rows(rows), m_progress(progress) {}
  void Receive(const RowDelivery& row) override;

  bool SawLastRow() const { return m_sawLastRow; }
  int64_t Deliveries() const { return m_deliveries; }

 private:
  HostRows& m_rows;
  CProgressMeter& m_progress;
  bool m_sawLastRow = false;
  int64_t m_deliveries = 0;
};

// Prints "top rowFlags channel data" for each delivery, data as the CRC-32 of
// the row's meaningful bytes or as the bytes in hex.
class CRowPrinter : public CRowReceiver {
 public:
  CRowPrinter(std::FILE* out, size_t colorRowBytes, int32_t width, int32_t height, bool hex,
              CProgressMeter& progress)
      : m_out(out),
        m_colorRowBytes(colorRowBytes),
        m_width(width),
        m_height(height),
        m_hex(hex),
        m_progress(progress) {}
  void Receive(const RowDelivery& row) override;

  bool SawLastRow() const { return m_sawLastRow; }
  int64_t Deliveries() const { return m_deliveries; }
  // The memory of the longest line in hex, for rows of that size.
  static uint64_t HexLineMemory(size_t colorRowBytes, int32_t width);

 private:
  std::FILE* m_out;
  size_t m_colorRowBytes;
  int32_t m_width;
  int32_t m_height;
  bool m_hex;
  CProgressMeter& m_progress;
  bool m_sawLastRow = false;
  int64_t m_deliveries = 0;
};

// Serves stored rows, as often as the module asks for them.
class CStoredRowSupplier : public CRowSupplier {
 public:
  CStoredRowSupplier(const HostRows& rows, CProgressMeter& progress)
      : m_rows(rows), m_progress(progress) {}
  const BYTE* Supply(int32_t top, uint32_t channel) override;

 private:
  const HostRows& m_rows;
  CProgressMeter& m_progress;
  int m_pass = 1;  // an interlaced file asks for every row once per pass
  int32_t m_lastTop = -1;
};

// The line CRowPrinter prints for a delivery, without its newline.
std::string FormatDeliveryLine(const RowDelivery& row, size_t bytes, bool hex);
