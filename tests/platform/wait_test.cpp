// Events, semaphores and the waits on them: what each wait takes, which
// object a wait on several reports, time-outs, and the refusals with their
// last errors. The Windows target runs the same cases on the system's own
// objects, but for the few where Windows' behaviour is undefined or Wine's
// differs from what Windows documents.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/win32.h"

namespace {

constexpr DWORD kSentinelError = 0xDEADBEEF;
constexpr LONG kSentinelCount = -77;

TEST(EventTest, AnAutoResetEventSatisfiesOneWaitAManualOneEvery) {
  struct Case {
    BOOL manualReset;
    BOOL initial;
    DWORD firstWait;
    DWORD secondWait;
  };
  const Case cases[] = {
      {FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},
      {TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "manual " << c.manualReset << " initial " << c.initial);
    HANDLE event = CreateEventA(nullptr, c.manualReset, c.initial, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), c.firstWait);
    EXPECT_EQ(WaitForSingleObject(event, 0), c.secondWait);
    EXPECT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), c.manualReset ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
    EXPECT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(event));
  }
}

TEST(EventTest, AWaitEndsWhenAnotherThreadSetsTheEvent) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::atomic<bool> waiting{false};
  std::thread setter([&] {
    while (!waiting) std::this_thread::yield();
    SetEvent(event);
  });
  waiting = true;
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
  setter.join();
  CloseHandle(event);
}

TEST(SemaphoreTest, EachWaitTakesOneCount) {
  HANDLE semaphore = CreateSemaphoreA(nullptr, 2, 3, nullptr);
  ASSERT_NE(semaphore, nullptr);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
  LONG previous = kSentinelCount;
  EXPECT_TRUE(ReleaseSemaphore(semaphore, 3, &previous));
  EXPECT_EQ(previous, 0);
  // Past the maximum: refused, the count as it was.
  previous = kSentinelCount;
  SetLastError(kSentinelError);
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, &previous));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
  EXPECT_EQ(previous, kSentinelCount);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
  CloseHandle(semaphore);
}

TEST(SemaphoreTest, RefusalsOfCountsAndNames) {
  struct Case {
    LONG initial;
    LONG maximum;
    const char* name;
    DWORD error;
  };
  const Case cases[] = {
      {0, 0, nullptr, ERROR_INVALID_PARAMETER}, {-1, 5, nullptr, ERROR_INVALID_PARAMETER},
      {6, 5, nullptr, ERROR_INVALID_PARAMETER}, {1, -5, nullptr, ERROR_INVALID_PARAMETER},
#ifndef _WIN32
      {1, 5, "named", ERROR_NOT_SUPPORTED},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.initial << " of " << c.maximum);
    SetLastError(kSentinelError);
    EXPECT_EQ(CreateSemaphoreA(nullptr, c.initial, c.maximum, c.name), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
#ifndef _WIN32
  SetLastError(kSentinelError);
  EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, "named"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
#endif

#ifndef _WIN32
  // A count to add must be above zero, as Windows documents it (Wine adds 0 and
  // refuses a negative count as too many posts).
  HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 5, nullptr);
  for (LONG count : {0, -1}) {
    SetLastError(kSentinelError);
    EXPECT_FALSE(ReleaseSemaphore(semaphore, count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  CloseHandle(semaphore);
#endif
}

TEST(WaitTest, AWaitForAnyReportsTheFirstSignaledAndTakesOnlyIt) {
  HANDLE events[3];
  for (HANDLE& event : events) event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT);
  SetEvent(events[2]);
  SetEvent(events[1]);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT);
  for (HANDLE event : events) CloseHandle(event);
}

TEST(WaitTest, AWaitForAllTakesNothingUntilItTakesAll) {
  HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, nullptr);
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE both[] = {semaphore, event};
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 10), WAIT_TIMEOUT);
  // The semaphore's count is still there.
  SetEvent(event);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(semaphore);
  CloseHandle(event);
}

TEST(WaitTest, RefusalsOfHandlesAndCounts) {
  HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  HGLOBAL memory = GlobalAlloc(GHND, 4);
  HANDLE closed = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  CloseHandle(closed);
  struct Case {
    const char* name;
    std::vector<HANDLE> handles;
    DWORD count;
    BOOL waitAll;
    DWORD error;
  };
  const Case cases[] = {
      {"no handle", {event}, 0, FALSE, ERROR_INVALID_PARAMETER},
      {"more than 64", std::vector<HANDLE>(65, event), 65, FALSE, ERROR_INVALID_PARAMETER},
      {"a null handle", {event, nullptr}, 2, FALSE, ERROR_INVALID_HANDLE},
      {"a memory handle", {memory}, 1, FALSE, ERROR_INVALID_HANDLE},
#ifndef _WIN32
      // Windows documents the refusal (Wine waits); Windows may give a closed
      // handle's value to a new object at once, the subset never does.
      {"one twice, all", {event, event}, 2, TRUE, ERROR_INVALID_PARAMETER},
      {"a closed handle", {closed}, 1, TRUE, ERROR_INVALID_HANDLE},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(kSentinelError);
    EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles.data(), c.waitAll, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), c.error);
  }
#ifndef _WIN32
  // Windows reads the array regardless and faults.
  SetLastError(kSentinelError);
  EXPECT_EQ(WaitForMultipleObjects(1, nullptr, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
#endif
  // One handle twice in a wait for any is allowed.
  HANDLE twice[] = {event, event};
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);
  for (HANDLE handle : {HANDLE{nullptr}, HANDLE{memory}}) {
    SetLastError(kSentinelError);
    EXPECT_FALSE(SetEvent(handle));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ReleaseSemaphore(handle, 1, nullptr));
  }
  GlobalFree(memory);
  CloseHandle(event);
}

}  // namespace
