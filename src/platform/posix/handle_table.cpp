/*
 * Keeps one process-wide map from 32-bit values to shared objects tagged with a kind, and hands
 * out each value as an opaque pointer. The free functions at the end forward to that single table,
 * whose mutex covers each insertion, lookup and removal but not what callers later do with the
 * object. Callers receive shared ownership, so an object found on one thread outlives its removal
 * on another.
 */
#include "handle_table.h"

#include <mutex>
#include <unordered_map>

namespace fiowin {
namespace {

// Values are multiples of 4 in [kFirstValue, kEndValue), handed out in
// increasing order, so a value comes back only after about 2^29 others.
constexpr uint32_t kFirstValue = 0x1000;
constexpr uint32_t kEndValue = 0x80000000u;
constexpr uint32_t kValueStep = 4;
// Far below the roughly 2^29 possible values, so the search in NextFreeValue always ends.
constexpr size_t kMaxEntries = 1u << 24;

struct Entry {
  HandleKind kind;
  std::shared_ptr<HandleObject> object;
};

class HandleTable {
 public:
  void* Add(HandleKind kind, std::shared_ptr<HandleObject> object) {
    std::lock_guard lock(mutex_);
    if (entries_.size() >= kMaxEntries) return nullptr;
    uint32_t value = NextFreeValue();
    entries_.emplace(value, Entry{kind, std::move(object)});
    return HandleFromValue(value);
  }

  std::shared_ptr<HandleObject> Find(const void* handle, HandleKind kind) {
    std::lock_guard lock(mutex_);
    auto it = Lookup(handle, kind);
    return it == entries_.end() ? nullptr : it->second.object;
  }

  std::shared_ptr<HandleObject> Remove(const void* handle, HandleKind kind) {
    std::lock_guard lock(mutex_);
    auto it = Lookup(handle, kind);
    if (it == entries_.end()) return nullptr;
    // Moved out before the erase, so the last reference is dropped by a caller and no object's
    // destructor runs under mutex_.
    std::shared_ptr<HandleObject> object = std::move(it->second.object);
    entries_.erase(it);
    return object;
  }

 private:
  using Map = std::unordered_map<uint32_t, Entry>;

  static void* HandleFromValue(uint32_t value) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(value));
  }

  uint32_t NextFreeValue() {
    do {
      next_ += kValueStep;
      // After 0x7FFFFFFC the next step reaches kEndValue and numbering restarts at 0x1000,
      // skipping values still in use.
      if (next_ >= kEndValue) next_ = kFirstValue;
    } while (entries_.count(next_) != 0);
    return next_;
  }

  Map::iterator Lookup(const void* handle, HandleKind kind) {
    uintptr_t value = reinterpret_cast<uintptr_t>(handle);
    // Without this test the cast would cut 0x100001000 down to 0x1000 and find another object's
    // entry.
    if (value > UINT32_MAX) return entries_.end();
    auto it = entries_.find(static_cast<uint32_t>(value));
    if (it == entries_.end() || it->second.kind != kind) return entries_.end();
    return it;
  }

  std::mutex mutex_;
  Map entries_;
  // One step early, because NextFreeValue advances before it tests: 0xFFC + 4 gives 0x1000 first.
  uint32_t next_ = kFirstValue - kValueStep;
};

HandleTable& Table() {
  // Never destroyed, so handles stay usable from other libraries' static destructors.
  static HandleTable* table = new HandleTable;
  return *table;
}

}  // namespace

void* AddHandle(HandleKind kind, std::shared_ptr<HandleObject> object) {
  try {
    return Table().Add(kind, std::move(object));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::shared_ptr<HandleObject> FindHandle(const void* handle, HandleKind kind) {
  return Table().Find(handle, kind);
}

std::shared_ptr<HandleObject> RemoveHandle(const void* handle, HandleKind kind) {
  return Table().Remove(handle, kind);
}

}  // namespace fiowin
