// An image as the module's rows carry it: colour rows in a data type's layout
// and, for an image with alpha, one alpha byte per pixel.
#pragma once

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "host/host_failure.h"
#include "host/images/image_memory.h"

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

// "its image of W x H pixels", as messages name an image.
std::string ImageName(uint64_t width, uint64_t height);

// Throws CInputProblem, before any of it is taken, when what (an image or the
// reading of one) needs more memory than the machine holds: the file, the
// size and the need in one line.
void CheckHostMemory(const std::string& what, uint64_t bytes);

// Runs allocate, which takes bytes for what; its std::bad_alloc becomes a
// CInputProblem naming what and the amount.
template <class Allocate>
auto NamingMemory(const std::string& what, uint64_t bytes, Allocate&& allocate)
    -> decltype(allocate()) {
  try {
    return allocate();
  } catch (const std::bad_alloc&) {
    throw CInputProblem("not enough memory for " + what + " (" + std::to_string(Megabytes(bytes)) +
                        " MB)");
  }
}

// Gives an image's buffer its size, zero-filled; throws CInputProblem naming the
// image's size when there is no memory for it.
void ResizeImageBuffer(std::vector<uint8_t>& buffer, size_t bytes, uint64_t width, uint64_t height);

// The rows' layout, no memory taken yet; throws CInputProblem when a size is
// not positive or does not fit, or when the rows need more than the machine holds.
HostRows PlanHostRows(uint32_t dataType, int32_t bitsPerPixel, int32_t width, int32_t height,
                      bool hasAlpha);
// Takes the planned rows' memory, zero-filled and untouched until written;
// throws CInputProblem naming the image and the amount when there is none.
void TakeRowMemory(HostRows& rows);

// Both at once.
HostRows AllocateHostRows(uint32_t dataType, int32_t bitsPerPixel, int32_t width, int32_t height,
                          bool hasAlpha);
