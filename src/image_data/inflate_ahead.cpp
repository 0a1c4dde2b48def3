#include "image_data/inflate_ahead.h"

#include <algorithm>

namespace {

// The ring's bytes: inflating up to 512 KiB ahead keeps the worker busy while
// the host's thread unfilters and delivers, and stays in a processor's own
// cache (a ring of 2 MiB read photographs 3 to 5 % slower on two processors).
// The fuzz build's ring is small, so that small images go round it.
#ifdef FIO_INFLATE_AHEAD_RING_BYTES
constexpr SIZE_T kInflateAheadRingBytes = FIO_INFLATE_AHEAD_RING_BYTES;
#else
constexpr SIZE_T kInflateAheadRingBytes = SIZE_T{512} << 10;
#endif

// The worker's stack reserve: inflating needs little.
constexpr SIZE_T kWorkerStackBytes = 256 * 1024;

// The worker hands rows over about this many bytes at a time: waking the
// host's thread for every row of a large image costs the worker more than the
// hand-off saves.
constexpr SIZE_T kHandOverBytes = 64 * 1024;

uint64_t RowCountOf(const FilteredStreamLayout& layout) {
  uint64_t rows = 0;
  for (int pass = 0; pass < layout.passes; ++pass) rows += layout.passRows[pass];
  return rows;
}

}  // namespace

CInflateAhead::CInflateAhead(CImageDataStream& stream, const FilteredStreamLayout& layout,
                             bool withWorker)
    : m_stream(stream), m_layout(layout), m_rowCount(RowCountOf(layout)) {
  m_slotBytes = BufferSize(layout.maxRowBytes + 1);
  const uint64_t ringRows = kInflateAheadRingBytes / m_slotBytes;
  if (withWorker && ringRows >= 2 && m_rowCount >= 2) {
    m_slotCount = ringRows < m_rowCount ? ringRows : m_rowCount;
  }
  m_ring.Allocate(static_cast<SIZE_T>(m_slotCount) * m_slotBytes);
  if (m_slotCount > 1) StartWorker();
}

CInflateAhead::~CInflateAhead() {
  if (m_thread != nullptr) {
    m_stopping = true;
    ReleaseSemaphore(m_free, 1, nullptr);
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
  }
  if (m_free != nullptr) CloseHandle(m_free);
  if (m_filled != nullptr) CloseHandle(m_filled);
}

// Without the semaphores or the thread, the calling thread inflates every row
// itself, from the same stream: the same rows arrive.
void CInflateAhead::StartWorker() {
  const LONG slots = static_cast<LONG>(m_slotCount);
  m_free = CreateSemaphoreA(nullptr, slots, slots + 1, nullptr);
  m_filled = CreateSemaphoreA(nullptr, 0, slots + 1, nullptr);
  if (m_free == nullptr || m_filled == nullptr) return;
  m_thread = CreateThread(nullptr, kWorkerStackBytes, RunWorker, this,
                          STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
}

DWORD WINAPI CInflateAhead::RunWorker(LPVOID self) {
  static_cast<CInflateAhead*>(self)->InflateAll();
  return 0;
}

// Every row into the next free slot, then the stream's end; a failure ends
// the work at the row that failed. Filled rows are handed over in batches,
// and always before the worker waits for a free slot, so that neither thread
// waits for rows the other holds back.
void CInflateAhead::InflateAll() {
  const uint64_t batch =
      std::max<uint64_t>(1, std::min<uint64_t>(kHandOverBytes / m_slotBytes, m_slotCount / 2));
  LONG pending = 0;
  auto handOver = [&](LONG extra) {
    if (pending + extra > 0) ReleaseSemaphore(m_filled, pending + extra, nullptr);
    pending = 0;
  };
  int pass = 0;
  uint32_t passRow = 0;
  for (uint64_t index = 0; index < m_rowCount; ++index) {
    if (WaitForSingleObject(m_free, 0) != WAIT_OBJECT_0) {
      handOver(0);
      WaitForSingleObject(m_free, INFINITE);
    }
    if (m_stopping) return;
    if (!m_stream.ReadRow(Slot(index), NextRowBytes(&pass, &passRow))) {
      m_failedRow = index;
      handOver(1);
      return;
    }
    if (static_cast<uint64_t>(++pending) >= batch) handOver(0);
  }
  m_finished = m_stream.Finish();
  handOver(1);
}

// The bytes of the row at *pass, *passRow, filter type included; moves both on.
SIZE_T CInflateAhead::NextRowBytes(int* pass, uint32_t* row) const {
  while (*row >= m_layout.passRows[*pass]) {
    ++*pass;
    *row = 0;
  }
  ++*row;
  return static_cast<SIZE_T>(m_layout.passRowBytes[*pass]) + 1;
}

const BYTE* CInflateAhead::TakeRow() {
  if (m_thread == nullptr) {
    return m_stream.ReadRow(Slot(0), NextRowBytes(&m_pass, &m_passRow)) ? Slot(0) : nullptr;
  }
  WaitForSingleObject(m_filled, INFINITE);
  return m_taken == m_failedRow ? nullptr : Slot(m_taken);
}

void CInflateAhead::ReturnRow() {
  ++m_taken;
  if (m_thread != nullptr) ReleaseSemaphore(m_free, 1, nullptr);
}

bool CInflateAhead::Finished() {
  if (m_thread == nullptr) return m_stream.Finish();
  WaitForSingleObject(m_filled, INFINITE);
  return m_finished;
}
