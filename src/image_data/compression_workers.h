// The threads that filter and compress segments of the image data while the
// host's thread gathers rows and writes what is done, in order. Workers touch
// only the segments handed to them and their own compressor: never the host,
// libpng or the framework's exceptions. Every thread has ended when the
// object is destroyed, however the write ends.
#pragma once

#include <optional>

#include "image_data/compression_threads.h"
#include "image_data/image_data_segment.h"
#include "platform/win32.h"

class CCompressionWorkers {
 public:
  // No compressor and no thread yet.
  CCompressionWorkers(const FilteredStreamLayout& layout, int level);
  ~CCompressionWorkers();
  CCompressionWorkers(const CCompressionWorkers&) = delete;
  CCompressionWorkers& operator=(const CCompressionWorkers&) = delete;

  // One more compressor: the first is the calling thread's when no worker
  // runs, else each is a worker's. A CMemoryException when it cannot be had.
  void AddCompressor();
  // Starts a worker for each compressor, up to threads; returns how many
  // started. The compressors of workers that did not start are released, but
  // the first, with which the calling thread compresses when none started.
  int Start(int threads);
  // Hands segment to a worker, or compresses it here when none runs. At most
  // kMaxSegmentsInFlight segments are handed over and not yet waited for.
  void Submit(ImageDataSegment& segment);
  // Whether a segment submitted before is compressed (or failed).
  bool IsDone(const ImageDataSegment& segment);
  void WaitFor(const ImageDataSegment& segment);
  // Ends every worker, and returns only once each has ended; segments still
  // queued are left as they are.
  void Stop();

 private:
  struct WorkerStart {
    CCompressionWorkers* workers;
    CSegmentCompressor* compressor;
  };

  static DWORD WINAPI RunWorker(LPVOID start);
  int StartThreads(int threads);
  // The next queued segment, or nullptr once the workers are to end.
  ImageDataSegment* TakeSegment();
  void MarkDone(ImageDataSegment& segment);

  const FilteredStreamLayout& m_layout;
  const int m_level;
  std::optional<CSegmentCompressor> m_compressors[kMaxCompressionThreads];
  int m_compressorCount = 0;
  WorkerStart m_starts[kMaxCompressionThreads] = {};
  HANDLE m_threads[kMaxCompressionThreads] = {};
  int m_threadCount = 0;

  CRITICAL_SECTION m_lock;
  // A semaphore: one count per segment handed over, and one per worker to stop.
  static constexpr LONG kMaxQueuedCount = kMaxSegmentsInFlight + kMaxCompressionThreads;
  HANDLE m_queued = nullptr;
  HANDLE m_finished = nullptr;  // an event: some segment is done
  ImageDataSegment* m_queue[kMaxSegmentsInFlight] = {};
  int m_queueHead = 0;
  int m_queueLength = 0;
  bool m_stopping = false;
};
