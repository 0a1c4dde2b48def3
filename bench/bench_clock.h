// The benchmarks' clocks on both targets: real time, and the CPU time (user and
// system) of the calling thread, which is the steadier figure on a busy machine,
// where waiting for a core inflates the real time of whichever run waits; and
// the whole process's CPU time, which counts the module's threads too.
#pragma once

#include <filesystem>

struct BenchTimes {
  double real = 0;        // seconds
  double cpu = 0;         // seconds
  double processCpu = 0;  // seconds
};

BenchTimes BenchNow();

// A new directory of the benchmark's own under the system's temporary directory.
std::filesystem::path MakeBenchDirectory(const char* stem);
