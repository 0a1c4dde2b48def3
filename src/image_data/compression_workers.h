// The threads that filter and compress chunks of the image data while the
// host's thread gathers rows and writes what is done, in order. Workers touch
// only the chunks handed to them and their own compressor: never the host,
// libpng or the framework's exceptions. Every thread has ended when the
// object is destroyed, however the write ends.
#pragma once

#include <optional>

#include "image_data/image_data_chunk.h"
#include "platform/win32.h"

constexpr int kMaxCompressionThreads = 8;

class CCompressionWorkers {
 public:
  // Starts up to threads workers; fewer when the system gives fewer, none for
  // 0, and then every chunk is compressed on the calling thread. A
  // CMemoryException when a compressor cannot be had.
  CCompressionWorkers(const FilteredStreamLayout& layout, int level, int threads);
  ~CCompressionWorkers();
  CCompressionWorkers(const CCompressionWorkers&) = delete;
  CCompressionWorkers& operator=(const CCompressionWorkers&) = delete;

  int ThreadCount() const { return m_threadCount; }
  // Hands chunk to a worker, or compresses it here when none runs. At most
  // kMaxQueued chunks are handed over and not yet waited for.
  void Submit(ImageDataChunk& chunk);
  // Whether a chunk submitted before is compressed (or failed).
  bool IsDone(const ImageDataChunk& chunk);
  void WaitFor(const ImageDataChunk& chunk);
  // Ends every worker; chunks still queued are left as they are.
  void Stop();

  static constexpr int kMaxQueued = 2 * kMaxCompressionThreads;

 private:
  struct WorkerStart {
    CCompressionWorkers* workers;
    CChunkCompressor* compressor;
  };

  static DWORD WINAPI RunWorker(LPVOID start);
  void StartThreads(int threads);
  // The next queued chunk, or nullptr once the workers are to end.
  ImageDataChunk* TakeChunk();
  void MarkDone(ImageDataChunk& chunk);

  CChunkCompressor m_hostCompressor;
  std::optional<CChunkCompressor> m_compressors[kMaxCompressionThreads];
  WorkerStart m_starts[kMaxCompressionThreads] = {};
  HANDLE m_threads[kMaxCompressionThreads] = {};
  int m_threadCount = 0;

  CRITICAL_SECTION m_lock;
  HANDLE m_queued = nullptr;    // a semaphore: one count per chunk handed over, and per stop
  HANDLE m_finished = nullptr;  // an event: some chunk is done
  ImageDataChunk* m_queue[kMaxQueued] = {};
  int m_queueHead = 0;
  int m_queueLength = 0;
  bool m_stopping = false;
};
