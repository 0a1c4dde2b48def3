/*
 * Runs a small pool of threads fed from a ring of chunk pointers guarded by one lock. Submit
 * queues a chunk and raises the semaphore, a worker takes it, compresses it with its own
 * compressor and marks it done, and the event wakes the thread in WaitFor. With no worker running,
 * Submit does the same work before it returns, so callers need no second path.
 */
#include "image_data/compression_workers.h"

namespace {

// The workers' stack reserve: filtering and deflating need little.
constexpr SIZE_T kWorkerStackBytes = 256 * 1024;

// Holds the lock for one scope.
class CLockScope {
 public:
  explicit CLockScope(CRITICAL_SECTION& lock) : m_lock(lock) { EnterCriticalSection(&m_lock); }
  ~CLockScope() { LeaveCriticalSection(&m_lock); }
  CLockScope(const CLockScope&) = delete;
  CLockScope& operator=(const CLockScope&) = delete;

 private:
  CRITICAL_SECTION& m_lock;
};

}  // namespace

CCompressionWorkers::CCompressionWorkers(const FilteredStreamLayout& layout, int level, int threads)
    : m_hostCompressor(layout, level) {
  // The compressors first: one that cannot be had throws before any handle is held.
  const int count = threads < kMaxCompressionThreads ? threads : kMaxCompressionThreads;
  for (int i = 0; i < count; ++i) m_compressors[i].emplace(layout, level);
  InitializeCriticalSection(&m_lock);
  if (count > 0) StartThreads(count);
}

CCompressionWorkers::~CCompressionWorkers() {
  Stop();
  if (m_queued != nullptr) CloseHandle(m_queued);
  if (m_finished != nullptr) CloseHandle(m_finished);
  DeleteCriticalSection(&m_lock);
}

// A thread that cannot be created leaves the work to those that were, or to
// the calling thread; the bytes written are the same.
void CCompressionWorkers::StartThreads(int threads) {
  m_queued = CreateSemaphoreA(nullptr, 0, kMaxQueued + kMaxCompressionThreads, nullptr);
  m_finished = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (m_queued == nullptr || m_finished == nullptr) return;
  for (int i = 0; i < threads; ++i) {
    // The new thread reads its start record after this call may have returned, so the record is a
    // member and not a local.
    m_starts[i] = WorkerStart{this, &*m_compressors[i]};
    HANDLE thread = CreateThread(nullptr, kWorkerStackBytes, RunWorker, &m_starts[i],
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) break;
    // Handles fill the array from 0 without gaps, as WaitForMultipleObjects in Stop needs. Workers
    // never read the count, so it needs no lock.
    m_threads[m_threadCount++] = thread;
  }
}

DWORD WINAPI CCompressionWorkers::RunWorker(LPVOID start) {
  const WorkerStart& worker = *static_cast<const WorkerStart*>(start);
  while (ImageDataChunk* chunk = worker.workers->TakeChunk()) {
    worker.compressor->Compress(*chunk);
    worker.workers->MarkDone(*chunk);
  }
  return 0;
}

ImageDataChunk* CCompressionWorkers::TakeChunk() {
  WaitForSingleObject(m_queued, INFINITE);
  CLockScope scope(m_lock);
  // Stopping is tested first, so chunks still queued are abandoned and not drained.
  if (m_stopping || m_queueLength == 0) return nullptr;
  ImageDataChunk* chunk = m_queue[m_queueHead];
  m_queueHead = (m_queueHead + 1) % kMaxQueued;
  --m_queueLength;
  return chunk;
}

void CCompressionWorkers::MarkDone(ImageDataChunk& chunk) {
  {
    CLockScope scope(m_lock);
    chunk.done = true;
  }
  // The event resets itself but stays set until a wait takes it, so a chunk finished between
  // IsDone and the wait in WaitFor is not missed.
  SetEvent(m_finished);
}

void CCompressionWorkers::Submit(ImageDataChunk& chunk) {
  chunk.done = false;
  if (m_threadCount == 0) {
    m_hostCompressor.Compress(chunk);
    chunk.done = true;
    return;
  }
  {
    CLockScope scope(m_lock);
    // The free slot lies past the newest entry, wrapping round: head 14 and length 3 of 16 give
    // slot 1.
    m_queue[(m_queueHead + m_queueLength) % kMaxQueued] = &chunk;
    ++m_queueLength;
  }
  ReleaseSemaphore(m_queued, 1, nullptr);
}

bool CCompressionWorkers::IsDone(const ImageDataChunk& chunk) {
  CLockScope scope(m_lock);
  return chunk.done;
}

// The event tells only that some chunk is done, so the flag of this one is tested again after each
// wake.
void CCompressionWorkers::WaitFor(const ImageDataChunk& chunk) {
  while (!IsDone(chunk)) WaitForSingleObject(m_finished, INFINITE);
}

void CCompressionWorkers::Stop() {
  if (m_threadCount == 0) return;
  {
    CLockScope scope(m_lock);
    m_stopping = true;
  }
  // One count for each worker, so that those asleep in TakeChunk all wake and see m_stopping.
  ReleaseSemaphore(m_queued, m_threadCount, nullptr);
  WaitForMultipleObjects(static_cast<DWORD>(m_threadCount), m_threads, TRUE, INFINITE);
  for (int i = 0; i < m_threadCount; ++i) CloseHandle(m_threads[i]);
  m_threadCount = 0;
}
