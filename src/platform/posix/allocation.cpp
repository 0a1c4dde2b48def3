/*
 * Puts one admission step in front of malloc, calloc and growing reallocs: it records the size,
 * numbers the attempt and may refuse it. The C hooks at the end arm and read the same process-wide
 * atomics.
 */
#include "allocation.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "../fault_injection.h"
#include "../win32.h"

namespace fiowin {
namespace {

std::atomic<long> attempts{0};
std::atomic<size_t> largestRequest{0};
// The attempt number that is to fail; 0 when none is.
std::atomic<long> failingAttempt{0};

// Counts an attempt; false when this attempt is the one chosen to fail.
bool CountAttempt() {
  long attempt = ++attempts;
  long expected = attempt;
  // The exchange succeeds only for the chosen number and disarms the hook, so one failure is
  // delivered.
  return !failingAttempt.compare_exchange_strong(expected, 0);
}

}  // namespace

bool AdmitAllocation(size_t bytes) {
  size_t largest = largestRequest;
  // A failed exchange reloads largest, so the loop ends once another thread has stored a bigger
  // size.
  while (bytes > largest && !largestRequest.compare_exchange_weak(largest, bytes)) {
  }
  // CountAttempt stands first so that oversized requests are numbered too.
  if (!CountAttempt() || bytes > kMaxAllocationBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  return true;
}

void* AllocateBytes(size_t bytes, bool zeroed) {
  if (!AdmitAllocation(bytes)) return nullptr;
  size_t reserved = bytes == 0 ? 1 : bytes;
  void* block = zeroed ? std::calloc(1, reserved) : std::malloc(reserved);
  if (block == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return block;
}

void* ReallocateBytes(void* block, size_t oldBytes, size_t newBytes) {
  if (newBytes > oldBytes && !AdmitAllocation(newBytes)) return nullptr;
  // realloc with size 0 may free the block and return null, which would look like a failure.
  void* moved = std::realloc(block, newBytes == 0 ? 1 : newBytes);
  if (moved == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (newBytes > oldBytes)
    std::memset(static_cast<char*>(moved) + oldBytes, 0, newBytes - oldBytes);
  return moved;
}

void FreeBytes(void* block) { std::free(block); }

}  // namespace fiowin

extern "C" {

void FioFailNthAllocation(long nth) {
  // With 5 attempts made, nth 2 arms attempt 7.
  fiowin::failingAttempt = nth > 0 ? fiowin::attempts + nth : 0;
}

long FioAllocationCount(void) { return fiowin::attempts; }

size_t FioTakeLargestAllocation(void) { return fiowin::largestRequest.exchange(0); }

}  // extern "C"
