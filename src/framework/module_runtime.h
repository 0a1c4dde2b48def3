// What the module's runtime keeps for each thread and for the life of the
// module, held so that the module gives all of it back when it is freed: a host
// that loads and frees its modules for each use must not grow.
#pragma once

#include "platform/win32.h"

class CTryFrame;

// The values one thread keeps while it runs in the module.
struct ModuleThreadState {
  // The C++ runtime's own per-thread exception state, in the layout its ABI
  // fixes: the stack of caught exceptions and the count of uncaught ones.
  void* caughtExceptions = nullptr;
  unsigned int uncaughtExceptions = 0;
  // The innermost of the framework's try frames on this thread.
  CTryFrame* innermostFrame = nullptr;
};

// The calling thread's state, made on its first use.
ModuleThreadState& ThisThreadState();

// The system's attach of the module, before any of the module's code may throw.
void PrepareModuleRuntime(HINSTANCE module);

// The system's detach of a thread and of the module: what they leave is released.
void ReleaseThreadRuntime();
void ReleaseModuleRuntime();
