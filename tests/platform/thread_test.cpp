// Threads of the Win32 subset: CreateThread runs the routine on a thread of
// its own and its handle is signaled when the routine returns; a wait that
// sees it leaves no thread behind; refusals set the last error; critical
// sections exclude and nest; GetSystemInfo counts the system's processors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/fault_injection.h"
#include "platform/win32.h"
#include "support/process_threads.h"

namespace {

constexpr DWORD kSentinelError = 0xDEADBEEF;
constexpr DWORD kSentinelCode = 0xC0FFEE;

struct Work {
  std::atomic<bool> release{false};
  std::atomic<int> runs{0};
  std::atomic<std::thread::id> ranOn;  // written by every thread that runs the work
  DWORD result = 0;
};

DWORD WINAPI RunWork(LPVOID parameter) {
  Work& work = *static_cast<Work*>(parameter);
  work.ranOn = std::this_thread::get_id();
  while (!work.release) std::this_thread::yield();
  // The count is the last touch of the work: a test may let it go once it sees it.
  const DWORD result = work.result;
  ++work.runs;
  return result;
}

// A runtime may start a helper thread of its own with a process's first thread
// (the thread sanitizer's does); a thread started and ended before the counts
// keeps that out of them.
void StartAndEndAThread() {
  std::thread([] {}).join();
}

TEST(ThreadTest, TheRoutineRunsOnItsOwnThreadAndItsResultIsTheExitCode) {
  StartAndEndAThread();
  for (DWORD result : {DWORD{0}, DWORD{7}, kSentinelCode, DWORD{0xFFFFFFFF}}) {
    SCOPED_TRACE(result);
    const int threadsBefore = ThreadsOfProcess();
    Work work;
    work.result = result;
    DWORD id = kSentinelCode;
    HANDLE thread =
        CreateThread(nullptr, 64 * 1024, RunWork, &work, STACK_SIZE_PARAM_IS_A_RESERVATION, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(id, 0u);
    DWORD code = kSentinelCode;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
    work.release = true;
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(ThreadsOfProcessOnceEnded(threadsBefore), threadsBefore);
    EXPECT_EQ(work.runs, 1);
    EXPECT_NE(work.ranOn.load(), std::this_thread::get_id());
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, result);
    // Signaled for good: every later wait is satisfied at once.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(thread));
    SetLastError(kSentinelError);
    EXPECT_FALSE(CloseHandle(thread));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
}

TEST(ThreadTest, AHandleClosedFirstLetsTheThreadRunToItsEnd) {
  StartAndEndAThread();
  const int threadsBefore = ThreadsOfProcess();
  Work work;
  HANDLE thread = CreateThread(nullptr, 0, RunWork, &work, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(CloseHandle(thread));
  work.release = true;
  while (work.runs == 0) std::this_thread::yield();
  EXPECT_EQ(ThreadsOfProcessOnceEnded(threadsBefore), threadsBefore);
}

TEST(ThreadTest, RefusalsSetTheLastErrorAndStartNothing) {
  Work work;
  work.release = true;
  struct Case {
    const char* name;
    LPTHREAD_START_ROUTINE start;
    DWORD flags;
    long failNth;
    DWORD error;
  };
  const Case cases[] = {
      {"no routine", nullptr, 0, 0, ERROR_INVALID_PARAMETER},
      {"suspended", RunWork, CREATE_SUSPENDED, 0, ERROR_INVALID_PARAMETER},
      {"unknown flag", RunWork, 0x80, 0, ERROR_INVALID_PARAMETER},
      {"no thread to be had", RunWork, 0, 1, ERROR_NOT_ENOUGH_MEMORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FioFailNthThreadCreation(c.failNth);
    SetLastError(kSentinelError);
    EXPECT_EQ(CreateThread(nullptr, 0, c.start, &work, c.flags, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
    FioFailNthThreadCreation(0);
  }
  EXPECT_EQ(work.runs, 0);
  // The failure injected is the nth creation only.
  FioFailNthThreadCreation(2);
  HANDLE first = CreateThread(nullptr, 0, RunWork, &work, 0, nullptr);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(CreateThread(nullptr, 0, RunWork, &work, 0, nullptr), nullptr);
  HANDLE third = CreateThread(nullptr, 0, RunWork, &work, 0, nullptr);
  EXPECT_NE(third, nullptr);
  HANDLE both[] = {first, third};
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(work.runs, 2);
  CloseHandle(first);
  CloseHandle(third);
}

TEST(ThreadTest, ExitCodeOfWhatIsNoThread) {
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  for (HANDLE handle : {HANDLE{nullptr}, event, INVALID_HANDLE_VALUE}) {
    DWORD code = kSentinelCode;
    SetLastError(kSentinelError);
    EXPECT_FALSE(GetExitCodeThread(handle, &code));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(code, kSentinelCode);
  }
  CloseHandle(event);
}

struct Counter {
  CRITICAL_SECTION lock;
  long value = 0;
};

DWORD WINAPI CountUnderTheLock(LPVOID parameter) {
  Counter& counter = *static_cast<Counter*>(parameter);
  for (int i = 0; i < 20000; ++i) {
    EnterCriticalSection(&counter.lock);
    // Entered twice by one thread, left twice.
    EnterCriticalSection(&counter.lock);
    const long seen = counter.value;
    counter.value = seen + 1;
    LeaveCriticalSection(&counter.lock);
    LeaveCriticalSection(&counter.lock);
  }
  return 0;
}

TEST(CriticalSectionTest, ExcludesOtherThreadsAndNestsInOne) {
  Counter counter;
  InitializeCriticalSection(&counter.lock);
  HANDLE threads[4];
  for (HANDLE& thread : threads) {
    thread = CreateThread(nullptr, 0, CountUnderTheLock, &counter, 0, nullptr);
    ASSERT_NE(thread, nullptr);
  }
  EXPECT_EQ(WaitForMultipleObjects(4, threads, TRUE, INFINITE), WAIT_OBJECT_0);
  for (HANDLE thread : threads) CloseHandle(thread);
  EXPECT_EQ(counter.value, 4 * 20000);
  DeleteCriticalSection(&counter.lock);
}

DWORD WINAPI TryToEnter(LPVOID parameter) {
  return TryEnterCriticalSection(static_cast<CRITICAL_SECTION*>(parameter)) ? 1 : 0;
}

TEST(CriticalSectionTest, TryEnterFailsWhileAnotherThreadHoldsIt) {
  CRITICAL_SECTION lock;
  InitializeCriticalSection(&lock);
  EnterCriticalSection(&lock);
  EXPECT_TRUE(TryEnterCriticalSection(&lock));
  LeaveCriticalSection(&lock);
  HANDLE thread = CreateThread(nullptr, 0, TryToEnter, &lock, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(thread, INFINITE);
  DWORD entered = kSentinelCode;
  GetExitCodeThread(thread, &entered);
  EXPECT_EQ(entered, 0u);
  CloseHandle(thread);
  LeaveCriticalSection(&lock);
  DeleteCriticalSection(&lock);
}

TEST(SystemInfoTest, CountsTheSystemsProcessors) {
  SYSTEM_INFO info;
  std::memset(&info, 0xA5, sizeof info);
  GetSystemInfo(&info);
  EXPECT_EQ(info.dwNumberOfProcessors, static_cast<DWORD>(sysconf(_SC_NPROCESSORS_ONLN)));
  EXPECT_GE(info.dwNumberOfProcessors, 1u);
  EXPECT_EQ(info.dwPageSize, static_cast<DWORD>(sysconf(_SC_PAGESIZE)));
  EXPECT_EQ(info.dwAllocationGranularity, 0x10000u);
  EXPECT_NE(info.dwActiveProcessorMask, 0u);
  EXPECT_LT(reinterpret_cast<uintptr_t>(info.lpMinimumApplicationAddress),
            reinterpret_cast<uintptr_t>(info.lpMaximumApplicationAddress));
}

}  // namespace
