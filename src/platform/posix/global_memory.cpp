// Movable global memory on a handle table. Unlike Windows, a fixed block's
// handle is a table handle too (not its address); GlobalLock gives the address.
#include <mutex>

#include "../win32.h"
#include "allocation.h"
#include "handle_table.h"

namespace fiowin {
namespace {

constexpr unsigned kMaxLockCount = 0xFFFFFFFFu;

class GlobalBlock : public HandleObject {
 public:
  static constexpr HandleKind kKind = HandleKind::kGlobalMemory;

  GlobalBlock(void* data, size_t size, bool movable) : data(data), size(size), movable(movable) {}
  ~GlobalBlock() override { FreeBytes(data); }

  // nullptr for a movable block of size 0, which Windows keeps as discarded.
  void* data;
  size_t size;
  const bool movable;
  unsigned lockCount = 0;
};

// Serialises every operation on blocks; lookups alone are guarded by the table.
std::mutex blockMutex;

std::shared_ptr<GlobalBlock> FindBlock(HGLOBAL mem) {
  std::shared_ptr<GlobalBlock> block = FindHandle<GlobalBlock>(mem);
  if (block == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return block;
}

bool IsDiscarded(const GlobalBlock& block) { return block.data == nullptr; }

// Whether the block's bytes must stay where they are: a caller holds its
// address and has not allowed the block to move.
bool IsPinned(const GlobalBlock& block, UINT flags) {
  bool holdsAddress = !block.movable || block.lockCount > 0;
  return holdsAddress && (flags & GMEM_MOVEABLE) == 0;
}

bool Resize(GlobalBlock& block, SIZE_T bytes, UINT flags) {
  if (bytes == 0 && block.movable && block.lockCount == 0) {
    FreeBytes(block.data);
    block.data = nullptr;
    block.size = 0;
    return true;
  }
  if (IsPinned(block, flags)) {
    if (bytes > block.size) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    block.size = bytes;
    return true;
  }
  void* data = ReallocateBytes(block.data, block.size, bytes);
  if (data == nullptr) return false;
  block.data = data;
  block.size = bytes;
  return true;
}

}  // namespace
}  // namespace fiowin

using fiowin::GlobalBlock;

extern "C" {

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  bool movable = (flags & GMEM_MOVEABLE) != 0;
  void* data = nullptr;
  if (movable && bytes == 0) {
    if (!fiowin::AdmitAllocation(bytes)) return nullptr;
  } else {
    data = fiowin::AllocateBytes(bytes, (flags & GMEM_ZEROINIT) != 0);
    if (data == nullptr) return nullptr;
  }
  std::shared_ptr<GlobalBlock> block;
  try {
    block = std::make_shared<GlobalBlock>(data, bytes, movable);
  } catch (const std::bad_alloc&) {
    fiowin::FreeBytes(data);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HGLOBAL handle = fiowin::AddHandle(std::move(block));
  if (handle == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return handle;
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
  std::lock_guard lock(fiowin::blockMutex);
  std::shared_ptr<GlobalBlock> block = fiowin::FindBlock(mem);
  if (block == nullptr) return nullptr;
  return fiowin::Resize(*block, bytes, flags) ? mem : nullptr;
}

LPVOID GlobalLock(HGLOBAL mem) {
  std::lock_guard lock(fiowin::blockMutex);
  std::shared_ptr<GlobalBlock> block = fiowin::FindBlock(mem);
  if (block == nullptr || fiowin::IsDiscarded(*block)) return nullptr;
  if (block->movable && block->lockCount < fiowin::kMaxLockCount) ++block->lockCount;
  return block->data;
}

BOOL GlobalUnlock(HGLOBAL mem) {
  std::lock_guard lock(fiowin::blockMutex);
  std::shared_ptr<GlobalBlock> block = fiowin::FindBlock(mem);
  if (block == nullptr) return FALSE;
  // A fixed block is never locked; unlocking it has no effect.
  if (!block->movable) return TRUE;
  if (block->lockCount == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--block->lockCount > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  if (mem == nullptr) return nullptr;
  std::lock_guard lock(fiowin::blockMutex);
  if (fiowin::RemoveHandle<GlobalBlock>(mem) != nullptr) return nullptr;
  SetLastError(ERROR_INVALID_HANDLE);
  return mem;
}

SIZE_T GlobalSize(HGLOBAL mem) {
  std::lock_guard lock(fiowin::blockMutex);
  std::shared_ptr<GlobalBlock> block = fiowin::FindBlock(mem);
  return block == nullptr ? 0 : block->size;
}

UINT GlobalFlags(HGLOBAL mem) {
  std::lock_guard lock(fiowin::blockMutex);
  std::shared_ptr<GlobalBlock> block = fiowin::FindBlock(mem);
  if (block == nullptr) return GMEM_INVALID_HANDLE;
  UINT flags = block->lockCount < GMEM_LOCKCOUNT ? block->lockCount : GMEM_LOCKCOUNT;
  if (block->movable && fiowin::IsDiscarded(*block)) flags |= GMEM_DISCARDED;
  return flags;
}

}  // extern "C"
