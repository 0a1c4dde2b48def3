/*
 * Checks that the value SetLastError stores belongs to the calling thread: neither thread may see
 * the other's.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/win32.h"

namespace {

TEST(LastError, IsKeptPerThread) {
  SetLastError(1234);
  DWORD seenByOtherThread = 0;
  std::thread other([&] {
    seenByOtherThread = GetLastError();
    SetLastError(99);
  });
  other.join();
  EXPECT_EQ(seenByOtherThread, static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(GetLastError(), 1234u);
}

}  // namespace
