// Invariants of the module that hold between any two calls a host makes.
#pragma once

#include "framework/exceptions.h"
#include "fuzz_environment.h"

// Aborts unless no framework exception object is alive.
inline void CheckNoLiveExceptions() {
  if (CException::LiveObjects() != 0) {
    ReportBrokenInvariant("an exception object outlived its frame");
  }
}
