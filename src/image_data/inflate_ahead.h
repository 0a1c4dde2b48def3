// The filtered rows of the image data as the host's thread takes them, in
// stream order: inflated on demand on that thread, or ahead of it by one
// worker into a bounded ring of rows. The worker runs the image data stream
// alone, so that the host's file handle is read by one thread at a time. Rows
// change hands through two counters; a thread that finds nothing to do waits
// on an event, which the other sets only when it has made enough progress for
// the sleeper, so that neither thread spins nor calls the system for each row
// (on Windows every wait and every signal is a call to the system). The
// worker has ended, however the read ends, once the object is destroyed.
#pragma once

#include <atomic>
#include <cstdint>

#include "framework/heap_buffer.h"
#include "image_data/filtered_stream.h"
#include "image_data/image_data_stream.h"
#include "platform/win32.h"

class CInflateAhead {
 public:
  // Reads the rows of layout from stream, which has started; with a worker
  // when withWorker and the ring holds at least two rows and the system gives
  // a thread and the ring's memory, else on the calling thread. A
  // CMemoryException when not even one row's buffer can be had.
  CInflateAhead(CImageDataStream& stream, const FilteredStreamLayout& layout, bool withWorker);
  ~CInflateAhead();
  CInflateAhead(const CInflateAhead&) = delete;
  CInflateAhead& operator=(const CInflateAhead&) = delete;

  bool UsesWorker() const { return m_thread != nullptr; }
  // The next filtered row, its filter type byte first; nullptr when the
  // stream failed before the row's end. Valid until ReturnRow.
  const BYTE* TakeRow();
  void ReturnRow();
  // After the last row: whether the stream ended as it must.
  bool Finished();

 private:
  static DWORD WINAPI RunWorker(LPVOID self);
  bool AllocateRing();
  void StartWorker();
  void InflateAll();
  void WaitForSlot(uint64_t index, uint64_t* published, uint64_t filled);
  void Publish(uint64_t items);
  void WaitForItem(uint64_t index);
  SIZE_T NextRowBytes(int* pass, uint32_t* row) const;
  BYTE* Slot(uint64_t index) const { return m_ring.Data() + (index % m_slotCount) * m_slotBytes; }

  CImageDataStream& m_stream;
  const FilteredStreamLayout& m_layout;
  uint64_t m_rowCount = 0;
  SIZE_T m_slotBytes = 0;
  uint64_t m_slotCount = 1;
  // Rows the worker makes ready at once, and slots it waits for when the ring is full.
  uint64_t m_batchRows = 1;
  CHeapBuffer m_ring;

  // The host's place: the rows taken so far, and the pass and row of the next.
  uint64_t m_taken = 0;
  int m_pass = 0;
  uint32_t m_passRow = 0;

  // The items the worker has made ready: each row, filled or failed, then the
  // stream's end; its results are written before the count that includes them.
  std::atomic<uint64_t> m_ready{0};
  // The rows the host's thread has given back.
  std::atomic<uint64_t> m_returned{0};
  // What a sleeping thread waits for (m_ready or m_returned to reach), 0 when it is awake.
  std::atomic<uint64_t> m_hostWaitsFor{0};
  std::atomic<uint64_t> m_workerWaitsFor{0};
  std::atomic<bool> m_stopping{false};
  std::atomic<uint64_t> m_failedRow{UINT64_MAX};
  bool m_finished = false;

  HANDLE m_thread = nullptr;
  HANDLE m_itemsReady = nullptr;     // an auto-reset event: m_ready reached m_hostWaitsFor
  HANDLE m_slotsReturned = nullptr;  // an auto-reset event: m_returned reached m_workerWaitsFor
};
