// An image as the module's rows carry it: colour rows in a data type's layout
// and, for an image with alpha, one alpha byte per pixel.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/image_memory.h"

// The largest block the host holds: what a std::vector can address.
constexpr uint64_t kMaxHostBlock = PTRDIFF_MAX;

struct HostRows {
  uint32_t dataType = 0;
  int32_t width = 0;
  int32_t height = 0;
  size_t colorRowBytes = 0;
  bool hasAlpha = false;
  CImageBytes color;  // height rows of colorRowBytes
  CImageBytes alpha;  // height rows of width bytes, or empty

  uint8_t* ColorRow(int32_t y) { return color.data() + static_cast<size_t>(y) * colorRowBytes; }
  const uint8_t* ColorRow(int32_t y) const {
    return color.data() + static_cast<size_t>(y) * colorRowBytes;
  }
  uint8_t* AlphaRow(int32_t y) { return alpha.data() + static_cast<size_t>(y) * width; }
  const uint8_t* AlphaRow(int32_t y) const { return alpha.data() + static_cast<size_t>(y) * width; }
};

// The bytes of one colour row, (bitsPerPixel × width + 7) / 8, or nothing for a
// width or bit count that is not positive or a size that does not fit.
std::optional<size_t> ColorRowBytes(int32_t bitsPerPixel, int32_t width);

// Gives an image's buffer its size, zero-filled; throws CInputProblem naming the
// image's size when there is no memory for it.
void ResizeImageBuffer(std::vector<uint8_t>& buffer, size_t bytes, uint64_t width, uint64_t height);

// Zero-filled rows, untouched until written; throws CInputProblem when a size
// is not positive or does not fit, and before taking any memory when the
// rows need more than the machine holds.
HostRows AllocateHostRows(uint32_t dataType, int32_t bitsPerPixel, int32_t width, int32_t height,
                          bool hasAlpha);
