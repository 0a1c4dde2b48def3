/*
 * Works out how many bytes an image needs and allocates its colour and alpha buffers.
 * AllocateHostRows checks one row, then each whole plane, then the planes together against the
 * memory limit, and takes memory only after that. Sizes it rejects and allocations that fail are
 * thrown as CInputProblem, which leaves the file's name to the caller.
 */
#include "host/host_rows.h"

#include <new>

#include "framework/checked_size.h"
#include "host/host_failure.h"

std::optional<size_t> ColorRowBytes(int32_t bitsPerPixel, int32_t width) {
  if (bitsPerPixel <= 0 || width <= 0) return std::nullopt;
  uint64_t bits = uint64_t(bitsPerPixel) * uint64_t(width);  // below 2^62
  SIZE_T bytes = 0;
  // Adding 7 rounds up to whole bytes: 10 pixels at 1 bit give (10 + 7) / 8 = 2.
  if (!FitsSize((bits + 7) / 8, &bytes, kMaxHostBlock)) return std::nullopt;
  return bytes;
}

namespace {

// Throws CInputProblem naming an image's size and the memory it needs.
[[noreturn]] void ThrowNoMemoryForImage(size_t bytes, uint64_t width, uint64_t height) {
  throw CInputProblem("not enough memory for its image of " + std::to_string(width) + " x " +
                      std::to_string(height) + " pixels (" + std::to_string(Megabytes(bytes)) +
                      " MB)");
}

void AllocateImageBuffer(CImageBytes& buffer, size_t bytes, uint64_t width, uint64_t height) {
  try {
    buffer.Allocate(bytes);
  } catch (const std::bad_alloc&) {
    ThrowNoMemoryForImage(bytes, width, height);
  }
}

}  // namespace

void ResizeImageBuffer(std::vector<uint8_t>& buffer, size_t bytes, uint64_t width,
                       uint64_t height) {
  try {
    buffer.resize(bytes);
  } catch (const std::bad_alloc&) {
    ThrowNoMemoryForImage(bytes, width, height);
  }
}

HostRows AllocateHostRows(uint32_t dataType, int32_t bitsPerPixel, int32_t width, int32_t height,
                          bool hasAlpha) {
  std::optional<size_t> rowBytes = ColorRowBytes(bitsPerPixel, width);
  if (!rowBytes || height <= 0) {
    throw CInputProblem("an image of " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels at " + std::to_string(bitsPerPixel) +
                        " bits is not one the host can hold");
  }
  uint64_t colorBytes = 0, alphaBytes = 0;
  SIZE_T colorSize = 0, alphaSize = 0;
  // The alpha plane's size is checked even when hasAlpha is false, so an image at 1 bit per pixel
  // is bounded by its pixel count as well as by its bytes.
  if (!CheckedMultiply(*rowBytes, uint64_t(height), &colorBytes) ||
      !CheckedMultiply(uint64_t(width), uint64_t(height), &alphaBytes) ||
      !FitsSize(colorBytes, &colorSize, kMaxHostBlock) ||
      !FitsSize(alphaBytes, &alphaSize, kMaxHostBlock)) {
    throw CInputProblem("image too large for the host");
  }
  // An image of 1000 x 1000 pixels at 24 bits needs 3000000 bytes, or 4000000 with alpha. The
  // limit is compared with this sum, as both planes are held at once.
  uint64_t needed = colorBytes + (hasAlpha ? alphaBytes : 0);  // each below 2^63
  if (needed > ImageMemoryLimit()) {
    throw CInputProblem("its image of " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels needs " + std::to_string(Megabytes(needed)) + " MB, more than " +
                        DescribeImageMemoryLimit());
  }
  HostRows rows;
  rows.dataType = dataType;
  rows.width = width;
  rows.height = height;
  rows.colorRowBytes = *rowBytes;
  rows.hasAlpha = hasAlpha;
  AllocateImageBuffer(rows.color, colorSize, width, height);
  if (hasAlpha) AllocateImageBuffer(rows.alpha, alphaSize, width, height);
  return rows;
}
