#include "image_data/inflate_ahead.h"

#include <algorithm>

#include "framework/exceptions.h"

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

// Rows change hands half the ring at a time: a thread that waits is woken
// once for that many rows, not for each. Under Wine each wake-up is a call to
// its server; halves read photographs 5 % faster there than quarters did, and
// no slower on Linux.
constexpr uint64_t kBatchesInRing = 2;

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
    m_slotCount = std::min(ringRows, m_rowCount);
    m_batchRows = std::max<uint64_t>(1, m_slotCount / kBatchesInRing);
  }
  if (m_slotCount > 1 && !AllocateRing()) m_slotCount = 1;
  if (m_slotCount == 1) m_ring.Allocate(m_slotBytes);
  if (m_slotCount > 1) StartWorker();
}

// The ring only speeds the read up: without its memory the calling thread
// reads through one slot, as it does for a small image.
bool CInflateAhead::AllocateRing() {
  return TryCatchAll(
      [this] {
        m_ring.Allocate(static_cast<SIZE_T>(m_slotCount) * m_slotBytes);
        return true;
      },
      [] { return false; });
}

CInflateAhead::~CInflateAhead() {
  if (m_thread != nullptr) {
    m_stopping = true;
    SetEvent(m_slotsReturned);
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
  }
  if (m_itemsReady != nullptr) CloseHandle(m_itemsReady);
  if (m_slotsReturned != nullptr) CloseHandle(m_slotsReturned);
}

// Without the events or the thread, the calling thread inflates every row
// itself, from the same stream: the same rows arrive.
void CInflateAhead::StartWorker() {
  m_itemsReady = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  m_slotsReturned = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (m_itemsReady == nullptr || m_slotsReturned == nullptr) return;
  m_thread = CreateThread(nullptr, kWorkerStackBytes, RunWorker, this,
                          STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
}

DWORD WINAPI CInflateAhead::RunWorker(LPVOID self) {
  static_cast<CInflateAhead*>(self)->InflateAll();
  return 0;
}

// Every row into the next free slot, then the stream's end; a failure ends
// the work at the row that failed. Rows are made ready a batch at a time, and
// always before the worker waits for slots.
void CInflateAhead::InflateAll() {
  uint64_t published = 0;
  int pass = 0;
  uint32_t passRow = 0;
  for (uint64_t index = 0; index < m_rowCount; ++index) {
    WaitForSlot(index, &published, index);
    if (m_stopping) return;
    if (!m_stream.ReadRow(Slot(index), NextRowBytes(&pass, &passRow))) {
      m_failedRow = index;
      Publish(index + 1);
      return;
    }
    if (index + 1 - published >= m_batchRows) {
      published = index + 1;
      Publish(published);
    }
  }
  m_finished = m_stream.Finish();
  Publish(m_rowCount + 1);
}

// Row index needs the slot of row index - slots back. When the ring is full,
// the rows filled so far are made ready and the worker sleeps until a batch
// of slots has come back, or the host's thread stops it.
void CInflateAhead::WaitForSlot(uint64_t index, uint64_t* published, uint64_t filled) {
  if (index < m_returned + m_slotCount) return;
  if (*published < filled) {
    *published = filled;
    Publish(filled);
  }
  const uint64_t wanted = index - m_slotCount + m_batchRows;
  m_workerWaitsFor = wanted;
  while (m_returned < wanted && !m_stopping) WaitForSingleObject(m_slotsReturned, INFINITE);
  m_workerWaitsFor = 0;
}

// Each side stores its count before it reads what the other waits for, and
// each sleeper stores what it waits for before it reads the count again, so
// that one of them always sees the other: no wake-up is lost. A signal that
// comes when the sleeper has already seen the count only makes its next wait
// look again.
void CInflateAhead::Publish(uint64_t items) {
  m_ready = items;
  const uint64_t waitsFor = m_hostWaitsFor;
  if (waitsFor != 0 && items >= waitsFor) SetEvent(m_itemsReady);
}

void CInflateAhead::WaitForItem(uint64_t index) {
  if (m_ready > index) return;
  m_hostWaitsFor = index + 1;
  while (m_ready <= index) WaitForSingleObject(m_itemsReady, INFINITE);
  m_hostWaitsFor = 0;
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
  WaitForItem(m_taken);
  return m_taken == m_failedRow ? nullptr : Slot(m_taken);
}

void CInflateAhead::ReturnRow() {
  ++m_taken;
  if (m_thread == nullptr) return;
  m_returned = m_taken;
  const uint64_t waitsFor = m_workerWaitsFor;
  if (waitsFor != 0 && m_taken >= waitsFor) SetEvent(m_slotsReturned);
}

bool CInflateAhead::Finished() {
  if (m_thread == nullptr) return m_stream.Finish();
  WaitForItem(m_rowCount);
  return m_finished;
}
