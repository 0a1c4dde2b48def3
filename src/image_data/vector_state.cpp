#include "image_data/vector_state.h"

// Code built for AVX clears the upper halves itself, and SSE2 code without them
// never waits on them.
#if defined(__SSE2__) && !defined(__AVX__) && defined(__GNUC__)
#include <cpuid.h>

namespace {

// AVX on the processor, and its registers saved by the system: only then does
// vzeroupper exist rather than fault.
bool HasUpperHalves() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  constexpr unsigned kOsSavesState = 1u << 27;
  constexpr unsigned kAvx = 1u << 28;
  if ((ecx & (kOsSavesState | kAvx)) != (kOsSavesState | kAvx)) return false;
  unsigned enabledLow = 0, enabledHigh = 0;
  __asm__("xgetbv" : "=a"(enabledLow), "=d"(enabledHigh) : "c"(0));
  constexpr unsigned kSseAndAvxState = 0x6;
  return (enabledLow & kSseAndAvxState) == kSseAndAvxState;
}

const bool kHasUpperHalves = HasUpperHalves();

}  // namespace

void ClearVectorUpperHalves() {
  if (kHasUpperHalves) __asm__ volatile("vzeroupper");
}
#else
void ClearVectorUpperHalves() {}
#endif
