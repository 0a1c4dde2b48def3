// Size arithmetic that cannot wrap: every result is checked, and a result that
// does not fit is reported, never truncated.
#pragma once

#include <cstdint>

#include "platform/win32.h"

inline bool CheckedMultiply(uint64_t a, uint64_t b, uint64_t* out) {
  return !__builtin_mul_overflow(a, b, out);
}
inline bool CheckedAdd(uint64_t a, uint64_t b, uint64_t* out) {
  return !__builtin_add_overflow(a, b, out);
}
// Narrows a 64-bit size to SIZE_T and to the limit the caller can address.
inline bool FitsSize(uint64_t value, SIZE_T* out, uint64_t limit = SIZE_MAX) {
  if (value > limit || value > SIZE_MAX) return false;
  *out = static_cast<SIZE_T>(value);
  return true;
}
