// WaitForSingleObject and WaitForMultipleObjects over the process-wide wait lock, and Sleep.
#include <array>
#include <chrono>
#include <thread>

#include "waitable_objects.h"

namespace fiowin {
namespace {

std::condition_variable& WaitCondition() {
  static std::condition_variable* condition = new std::condition_variable;
  return *condition;
}

constexpr HandleKind kWaitableKinds[] = {HandleKind::kThread, HandleKind::kEvent,
                                         HandleKind::kSemaphore};

// The objects of one wait, held on the waiter's stack: a wait takes no memory,
// so that a thread that only waits and computes never grows the process's heap.
class WaitedObjects {
 public:
  void push_back(std::shared_ptr<Waitable> object) { m_objects[m_count++] = std::move(object); }
  size_t size() const { return m_count; }
  const std::shared_ptr<Waitable>& operator[](size_t i) const { return m_objects[i]; }
  const std::shared_ptr<Waitable>* begin() const { return m_objects.data(); }
  const std::shared_ptr<Waitable>* end() const { return m_objects.data() + m_count; }

 private:
  std::array<std::shared_ptr<Waitable>, MAXIMUM_WAIT_OBJECTS> m_objects;
  size_t m_count = 0;
};

// The index of the object that satisfies the wait now, count for "all of
// them", or -1 when the wait is not satisfied.
long SatisfiedIndex(const WaitedObjects& objects, bool waitAll) {
  if (waitAll) {
    for (const auto& object : objects) {
      if (!object->IsSignaled()) return -1;
    }
    return static_cast<long>(objects.size());
  }
  for (size_t i = 0; i < objects.size(); ++i) {
    if (objects[i]->IsSignaled()) return static_cast<long>(i);
  }
  return -1;
}

DWORD FailWait(DWORD error) {
  SetLastError(error);
  return WAIT_FAILED;
}

}  // namespace

std::mutex& WaitLock() {
  // Never destroyed: threads may still signal while the process exits.
  static std::mutex* lock = new std::mutex;
  return *lock;
}

void NotifyWaiters() { WaitCondition().notify_all(); }

std::shared_ptr<Waitable> FindWaitable(const void* handle) {
  for (HandleKind kind : kWaitableKinds) {
    if (auto object = FindHandle(handle, kind)) return std::static_pointer_cast<Waitable>(object);
  }
  return nullptr;
}

bool CloseWaitable(const void* handle) {
  for (HandleKind kind : kWaitableKinds) {
    if (RemoveHandle(handle, kind) != nullptr) return true;
  }
  return false;
}

}  // namespace fiowin

extern "C" {

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
    return fiowin::FailWait(ERROR_INVALID_PARAMETER);
  }
  fiowin::WaitedObjects objects;
  for (DWORD i = 0; i < count; ++i) {
    auto object = fiowin::FindWaitable(handles[i]);
    if (object == nullptr) return fiowin::FailWait(ERROR_INVALID_HANDLE);
    // Waiting for all of one object twice is refused, as Windows refuses it.
    for (const auto& earlier : objects) {
      if (waitAll && earlier == object) return fiowin::FailWait(ERROR_INVALID_PARAMETER);
    }
    objects.push_back(std::move(object));
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  long index = -1;
  {
    std::unique_lock lock(fiowin::WaitLock());
    while ((index = fiowin::SatisfiedIndex(objects, waitAll != FALSE)) < 0) {
      if (milliseconds == INFINITE) {
        fiowin::WaitCondition().wait(lock);
      } else if (fiowin::WaitCondition().wait_until(lock, deadline) == std::cv_status::timeout &&
                 fiowin::SatisfiedIndex(objects, waitAll != FALSE) < 0) {
        return WAIT_TIMEOUT;
      }
    }
    if (waitAll) {
      for (const auto& object : objects) object->Consume();
    } else {
      objects[static_cast<size_t>(index)]->Consume();
    }
  }
  if (waitAll) {
    for (const auto& object : objects) object->AfterWait();
    return WAIT_OBJECT_0;
  }
  objects[static_cast<size_t>(index)]->AfterWait();
  return WAIT_OBJECT_0 + static_cast<DWORD>(index);
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &object, FALSE, milliseconds);
}

void Sleep(DWORD milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // extern "C"
