/*
 * Reads the steady clock and the system's CPU counters; each platform branch defines the same two
 * CPU functions, so BenchNow is written once. The steady clock's epoch is arbitrary, so only the
 * difference of two readings means anything.
 */
#include "bench_clock.h"

#include <chrono>
#include <string>

#ifdef _WIN32
#include <windows.h>

namespace {
double Seconds(const FILETIME& time) {
  // The count is in units of 100 ns. The high half is widened before the shift: high 1, low 0
  // gives 4294967296 units, about 429.5 s.
  return (static_cast<unsigned long long>(time.dwHighDateTime) << 32 | time.dwLowDateTime) * 1e-7;
}
double ThreadCpuSeconds() {
  FILETIME creation, exit, kernel, user;
  GetThreadTimes(GetCurrentThread(), &creation, &exit, &kernel, &user);
  return Seconds(kernel) + Seconds(user);
}
double ProcessCpuSeconds() {
  FILETIME creation, exit, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user);
  return Seconds(kernel) + Seconds(user);
}
}  // namespace
#else
#include <time.h>

namespace {
double ThreadCpuSeconds() {
  timespec cpu{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
  return cpu.tv_sec + cpu.tv_nsec * 1e-9;
}
double ProcessCpuSeconds() {
  timespec cpu{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
  return cpu.tv_sec + cpu.tv_nsec * 1e-9;
}
}  // namespace
#endif

BenchTimes BenchNow() {
  const auto real = std::chrono::steady_clock::now().time_since_epoch();
  return {std::chrono::duration<double>(real).count(), ThreadCpuSeconds(), ProcessCpuSeconds()};
}

std::filesystem::path MakeBenchDirectory(const char* stem) {
  const auto base = std::filesystem::temp_directory_path();
  // create_directory returns false when the name is taken, and the next tag is tried; other
  // failures throw and so end the loop.
  for (auto tag = std::chrono::steady_clock::now().time_since_epoch().count();; ++tag) {
    std::filesystem::path directory = base / (std::string(stem) + "." + std::to_string(tag));
    if (std::filesystem::create_directory(directory)) return directory;
  }
}
