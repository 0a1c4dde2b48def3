// Every way a write of a large image can end, with its compressing threads:
// each leaves no thread behind and gives the result it gave before there were
// threads; a thread that cannot be created leaves the work to the others, or
// to the host's thread, with the same bytes; and the host is only ever called
// on its own thread.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

#include "framework/exceptions.h"
#include "platform/fault_injection.h"
#include "records/host_data_type.h"
#include "support/file_size_limit.h"
#include "support/process_threads.h"
#include "write_harness.h"

namespace {

class ThreadCreationFailure {
 public:
  explicit ThreadCreationFailure(long nth) { FioFailNthThreadCreation(nth); }
  ~ThreadCreationFailure() { FioFailNthThreadCreation(0); }
};

class AllocationFailure {
 public:
  explicit AllocationFailure(long nth) { FioFailNthAllocation(nth); }
  ~AllocationFailure() { FioFailNthAllocation(0); }
};

// About 3.3 MB of image data: four segments.
HostImage LargeImage() { return MakeHostImage(HDT_RGB24, 1000, 1100, false); }

PngSettings WithThreads(int32_t threads) {
  PngSettings settings;
  settings.speed = 1;
  settings.threads = threads;
  return settings;
}

Bytes ImageDataOf(const Bytes& file) {
  const PngFileChunks chunks = ParseChunks(file);
  Bytes data;
  for (const PngChunk* chunk : chunks.All("IDAT")) {
    data.insert(data.end(), chunk->data.begin(), chunk->data.end());
  }
  return data;
}

struct Ending {
  const char* name;
  // Set up around the write: the row supplier, and whatever the case holds for the write's length.
  std::function<std::shared_ptr<void>(CRowSupplier& rows, size_t wholeFile)> arrange;
  int32_t result;
  bool complete;
};

TEST(ImageDataEndingsTest, EveryEndingLeavesNoThreadAndTheResultAsBefore) {
  const HostImage image = LargeImage();
  // A runtime may start a helper thread of its own with a process's first
  // thread (the thread sanitizer's does): a write with threads comes before the counts.
  CWriteTarget warmUp;
  ASSERT_EQ(WriteImageAt(warmUp.Path(), image, WithThreads(4)), 1);
  CWriteTarget reference;
  ASSERT_EQ(WriteImageAt(reference.Path(), image, WithThreads(1)), 1);
  const Bytes referenceData = ImageDataOf(reference.Contents());
  const size_t wholeFile = reference.Contents().size();

  const Ending endings[] = {
      {"success", [](CRowSupplier&, size_t) { return nullptr; }, 1, true},
      {"the host refuses a row of the second segment",
       [](CRowSupplier& rows, size_t) {
         rows.RefuseAt(500, 0);
         return nullptr;
       },
       -1, false},
      {"the host refuses the last row",
       [](CRowSupplier& rows, size_t) {
         rows.RefuseAt(1099, -1);
         return nullptr;
       },
       -1, false},
      {"the disk fills while segments compress",
       [](CRowSupplier&, size_t) { return std::make_shared<CFileSizeLimit>(100000); }, 0, false},
      {"the disk fills at the last segment",
       [](CRowSupplier&, size_t whole) { return std::make_shared<CFileSizeLimit>(whole - 100); }, 0,
       false},
      {"no thread can be created",
       [](CRowSupplier&, size_t) { return std::make_shared<ThreadCreationFailure>(1); }, 1, true},
      {"the third thread cannot be created",
       [](CRowSupplier&, size_t) { return std::make_shared<ThreadCreationFailure>(3); }, 1, true},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    const int threadsBefore = ThreadsOfProcess();
    CWriteTarget target;
    CHostRecord record(image);
    CRowSupplier rows(image);
    int32_t result;
    {
      std::shared_ptr<void> arranged = ending.arrange(rows, wholeFile);
      result = WriteFileAt(target.Path(), record.Handle(), rows, WithThreads(4));
    }
    EXPECT_EQ(ThreadsOfProcessOnceEnded(threadsBefore), threadsBefore);
    EXPECT_EQ(result, ending.result);
    EXPECT_EQ(CException::LiveObjects(), 0);
    const Bytes file = target.Contents();
    EXPECT_EQ(ParseChunks(file).First("IEND") != nullptr, ending.complete);
    if (ending.complete) {
      EXPECT_TRUE(ImageDataOf(file) == referenceData);
    }
    for (const RowRequest& request : rows.Requests()) {
      ASSERT_EQ(request.thread, std::this_thread::get_id());
    }
  }
}

struct AllocationEndings {
  long allocations = 0;
  int completed = 0;
  int outOfMemory = 0;
};

// Every allocation of a write fails in turn: each write either ends in the
// complete file, with the bytes of one thread, or fails as out of memory with
// the file unfinished; none leaves a thread or an exception behind.
AllocationEndings FailEachAllocation(const HostImage& image, int32_t threads,
                                     const Bytes& referenceData) {
  AllocationEndings endings;
  const int threadsBefore = ThreadsOfProcess();
  CWriteTarget counted;
  const long before = FioAllocationCount();
  EXPECT_EQ(WriteImageAt(counted.Path(), image, WithThreads(threads)), 1);
  endings.allocations = FioAllocationCount() - before;
  for (long nth = 1; nth <= endings.allocations; ++nth) {
    SCOPED_TRACE(nth);
    CWriteTarget target;
    CHostRecord record(image);
    CRowSupplier rows(image);
    int32_t result;
    DWORD cause;
    {
      AllocationFailure failure(nth);
      result = WriteFileAt(target.Path(), record.Handle(), rows, WithThreads(threads));
      cause = GetLastError();
    }
    EXPECT_EQ(ThreadsOfProcessOnceEnded(threadsBefore), threadsBefore);
    EXPECT_EQ(CException::LiveObjects(), 0);
    const Bytes file = target.Contents();
    if (result == 1) {
      ++endings.completed;
      EXPECT_EQ(cause, static_cast<DWORD>(NO_ERROR));
      EXPECT_NE(ParseChunks(file).First("IEND"), nullptr);
      EXPECT_TRUE(ImageDataOf(file) == referenceData);
    } else {
      ++endings.outOfMemory;
      EXPECT_EQ(result, 0);
      EXPECT_EQ(cause, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
      EXPECT_EQ(ParseChunks(file).First("IEND"), nullptr);
    }
  }
  return endings;
}

// With threads, the allocations fail the write exactly as often as those of
// one thread do: every allocation a worker needs gives way to fewer workers.
TEST(ImageDataEndingsTest, OnlyTheAllocationsOfOneThreadCanFailTheWrite) {
  const HostImage image = LargeImage();
  CWriteTarget warmUp;
  ASSERT_EQ(WriteImageAt(warmUp.Path(), image, WithThreads(4)), 1);
  CWriteTarget reference;
  ASSERT_EQ(WriteImageAt(reference.Path(), image, WithThreads(1)), 1);
  const Bytes referenceData = ImageDataOf(reference.Contents());

  const AllocationEndings one = FailEachAllocation(image, 1, referenceData);
  const AllocationEndings four = FailEachAllocation(image, 4, referenceData);
  EXPECT_GT(one.outOfMemory, 0);
  EXPECT_GT(four.allocations, one.allocations);
  EXPECT_EQ(four.outOfMemory, one.outOfMemory);
  EXPECT_EQ(four.completed, four.allocations - four.outOfMemory);
}

}  // namespace
