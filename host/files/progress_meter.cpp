#include "host/files/progress_meter.h"

#include <cstdio>

#include "host/files/console.h"

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(250);

}  // namespace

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
  std::fprintf(stderr, "\r\033[Kfiohost: %s: %lld of %lld", m_label.c_str(),
               static_cast<long long>(done), static_cast<long long>(m_total));
  if (pass > 1) std::fprintf(stderr, ", pass %d", pass);
  std::fflush(stderr);
  m_shown = true;
}
