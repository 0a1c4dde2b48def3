/*
 * Checks the process heap and the fault injection that tests use to make a chosen allocation fail.
 * The injection tests run the entries of kAllocators and a GrowableBlock against a running count
 * of allocations and a countdown set by FioFailNthAllocation. Both are shared by the whole
 * process, so a test compares differences in the count and sets up its blocks before it starts
 * counting.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/win32.h"

namespace {

constexpr DWORD kSentinelError = 0xDEADBEEF;

TEST(Heap, ProcessHeapIsOneSmallHandle) {
  HANDLE heap = GetProcessHeap();
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(GetProcessHeap(), heap);
  EXPECT_LE(reinterpret_cast<uintptr_t>(heap), UINT32_MAX);
}

TEST(Heap, ZeroedAllocationsOfEverySize) {
  // Even 0 bytes must give a block that is not null and can be freed.
  for (SIZE_T bytes : {SIZE_T{0}, SIZE_T{1}, SIZE_T{4096}, SIZE_T{1} << 20}) {
    auto* block = static_cast<unsigned char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes));
    ASSERT_NE(block, nullptr) << bytes;
    for (SIZE_T i = 0; i < bytes; ++i) ASSERT_EQ(block[i], 0) << i;
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, block));
  }
}

TEST(Heap, RefusesHugeRequestsAndOtherHeaps) {
  SetLastError(kSentinelError);
  EXPECT_EQ(HeapAlloc(GetProcessHeap(), 0, SIZE_MAX), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));

  // A live memory block is a valid handle, but not a heap, so it is refused like null.
  HGLOBAL mem = GlobalAlloc(GHND, 4);
  for (HANDLE heap : {HANDLE{nullptr}, HANDLE{mem}, INVALID_HANDLE_VALUE}) {
    SetLastError(kSentinelError);
    EXPECT_EQ(HeapAlloc(heap, 0, 16), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // The heap is checked even when there is nothing to free; with the process heap the same null
    // block succeeds.
    EXPECT_FALSE(HeapFree(heap, 0, nullptr));
  }
  GlobalFree(mem);
}

TEST(Heap, FreeOfNullSucceeds) { EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, nullptr)); }

// One allocation of each kind that fault injection counts; each returns
// whether it succeeded and releases what it got.
struct Allocator {
  const char* name;
  std::function<bool()> allocate;
};

// Each entry frees without checking first, because freeing null succeeds when the allocation was
// made to fail. The entry of 0 bytes is there because it must count as well, though it asks for no
// memory.
const Allocator kAllocators[] = {
    {"GlobalAlloc",
     [] {
       HGLOBAL mem = GlobalAlloc(GHND, 64);
       GlobalFree(mem);
       return mem != nullptr;
     }},
    {"GlobalAlloc of 0 bytes",
     [] {
       HGLOBAL mem = GlobalAlloc(GHND, 0);
       GlobalFree(mem);
       return mem != nullptr;
     }},
    {"HeapAlloc",
     [] {
       void* block = HeapAlloc(GetProcessHeap(), 0, 64);
       HeapFree(GetProcessHeap(), 0, block);
       return block != nullptr;
     }},
};

// A block to grow, allocated outside the counting.
class GrowableBlock {
 public:
  GrowableBlock() : mem_(GlobalAlloc(GHND, 8)) {}
  ~GrowableBlock() { GlobalFree(mem_); }
  // Doubles the size, so from 8 a first call gives 16 and a second 32. A failed call leaves the
  // size alone, and the next one tries the same step again.
  bool Grow() { return GlobalReAlloc(mem_, GlobalSize(mem_) * 2, GMEM_MOVEABLE) != nullptr; }
  bool Shrink() { return GlobalReAlloc(mem_, GlobalSize(mem_) / 2, GMEM_MOVEABLE) != nullptr; }

 private:
  HGLOBAL mem_;
};

TEST(FaultInjection, EveryAllocationCountsOnce) {
  for (const Allocator& allocator : kAllocators) {
    long before = FioAllocationCount();
    EXPECT_TRUE(allocator.allocate()) << allocator.name;
    EXPECT_EQ(FioAllocationCount() - before, 1) << allocator.name;
  }
  GrowableBlock block;
  long before = FioAllocationCount();
  EXPECT_TRUE(block.Grow());
  EXPECT_EQ(FioAllocationCount() - before, 1);
  EXPECT_TRUE(block.Shrink());
  // Still 1 from the growth before it.
  EXPECT_EQ(FioAllocationCount() - before, 1) << "shrinking is no allocation";
}

TEST(FaultInjection, OnlyTheNthAllocationFails) {
  for (const Allocator& allocator : kAllocators) {
    // Counting starts here, so of five allocations the third fails and the later ones succeed
    // without any reset.
    FioFailNthAllocation(3);
    std::vector<bool> results;
    for (int i = 0; i < 5; ++i) results.push_back(allocator.allocate());
    EXPECT_EQ(results, (std::vector<bool>{true, true, false, true, true})) << allocator.name;
  }
  // Built before the countdown is set, since the allocation in its constructor would otherwise be
  // the first one counted.
  GrowableBlock block;
  FioFailNthAllocation(2);
  EXPECT_TRUE(block.Grow());
  SetLastError(kSentinelError);
  EXPECT_FALSE(block.Grow());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_TRUE(block.Grow());
}

TEST(FaultInjection, ZeroDisables) {
  FioFailNthAllocation(1);
  // Cancels the countdown of 1, which would have failed the first allocator below.
  FioFailNthAllocation(0);
  for (const Allocator& allocator : kAllocators)
    EXPECT_TRUE(allocator.allocate()) << allocator.name;
}

}  // namespace
