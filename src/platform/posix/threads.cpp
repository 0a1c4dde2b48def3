// Win32 threads over POSIX threads. A thread's handle is signaled once its
// start routine has returned; the first wait that sees it joins the POSIX
// thread, so that a satisfied wait leaves no thread of it behind. A thread
// whose handle is closed first is detached when it ends. The subset has no
// thread ids: a thread id asked for is 0.
#include <unistd.h>

#include <atomic>
#include <climits>

#include "../fault_injection.h"
#include "waitable_objects.h"

namespace fiowin {
namespace {

std::atomic<long> threadCreations{0};
// The creation number that is to fail; 0 when none is.
std::atomic<long> failingCreation{0};

bool CreationAdmitted() {
  long creation = ++threadCreations;
  long expected = creation;
  return !failingCreation.compare_exchange_strong(expected, 0);
}

class ThreadObject : public Waitable {
 public:
  static constexpr HandleKind kKind = HandleKind::kThread;
  ThreadObject(LPTHREAD_START_ROUTINE start, LPVOID parameter)
      : start(start), parameter(parameter) {}
  ~ThreadObject() override {
    if (started && !joined) pthread_detach(thread);
  }

  bool IsSignaled() const override { return finished; }
  void AfterWait() override {
    std::lock_guard lock(m_joinLock);
    if (joined) return;
    pthread_join(thread, nullptr);
    joined = true;
  }

  const LPTHREAD_START_ROUTINE start;
  const LPVOID parameter;
  pthread_t thread{};
  bool started = false;
  // Under WaitLock().
  bool finished = false;
  DWORD exitCode = STILL_ACTIVE;
  // Under m_joinLock.
  bool joined = false;

 private:
  std::mutex m_joinLock;
};

// The thread holds its own reference until its routine has returned.
void* RunThread(void* argument) {
  auto* self = static_cast<std::shared_ptr<ThreadObject>*>(argument);
  const DWORD result = (*self)->start((*self)->parameter);
  {
    std::lock_guard lock(WaitLock());
    (*self)->exitCode = result;
    (*self)->finished = true;
    NotifyWaiters();
  }
  delete self;
  return nullptr;
}

size_t StackBytes(SIZE_T requested) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size_t bytes = requested == 0 ? size_t{1} << 20 : requested;
  const size_t minimum = static_cast<size_t>(PTHREAD_STACK_MIN);
  if (bytes < minimum) bytes = minimum;
  return (bytes + page - 1) / page * page;
}

// Starts object's POSIX thread; false when the system refuses one.
bool StartThread(const std::shared_ptr<ThreadObject>& object, SIZE_T stackSize) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  bool started = pthread_attr_setstacksize(&attributes, StackBytes(stackSize)) == 0;
  if (started) {
    auto* reference = new std::shared_ptr<ThreadObject>(object);
    started = pthread_create(&object->thread, &attributes, RunThread, reference) == 0;
    if (!started) delete reference;
  }
  pthread_attr_destroy(&attributes);
  object->started = started;
  return started;
}

HANDLE FailCreation(DWORD error) {
  SetLastError(error);
  return nullptr;
}

}  // namespace
}  // namespace fiowin

extern "C" {

HANDLE CreateThread(void* /*security*/, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD threadId) {
  if (start == nullptr || (flags & ~static_cast<DWORD>(STACK_SIZE_PARAM_IS_A_RESERVATION)) != 0) {
    return fiowin::FailCreation(ERROR_INVALID_PARAMETER);
  }
  if (!fiowin::CreationAdmitted()) return fiowin::FailCreation(ERROR_NOT_ENOUGH_MEMORY);
  try {
    auto object = std::make_shared<fiowin::ThreadObject>(start, parameter);
    HANDLE handle = fiowin::AddHandle(object);
    if (handle == nullptr) return fiowin::FailCreation(ERROR_NOT_ENOUGH_MEMORY);
    if (!fiowin::StartThread(object, stackSize)) {
      fiowin::RemoveHandle<fiowin::ThreadObject>(handle);
      return fiowin::FailCreation(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (threadId != nullptr) *threadId = 0;
    return handle;
  } catch (const std::bad_alloc&) {
    return fiowin::FailCreation(ERROR_NOT_ENOUGH_MEMORY);
  }
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  auto object = fiowin::FindHandle<fiowin::ThreadObject>(thread);
  if (object == nullptr || exitCode == nullptr) {
    SetLastError(object == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(fiowin::WaitLock());
  *exitCode = object->exitCode;
  return TRUE;
}

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&section->mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

void EnterCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_lock(&section->mutex); }

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  return pthread_mutex_trylock(&section->mutex) == 0;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_unlock(&section->mutex); }

void DeleteCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_destroy(&section->mutex); }

void FioFailNthThreadCreation(long nth) {
  fiowin::failingCreation = nth > 0 ? fiowin::threadCreations + nth : 0;
}

}  // extern "C"
