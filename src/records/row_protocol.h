// The row callbacks through which pixels pass between the host and the module.
#pragma once

#include <cstdint>
#include <cstring>

#include "records/host_types.h"

// The host's own structure; the module reads only its channel mask.
struct HostTransferContext;
constexpr SIZE_T kChannelMaskOffset = 20;

enum : int32_t {
  ROWF_ROW = 1,
  ROWF_LAST = 2,
  ROWF_FIRST = 4,
};

enum : uint32_t {
  ROWCH_COLOR = 7,
  ROWCH_ALPHA = 0x80000000u,
};

typedef int32_t(FIOCALL* ReadRowCallback)(HostTransferContext* context, int32_t left, int32_t top,
                                          int32_t pixelCount, int32_t rowSpan, BYTE** rows,
                                          int32_t rowFlags, int32_t reserved, uint32_t channel);

// Returns the address of a variable holding the row's address; 0 or -1: no row.
typedef INT_PTR(FIOCALL* WriteRowCallback)(HostTransferContext* context, int32_t left, int32_t top,
                                           int32_t pixelCount, int32_t rowSpan, int32_t rowFlags,
                                           int32_t reserved, uint32_t channel);

inline uint32_t ReadChannelMask(const HostTransferContext* context) {
  uint32_t mask;
  std::memcpy(&mask, reinterpret_cast<const BYTE*>(context) + kChannelMaskOffset, sizeof mask);
  return mask;
}
inline bool WantsColorRows(const HostTransferContext* context) {
  return (ReadChannelMask(context) & ROWCH_COLOR) != 0;
}
inline bool WantsAlphaRows(const HostTransferContext* context) {
  return (ReadChannelMask(context) & ROWCH_ALPHA) != 0;
}
