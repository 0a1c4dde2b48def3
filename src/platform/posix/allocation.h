// The one place where global memory and the heap get their bytes, so that every
// allocation is counted and can be made to fail on demand (fault_injection.h).
#pragma once

#include <cstddef>

namespace fiowin {

// Requests above this fail as they would in a 32-bit process; they never reach
// malloc, which under the sanitizers would abort instead of returning NULL.
constexpr size_t kMaxAllocationBytes = 0x7FFFFFFF;

// Counts an allocation of bytes; false, with the last error set, when it is to
// be refused (too large, or chosen to fail).
bool AdmitAllocation(size_t bytes);

// A new block of bytes (at least one byte is reserved, so a request of 0 gets a
// unique pointer), zero-filled when zeroed is set; nullptr with the last error
// set when the request is refused or memory runs out.
void* AllocateBytes(size_t bytes, bool zeroed);

// Grows or shrinks block from oldBytes to newBytes; bytes added are zero.
// Growing counts as an allocation. nullptr with the last error set on failure,
// the block then being left as it was.
void* ReallocateBytes(void* block, size_t oldBytes, size_t newBytes);

void FreeBytes(void* block);

}  // namespace fiowin
