/*
 * Checks the Global memory calls over the life of a block: allocating, locking to get its address,
 * resizing, unlocking and freeing. A movable block keeps one handle while its address may change,
 * and its locks are counted in GlobalFlags; a fixed block has no such count. Contents and Fill
 * wrap locking and unlocking for the tests of resizing. Failures are told by the return value
 * together with the last error, and FioFailNthAllocation forces one where a small request would
 * otherwise succeed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/win32.h"

namespace {

constexpr DWORD kSentinelError = 0xDEADBEEF;

struct AllocCase {
  UINT flags;
  SIZE_T bytes;
  // When false, the first contents are left unchecked, since nothing is promised about them.
  bool zeroed;
};

class GlobalAllocTest : public testing::TestWithParam<AllocCase> {};

TEST_P(GlobalAllocTest, GivesABlockOfTheSizeAsked) {
  const AllocCase& c = GetParam();
  HGLOBAL mem = GlobalAlloc(c.flags, c.bytes);
  ASSERT_NE(mem, nullptr);
  // Handles must fit in 32 bits, for fixed blocks as well as movable ones.
  EXPECT_LE(reinterpret_cast<uintptr_t>(mem), UINT32_MAX);
  EXPECT_EQ(GlobalSize(mem), c.bytes);
  auto* bytes = static_cast<unsigned char*>(GlobalLock(mem));
  // This holds for the fixed block of 0 bytes too, whereas a movable block of size 0 locks to
  // null.
  ASSERT_NE(bytes, nullptr);
  if (c.zeroed) {
    for (SIZE_T i = 0; i < c.bytes; ++i) ASSERT_EQ(bytes[i], 0) << i;
  }
  // Writes to every byte, to show that the whole size asked for is usable.
  std::memset(bytes, 0x5A, c.bytes);
  GlobalUnlock(mem);
  // Null means success; on failure GlobalFree gives the handle back.
  EXPECT_EQ(GlobalFree(mem), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Flags, GlobalAllocTest,
                         testing::Values(AllocCase{GMEM_MOVEABLE, 16, false},
                                         AllocCase{GHND, 16, true}, AllocCase{GHND, 100000, true},
                                         AllocCase{GMEM_FIXED, 16, false},
                                         AllocCase{GMEM_FIXED | GMEM_ZEROINIT, 4096, true},
                                         AllocCase{GMEM_FIXED, 0, false}));

// A movable block of 0 bytes is a valid handle with no memory behind it: it can be sized, resized
// and freed, but not locked.
TEST(GlobalMemory, MovableBlockOfSizeZeroIsDiscarded) {
  HGLOBAL mem = GlobalAlloc(GHND, 0);
  ASSERT_NE(mem, nullptr);
  EXPECT_EQ(GlobalSize(mem), 0u);
  EXPECT_EQ(GlobalLock(mem), nullptr);
  EXPECT_EQ(GlobalFlags(mem), static_cast<UINT>(GMEM_DISCARDED));

  // Resizing brings the block to life under the same handle and clears the discarded flag. Its 8
  // bytes must be zero although this call does not pass GMEM_ZEROINIT.
  ASSERT_EQ(GlobalReAlloc(mem, 8, GMEM_MOVEABLE), mem);
  EXPECT_EQ(GlobalFlags(mem), 0u);
  auto* bytes = static_cast<unsigned char*>(GlobalLock(mem));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 8), std::vector<unsigned char>(8, 0));
  GlobalUnlock(mem);
  EXPECT_EQ(GlobalFree(mem), nullptr);
}

TEST(GlobalMemory, HugeRequestsFailCleanly) {
  // Runs from SIZE_MAX, where adding any overhead to the size would wrap round to a small number,
  // down to 2 GiB.
  for (SIZE_T bytes : {SIZE_MAX, SIZE_MAX / 2, SIZE_T{1} << 40, SIZE_T{0x80000000u}}) {
    for (UINT flags : {GHND, GMEM_FIXED}) {
      SetLastError(kSentinelError);
      EXPECT_EQ(GlobalAlloc(flags, bytes), nullptr) << bytes;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    }
  }
}

TEST(GlobalMemory, LockCountsUpAndUnlockDown) {
  HGLOBAL mem = GlobalAlloc(GHND, 32);
  ASSERT_NE(mem, nullptr);
  void* first = GlobalLock(mem);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GlobalLock(mem), first);
  EXPECT_EQ(GlobalLock(mem), first);
  EXPECT_EQ(GlobalFlags(mem) & GMEM_LOCKCOUNT, 3u);

  SetLastError(kSentinelError);
  // Takes the count from 3 to 1. The result is TRUE while locks remain, and the last error is not
  // touched.
  EXPECT_TRUE(GlobalUnlock(mem));
  EXPECT_TRUE(GlobalUnlock(mem));
  EXPECT_EQ(GlobalFlags(mem) & GMEM_LOCKCOUNT, 1u);
  EXPECT_EQ(GetLastError(), kSentinelError);

  // Dropping the last lock also returns FALSE, but with NO_ERROR. One unlock too many returns the
  // same FALSE with ERROR_NOT_LOCKED, so only the last error tells the two apart.
  EXPECT_FALSE(GlobalUnlock(mem));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(GlobalFlags(mem), 0u);

  SetLastError(kSentinelError);
  EXPECT_FALSE(GlobalUnlock(mem));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
  EXPECT_EQ(GlobalFree(mem), nullptr);
}

TEST(GlobalMemory, FixedBlockIsNeverCountedAsLocked) {
  HGLOBAL mem = GlobalAlloc(GMEM_FIXED, 8);
  ASSERT_NE(mem, nullptr);
  void* bytes = GlobalLock(mem);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(GlobalLock(mem), bytes);
  EXPECT_EQ(GlobalFlags(mem), 0u);
  // TRUE here does not mean that a lock remains, as it does for a movable block; the count was 0
  // all along.
  EXPECT_TRUE(GlobalUnlock(mem));
  EXPECT_EQ(GlobalFree(mem), nullptr);
}

// Copies the block out and leaves its lock count as it was. The handle must be valid, as the lock
// result is not checked.
std::vector<unsigned char> Contents(HGLOBAL mem) {
  auto* bytes = static_cast<unsigned char*>(GlobalLock(mem));
  std::vector<unsigned char> contents(bytes, bytes + GlobalSize(mem));
  GlobalUnlock(mem);
  return contents;
}

void Fill(HGLOBAL mem, unsigned char value) {
  void* bytes = GlobalLock(mem);
  std::memset(bytes, value, GlobalSize(mem));
  GlobalUnlock(mem);
}

TEST(GlobalReAlloc, GrowingKeepsContentsAndZeroesWhatItAdds) {
  // GMEM_MOVEABLE alone must zero the added bytes just as GHND does.
  for (UINT flags : {UINT{GMEM_MOVEABLE}, UINT{GHND}}) {
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 64);
    ASSERT_NE(mem, nullptr);
    Fill(mem, 0xAB);
    // Shrinking and growing again must not bring the old bytes back.
    ASSERT_EQ(GlobalReAlloc(mem, 4, flags), mem);
    ASSERT_EQ(GlobalReAlloc(mem, 100000, flags), mem);
    std::vector<unsigned char> expected(100000, 0);
    // Only the 4 bytes that outlived the shrink keep 0xAB; 4 to 63 held it too, but must read as
    // zero after growing again.
    std::fill_n(expected.begin(), 4, 0xAB);
    EXPECT_EQ(Contents(mem), expected) << flags;
    EXPECT_EQ(GlobalFree(mem), nullptr);
  }
}

TEST(GlobalReAlloc, ShrinkingKeepsTheHead) {
  HGLOBAL mem = GlobalAlloc(GHND, 64);
  ASSERT_NE(mem, nullptr);
  Fill(mem, 0x11);
  ASSERT_EQ(GlobalReAlloc(mem, 10, GMEM_MOVEABLE), mem);
  EXPECT_EQ(GlobalSize(mem), 10u);
  EXPECT_EQ(Contents(mem), std::vector<unsigned char>(10, 0x11));
  EXPECT_EQ(GlobalFree(mem), nullptr);
}

TEST(GlobalReAlloc, LockedBlockMovesOnlyWhenAllowed) {
  HGLOBAL mem = GlobalAlloc(GHND, 16);
  ASSERT_NE(mem, nullptr);
  auto* held = static_cast<unsigned char*>(GlobalLock(mem));
  std::memset(held, 0x22, 16);

  SetLastError(kSentinelError);
  // With no GMEM_MOVEABLE, a locked block may not move, so growing to 1 MiB is refused and the 16
  // bytes under the held address stay as they are.
  EXPECT_EQ(GlobalReAlloc(mem, 1 << 20, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(GlobalSize(mem), 16u);
  EXPECT_EQ(held[15], 0x22);

  // Shrinking in place leaves the held address valid.
  ASSERT_EQ(GlobalReAlloc(mem, 8, 0), mem);
  EXPECT_EQ(GlobalSize(mem), 8u);
  // Locks a second time, which is why the count below is 2.
  EXPECT_EQ(GlobalLock(mem), held);
  EXPECT_EQ(GlobalFlags(mem) & GMEM_LOCKCOUNT, 2u);

  // With the flag a locked block may move, so held must not be used after this; the lock count
  // goes with the block.
  ASSERT_EQ(GlobalReAlloc(mem, 1 << 20, GMEM_MOVEABLE), mem);
  EXPECT_EQ(GlobalFlags(mem) & GMEM_LOCKCOUNT, 2u);
  auto* moved = static_cast<unsigned char*>(GlobalLock(mem));
  ASSERT_NE(moved, nullptr);
  // Byte 7 is the last one kept by the shrink to 8. Byte 8 held 0x22 before it and must now be
  // zero.
  EXPECT_EQ(moved[7], 0x22);
  EXPECT_EQ(moved[8], 0);
  // Three locks are still open here, and freeing must succeed all the same.
  EXPECT_EQ(GlobalFree(mem), nullptr);
}

TEST(GlobalReAlloc, FailureLeavesTheBlockIntact) {
  HGLOBAL mem = GlobalAlloc(GHND, 16);
  ASSERT_NE(mem, nullptr);
  Fill(mem, 0x33);
  SetLastError(kSentinelError);
  EXPECT_EQ(GlobalReAlloc(mem, SIZE_MAX, GMEM_MOVEABLE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  // Makes the very next counted allocation fail, which is the one the growth to 32 bytes needs.
  FioFailNthAllocation(1);
  EXPECT_EQ(GlobalReAlloc(mem, 32, GMEM_MOVEABLE), nullptr);
  EXPECT_EQ(Contents(mem), std::vector<unsigned char>(16, 0x33));
  EXPECT_EQ(GlobalFree(mem), nullptr);
}

TEST(GlobalMemory, FreedHandleIsNotHandedOutAgainAtOnce) {
  HGLOBAL first = GlobalAlloc(GHND, 4);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GlobalFree(first), nullptr);
  HGLOBAL second = GlobalAlloc(GHND, 4);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  // The old handle must stay dead; reporting 4 would mean that it now reaches the second block.
  EXPECT_EQ(GlobalSize(first), 0u);
  EXPECT_EQ(GlobalFree(second), nullptr);
}

TEST(GlobalMemory, FreeOfNullSucceeds) { EXPECT_EQ(GlobalFree(nullptr), nullptr); }

// Gives a handle that was once valid, which is refused only as long as its value has not been
// handed out again.
HGLOBAL FreedHandle() {
  HGLOBAL mem = GlobalAlloc(GHND, 4);
  GlobalFree(mem);
  return mem;
}

TEST(GlobalMemory, EveryFunctionRefusesABadHandle) {
  LOGPALETTE palette{0x300, 1, {{1, 2, 3, 0}}};
  HPALETTE paletteHandle = CreatePalette(&palette);
  ASSERT_NE(paletteHandle, nullptr);
  // 0x100001000 does not fit in 32 bits, so it must not be cut down to 0x1000 and looked up. The
  // palette and the process heap are live handles of other kinds, and no memory call may accept
  // them.
  const HGLOBAL badHandles[] = {
      nullptr,
      reinterpret_cast<HGLOBAL>(uintptr_t{0x12345}),
      reinterpret_cast<HGLOBAL>(~uintptr_t{0}),
      reinterpret_cast<HGLOBAL>(uintptr_t{0x100001000}),
      FreedHandle(),
      paletteHandle,
      GetProcessHeap(),
  };
  for (HGLOBAL bad : badHandles) {
    SCOPED_TRACE(reinterpret_cast<uintptr_t>(bad));
    SetLastError(kSentinelError);
    EXPECT_EQ(GlobalLock(bad), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(kSentinelError);
    EXPECT_FALSE(GlobalUnlock(bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GlobalSize(bad), 0u);
    EXPECT_EQ(GlobalFlags(bad), static_cast<UINT>(GMEM_INVALID_HANDLE));
    SetLastError(kSentinelError);
    EXPECT_EQ(GlobalReAlloc(bad, 8, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // Null is left out because freeing it succeeds.
    if (bad != nullptr) {
      SetLastError(kSentinelError);
      EXPECT_EQ(GlobalFree(bad), bad);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
  }
  // Asking for 0 entries with no buffer returns the size of the palette, so 1 shows that it is
  // still whole.
  UINT entries = GetPaletteEntries(paletteHandle, 0, 0, nullptr);
  EXPECT_EQ(entries, 1u) << "the palette survived being passed as memory";
  EXPECT_TRUE(DeleteObject(paletteHandle));
}

}  // namespace
