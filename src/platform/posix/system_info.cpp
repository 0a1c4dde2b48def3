// GetSystemInfo from the system's own figures.
#include <unistd.h>

#include <climits>

#include "../win32.h"

extern "C" {

// Fills info from two sysconf figures, the online processors and the page size, and from constants
// chosen at compile time.
void GetSystemInfo(LPSYSTEM_INFO info) {
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf gives -1 on failure; counting 1 then keeps the mask below from being empty.
  const DWORD count = processors > 0 ? static_cast<DWORD>(processors) : 1;
  constexpr DWORD kMaskBits = sizeof(DWORD_PTR) * CHAR_BIT;
  *info = SYSTEM_INFO{};
#if defined(__x86_64__)
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
  info->dwProcessorType = 8664;
#else
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
  info->dwProcessorType = 586;
#endif
  info->dwPageSize = static_cast<DWORD>(sysconf(_SC_PAGESIZE));
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x10000));
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(~static_cast<uintptr_t>(0xFFFF));
  // One bit per processor: 4 give (1 << 4) - 1 = 0xF. Shifting by the full width is undefined, so
  // kMaskBits or more take all bits.
  info->dwActiveProcessorMask = count >= kMaskBits ? ~DWORD_PTR{0} : (DWORD_PTR{1} << count) - 1;
  info->dwNumberOfProcessors = count;
  info->dwAllocationGranularity = 0x10000;
}

}  // extern "C"
