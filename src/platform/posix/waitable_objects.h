// What the waits of the Win32 subset wait on: threads, events and semaphores.
// Every object's state changes under one process-wide lock, and every change
// wakes every waiter, who looks again at the objects it waits for; so a wait
// on several objects of different kinds takes them all at one instant.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "../win32.h"
#include "handle_table.h"

namespace fiowin {

class Waitable : public HandleObject {
 public:
  // Both under WaitLock(): whether a wait would be satisfied now, and what a
  // satisfied wait takes (an auto-reset event's signal, a semaphore's count).
  virtual bool IsSignaled() const = 0;
  virtual void Consume() {}
  // After a satisfied wait, outside the lock.
  virtual void AfterWait() {}
};

std::mutex& WaitLock();
// Wakes every waiter; called under WaitLock() after a change of state.
void NotifyWaiters();

// The object behind handle when it is a thread, an event or a semaphore.
std::shared_ptr<Waitable> FindWaitable(const void* handle);
// Takes a thread, event or semaphore out of the handle table; false when handle is none.
bool CloseWaitable(const void* handle);

}  // namespace fiowin
