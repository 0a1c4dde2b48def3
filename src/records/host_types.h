// What passes between the host and the module at the binary interface:
// the calling convention, 32-bit argument values and handles carried in them.
#pragma once

#include <cstdint>

#include "platform/win32.h"

// The callee removes its arguments on 32-bit x86, as the host expects.
#if defined(__i386__) || defined(_M_IX86)
#define FIOCALL __stdcall
#else
#define FIOCALL
#endif

// Handles travel as 32-bit values in arguments, results and records; their
// values fit in 32 bits on every target.
inline HGLOBAL GlobalFromValue(int32_t value) {
  return reinterpret_cast<HGLOBAL>(static_cast<UINT_PTR>(static_cast<uint32_t>(value)));
}
inline int32_t ValueFromGlobal(HGLOBAL handle) {
  return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(handle)));
}
inline HPALETTE PaletteFromValue(uint32_t value) {
  return reinterpret_cast<HPALETTE>(static_cast<UINT_PTR>(value));
}
inline uint32_t ValueFromPalette(HPALETTE handle) {
  return static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(handle));
}
inline HWND WindowFromValue(int32_t value) {
  return reinterpret_cast<HWND>(static_cast<UINT_PTR>(static_cast<uint32_t>(value)));
}
