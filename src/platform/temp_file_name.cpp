#include "platform/temp_file_name.h"

#include <atomic>

namespace fioplatform {
namespace {

// The first number to try next, set by a test; 0 for a random one.
std::atomic<UINT> nextNumber{0};

}  // namespace

UINT FirstTempFileNumber() {
  const UINT number = nextNumber.exchange(0);
  return number != 0 ? number : RandomTempFileNumber();
}

UINT NextTempFileNumber(UINT number) { return number == 0xFFFFFFFFu ? 1 : number + 1; }

std::string TempFileName(const char* prefix, UINT number) {
  return std::string(prefix == nullptr ? "" : prefix) + std::to_string(number);
}

}  // namespace fioplatform

extern "C" void FioSetNextTempFileNumber(unsigned number) { fioplatform::nextNumber = number; }
