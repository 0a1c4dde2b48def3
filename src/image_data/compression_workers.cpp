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

// A wait that fails is tried again after a pause. What the waiter is after is
// read under the lock (the queue, a segment's flag, the threads' end), never
// taken from the wait's result, so a failure costs time and never frees memory
// a worker still uses.
void WaitOrPause(HANDLE object) {
  if (WaitForSingleObject(object, INFINITE) != WAIT_OBJECT_0) Sleep(1);
}

}  // namespace

CCompressionWorkers::CCompressionWorkers(const FilteredStreamLayout& layout, int level)
    : m_layout(layout), m_level(level) {
  InitializeCriticalSection(&m_lock);
}

CCompressionWorkers::~CCompressionWorkers() {
  Stop();
  if (m_queued != nullptr) CloseHandle(m_queued);
  if (m_finished != nullptr) CloseHandle(m_finished);
  DeleteCriticalSection(&m_lock);
}

void CCompressionWorkers::AddCompressor() {
  if (m_compressorCount == kMaxCompressionThreads) return;
  m_compressors[m_compressorCount].emplace(m_layout, m_level);
  ++m_compressorCount;
}

int CCompressionWorkers::Start(int threads) {
  const int started = StartThreads(threads < m_compressorCount ? threads : m_compressorCount);
  const int kept = started > 0 ? started : 1;
  for (; m_compressorCount > kept; --m_compressorCount)
    m_compressors[m_compressorCount - 1].reset();
  return started;
}

// A thread that cannot be created leaves the work to those that were, or to
// the calling thread; the bytes written are the same.
int CCompressionWorkers::StartThreads(int threads) {
  if (threads <= 0) return 0;
  m_queued = CreateSemaphoreA(nullptr, 0, kMaxQueuedCount, nullptr);
  m_finished = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (m_queued == nullptr || m_finished == nullptr) return 0;
  for (int i = 0; i < threads; ++i) {
    m_starts[i] = WorkerStart{this, &*m_compressors[i]};
    HANDLE thread = CreateThread(nullptr, kWorkerStackBytes, RunWorker, &m_starts[i],
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) break;
    m_threads[m_threadCount++] = thread;
  }
  return m_threadCount;
}

DWORD WINAPI CCompressionWorkers::RunWorker(LPVOID start) {
  const WorkerStart& worker = *static_cast<const WorkerStart*>(start);
  while (ImageDataSegment* segment = worker.workers->TakeSegment()) {
    worker.compressor->Compress(*segment);
    worker.workers->MarkDone(*segment);
  }
  return 0;
}

// A count without a segment (another worker took it after a failed wait) is
// waited past.
ImageDataSegment* CCompressionWorkers::TakeSegment() {
  for (;;) {
    WaitOrPause(m_queued);
    CLockScope scope(m_lock);
    if (m_stopping) return nullptr;
    if (m_queueLength == 0) continue;
    ImageDataSegment* segment = m_queue[m_queueHead];
    m_queueHead = (m_queueHead + 1) % kMaxSegmentsInFlight;
    --m_queueLength;
    return segment;
  }
}

void CCompressionWorkers::MarkDone(ImageDataSegment& segment) {
  {
    CLockScope scope(m_lock);
    segment.done = true;
  }
  SetEvent(m_finished);
}

void CCompressionWorkers::Submit(ImageDataSegment& segment) {
  segment.done = false;
  if (m_threadCount == 0) {
    m_compressors[0]->Compress(segment);
    segment.done = true;
    return;
  }
  {
    CLockScope scope(m_lock);
    m_queue[(m_queueHead + m_queueLength) % kMaxSegmentsInFlight] = &segment;
    ++m_queueLength;
  }
  // Below its maximum: the count is at most the queue's length and the stops.
  ReleaseSemaphore(m_queued, 1, nullptr);
}

bool CCompressionWorkers::IsDone(const ImageDataSegment& segment) {
  CLockScope scope(m_lock);
  return segment.done;
}

void CCompressionWorkers::WaitFor(const ImageDataSegment& segment) {
  while (!IsDone(segment)) WaitOrPause(m_finished);
}

void CCompressionWorkers::Stop() {
  if (m_threadCount == 0) return;
  {
    CLockScope scope(m_lock);
    m_stopping = true;
  }
  ReleaseSemaphore(m_queued, m_threadCount, nullptr);
  for (int i = 0; i < m_threadCount; ++i) {
    while (WaitForSingleObject(m_threads[i], INFINITE) != WAIT_OBJECT_0) Sleep(1);
    CloseHandle(m_threads[i]);
  }
  m_threadCount = 0;
}
