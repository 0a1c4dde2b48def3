// The process heap on malloc and free; there is no other heap.
#include <malloc.h>

#include "../win32.h"
#include "allocation.h"
#include "handle_table.h"

namespace fiowin {
namespace {

// Carries no state; it exists so that the heap has a table entry of its own kind, which lookups
// for other kinds reject.
class ProcessHeap : public HandleObject {
 public:
  static constexpr HandleKind kKind = HandleKind::kHeap;
};

HANDLE CreateProcessHeapHandle() {
  try {
    return AddHandle(std::make_shared<ProcessHeap>());
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// One heap for every thread, as the process heap is on Windows: the C
// library's own arena for each further thread would reserve 64 MB of address
// space, so that a process that fits in its address space on one thread would
// not with a few more.
__attribute__((constructor)) void KeepOneHeapForEveryThread() { mallopt(M_ARENA_MAX, 1); }

bool IsProcessHeap(HANDLE heap) {
  // GetProcessHeap gives null when its handle could not be created, and a null argument would then
  // compare equal.
  if (heap != nullptr && heap == GetProcessHeap()) return true;
  SetLastError(ERROR_INVALID_HANDLE);
  return false;
}

}  // namespace
}  // namespace fiowin

extern "C" {

HANDLE GetProcessHeap(void) {
  // Initialised once, even when threads race on the first call; a null from a failed creation is
  // kept too.
  static HANDLE heap = fiowin::CreateProcessHeapHandle();
  return heap;
}

LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
  if (!fiowin::IsProcessHeap(heap)) return nullptr;
  return fiowin::AllocateBytes(bytes, (flags & HEAP_ZERO_MEMORY) != 0);
}

BOOL HeapFree(HANDLE heap, DWORD /*flags*/, LPVOID mem) {
  if (!fiowin::IsProcessHeap(heap)) return FALSE;
  fiowin::FreeBytes(mem);
  return TRUE;
}

}  // extern "C"
