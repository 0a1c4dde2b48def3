/*
 * Works out how much memory an image's colour and alpha rows need, refuses sizes that cannot be
 * held, and only then allocates. AllocateHostRows first calls PlanHostRows, which does the
 * arithmetic with overflow checks and records the layout, then TakeRowMemory, which multiplies the
 * same numbers again unchecked. TakeRowMemory therefore relies on rows that PlanHostRows returned.
 * A size that is refused leaves as a CInputProblem, which carries no file name.
 */
#include "host/host_rows.h"

#include "framework/checked_size.h"
#include "host/host_failure.h"

std::optional<size_t> ColorRowBytes(int32_t bitsPerPixel, int32_t width) {
  if (bitsPerPixel <= 0 || width <= 0) return std::nullopt;
  // Both factors are widened first, since the product can exceed 32 bits. Rounding up keeps a
  // partly used last byte: 1 bit per pixel at width 10 gives (10 + 7) / 8 = 2 bytes.
  uint64_t bits = uint64_t(bitsPerPixel) * uint64_t(width);  // below 2^62
  SIZE_T bytes = 0;
  if (!FitsSize((bits + 7) / 8, &bytes, kMaxHostBlock)) return std::nullopt;
  return bytes;
}

std::string ImageName(uint64_t width, uint64_t height) {
  return "its image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

void CheckHostMemory(const std::string& what, uint64_t bytes) {
  if (bytes > ImageMemoryLimit()) {
    throw CInputProblem(what + " needs " + std::to_string(Megabytes(bytes)) + " MB, more than " +
                        DescribeImageMemoryLimit());
  }
}

namespace {

void AllocateImageBuffer(CImageBytes& buffer, size_t bytes, uint64_t width, uint64_t height) {
  NamingMemory(ImageName(width, height), bytes, [&] { buffer.Allocate(bytes); });
}

}  // namespace

void ResizeImageBuffer(std::vector<uint8_t>& buffer, size_t bytes, uint64_t width,
                       uint64_t height) {
  // resize zeroes only the bytes it adds; those already in the buffer keep their values.
  NamingMemory(ImageName(width, height), bytes, [&] { buffer.resize(bytes); });
}

HostRows PlanHostRows(uint32_t dataType, int32_t bitsPerPixel, int32_t width, int32_t height,
                      bool hasAlpha) {
  std::optional<size_t> rowBytes = ColorRowBytes(bitsPerPixel, width);
  if (!rowBytes || height <= 0) {
    throw CInputProblem("an image of " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels at " + std::to_string(bitsPerPixel) +
                        " bits is not one the host can hold");
  }
  uint64_t colorBytes = 0, alphaBytes = 0;
  SIZE_T colorSize = 0, alphaSize = 0;
  // The alpha size is checked even when the image has no alpha. Both sizes are held to
  // kMaxHostBlock, so the sum passed to CheckHostMemory cannot wrap in 64 bits.
  if (!CheckedMultiply(*rowBytes, uint64_t(height), &colorBytes) ||
      !CheckedMultiply(uint64_t(width), uint64_t(height), &alphaBytes) ||
      !FitsSize(colorBytes, &colorSize, kMaxHostBlock) ||
      !FitsSize(alphaBytes, &alphaSize, kMaxHostBlock)) {
    throw CInputProblem("image too large for the host");
  }
  CheckHostMemory(ImageName(width, height), colorBytes + (hasAlpha ? alphaBytes : 0));
  HostRows rows;
  rows.dataType = dataType;
  rows.width = width;
  rows.height = height;
  rows.colorRowBytes = *rowBytes;
  rows.hasAlpha = hasAlpha;
  return rows;
}

void TakeRowMemory(HostRows& rows) {
  const size_t height = size_t(rows.height);
  AllocateImageBuffer(rows.color, rows.colorRowBytes * height, rows.width, height);
  if (rows.hasAlpha)
    AllocateImageBuffer(rows.alpha, size_t(rows.width) * height, rows.width, height);
}

HostRows AllocateHostRows(uint32_t dataType, int32_t bitsPerPixel, int32_t width, int32_t height,
                          bool hasAlpha) {
  HostRows rows = PlanHostRows(dataType, bitsPerPixel, width, height, hasAlpha);
  TakeRowMemory(rows);
  return rows;
}
