/*
 * Draws one status line on standard error and redraws it in place. The constructor decides once
 * whether to draw and sets the first deadline; Update draws only after a deadline and sets the
 * next; the destructor erases a line that was shown.
 */
#include "host/files/progress_meter.h"

#include <cstdio>

#include "host/files/console.h"

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(250);

}  // namespace

std::string ProgressLine(const std::string& label, int64_t done, int64_t total, int pass) {
  std::string line =
      "fiohost: " + label + ": " + std::to_string(done) + " of " + std::to_string(total) + " rows";
  if (pass > 1) line += ", pass " + std::to_string(pass);
  return line;
}

CProgressMeter::CProgressMeter(std::string label, int64_t total, bool quiet)
    : m_label(std::move(label)),
      m_total(total),
      m_enabled(!quiet && IsTerminal(stderr)),
      // Work that ends within the first interval shows nothing.
      m_nextDraw(Clock::now() + kRedrawInterval) {}

CProgressMeter::~CProgressMeter() {
  if (m_shown) std::fputs("\r\033[K", stderr);
}

void CProgressMeter::Update(int64_t done, int pass) {
  if (!m_enabled) return;
  Clock::time_point now = Clock::now();
  if (now < m_nextDraw) return;
  m_nextDraw = now + kRedrawInterval;
  // The old line is erased first, so a shorter one leaves no tail.
  std::fprintf(stderr, "\r\033[K%s", ProgressLine(m_label, done, m_total, pass).c_str());
  std::fflush(stderr);
  m_shown = true;
}
