// Progress of long work on standard error, shown only when that is a terminal
// and redrawn at most four times a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// The line the meter draws: "fiohost: LABEL: DONE of TOTAL rows", and the
// pass after a first.
std::string ProgressLine(const std::string& label, int64_t done, int64_t total, int pass);

// Counts rows, the unit of all long work here.
class CProgressMeter {
 public:
  // Shows nothing when standard error is not a terminal, or when quiet.
  CProgressMeter(std::string label, int64_t total, bool quiet = false);
  ~CProgressMeter();
  CProgressMeter(const CProgressMeter&) = delete;
  CProgressMeter& operator=(const CProgressMeter&) = delete;

  // pass: for work that goes over the same items more than once, from 1.
  void Update(int64_t done, int pass = 1);

 private:
  using Clock = std::chrono::steady_clock;

  std::string m_label;
  int64_t m_total;
  bool m_enabled;
  bool m_shown = false;
  Clock::time_point m_nextDraw;
};
