// Whether the upper halves of the processor's vector registers are in use, for
// the tests of code that must clear them before its SSE2 loops. The probe
// exists where such code is built: SSE2 without AVX, with GCC's assembler.
#pragma once

#if defined(__SSE2__) && !defined(__AVX__) && defined(__GNUC__)
#define FIO_TEST_UPPER_HALVES 1
#include <cpuid.h>

#include <string>

// Empty where the processor or the system lacks AVX, or the processor cannot
// say which of its register states are in use.
inline std::string WhyUpperHalvesCannotBeSeen() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return "no CPUID leaf 1";
  const unsigned osSavesAndAvx = 3u << 27;
  if ((ecx & osSavesAndAvx) != osSavesAndAvx) return "no AVX";
  unsigned low = 0, high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  if ((low & 0x6) != 0x6) return "AVX state not saved by the system";
  if (__get_cpuid_count(0xD, 1, &eax, &ebx, &ecx, &edx) == 0 || (eax & 4) == 0) {
    return "no XGETBV of the states in use";
  }
  return "";
}

inline bool UpperHalvesInUse() {
  unsigned low = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
  return (low & 4) != 0;
}

// Leaves the upper halves of a vector register in use, as code built for AVX
// may before it calls the module.
inline void PutUpperHalvesInUse() {
  __asm__ volatile("vpcmpeqd %%ymm1, %%ymm1, %%ymm1" ::: "xmm1");
}
#endif
