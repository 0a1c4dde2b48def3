// Unnamed events and semaphores.
#include "waitable_objects.h"

namespace fiowin {
namespace {

// An event holds one flag, not a tally: setting it twice before a wait consumes it counts as one
// signal. Consuming clears an auto-reset event, while a manual-reset one stays signaled until
// ResetEvent.
class EventObject : public Waitable {
 public:
  static constexpr HandleKind kKind = HandleKind::kEvent;
  EventObject(bool manualReset, bool signaled) : manualReset(manualReset), signaled(signaled) {}

  bool IsSignaled() const override { return signaled; }
  void Consume() override {
    if (!manualReset) signaled = false;
  }

  const bool manualReset;
  bool signaled;
};

class SemaphoreObject : public Waitable {
 public:
  static constexpr HandleKind kKind = HandleKind::kSemaphore;
  SemaphoreObject(LONG count, LONG maximum) : count(count), maximum(maximum) {}

  bool IsSignaled() const override { return count > 0; }
  // Doesn't check the count itself: called at 0 it would leave -1, so IsSignaled must hold first.
  void Consume() override { --count; }

  LONG count;
  const LONG maximum;
};

// A full handle table and a failed allocation look the same to the caller: null with
// ERROR_NOT_ENOUGH_MEMORY.
template <class T, class... Args>
HANDLE CreateObject(Args... args) {
  try {
    HANDLE handle = AddHandle(std::make_shared<T>(args...));
    if (handle == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handle;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Sets an event's state; false when handle is no event.
BOOL SetEventState(HANDLE handle, bool signaled) {
  auto event = FindHandle<EventObject>(handle);
  if (event == nullptr) return Fail(ERROR_INVALID_HANDLE);
  std::lock_guard lock(WaitLock());
  event->signaled = signaled;
  // Only a set can make the event ready, so a reset wakes nobody.
  if (signaled) NotifyWaiters();
  return TRUE;
}

}  // namespace
}  // namespace fiowin

extern "C" {

HANDLE CreateEventA(void* /*security*/, BOOL manualReset, BOOL initialState, LPCSTR name) {
  if (name != nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  return fiowin::CreateObject<fiowin::EventObject>(manualReset != FALSE, initialState != FALSE);
}

BOOL SetEvent(HANDLE event) { return fiowin::SetEventState(event, true); }

BOOL ResetEvent(HANDLE event) { return fiowin::SetEventState(event, false); }

HANDLE CreateSemaphoreA(void* /*security*/, LONG initialCount, LONG maximumCount, LPCSTR name) {
  if (name != nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  // A semaphore may start at 0, with nothing to take until a release, but its maximum must be at
  // least 1.
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return fiowin::CreateObject<fiowin::SemaphoreObject>(initialCount, maximumCount);
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount) {
  auto object = fiowin::FindHandle<fiowin::SemaphoreObject>(semaphore);
  if (object == nullptr) return fiowin::Fail(ERROR_INVALID_HANDLE);
  if (releaseCount <= 0) return fiowin::Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard lock(fiowin::WaitLock());
  // Compares with the room left because count + releaseCount could overflow a LONG. With maximum 5
  // and count 3, releasing 2 succeeds; releasing 3 fails and adds nothing, not even the 2 that
  // would fit.
  if (releaseCount > object->maximum - object->count) return fiowin::Fail(ERROR_TOO_MANY_POSTS);
  // Stored before the addition, and left untouched when the release fails.
  if (previousCount != nullptr) *previousCount = object->count;
  object->count += releaseCount;
  fiowin::NotifyWaiters();
  return TRUE;
}

}  // extern "C"
