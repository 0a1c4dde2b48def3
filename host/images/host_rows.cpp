/*
 * Turns an image's dimensions into a checked row layout and then into zero-filled buffers. The two
 * steps can be used apart: PlanHostRows reports every size problem without allocating, and
 * TakeRowMemory later allocates from the fields the plan filled in. AllocateHostRows runs one
 * after the other. Messages name the image through ImageName, so that a refused size and a failed
 * allocation read alike.
 */
#include "host/images/host_rows.h"

#include "framework/checked_size.h"
#include "host/host_failure.h"

std::optional<size_t> ColorRowBytes(int32_t bitsPerPixel, int32_t width) {
  if (bitsPerPixel <= 0 || width <= 0) return std::nullopt;
  // The bound of 2^62 leaves room for the 7 added below: 4 bits per pixel at width 5 is 20 bits,
  // and 27 / 8 gives 3 bytes.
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
  uint64_t colorBytes = 0, needed = 0;
  const uint64_t alphaBytes = uint64_t(width) * uint64_t(height);  // below 2^62
  // The sum needs its own overflow check because colorBytes is not yet held to kMaxHostBlock. At
  // 24 bits, 1000 x 500 with alpha needs 3000 * 500 + 500000 = 2000000 bytes.
  if (!CheckedMultiply(*rowBytes, uint64_t(height), &colorBytes) ||
      !CheckedAdd(colorBytes, hasAlpha ? alphaBytes : 0, &needed)) {
    throw CInputProblem(ImageName(width, height) + " is too large for the host");
  }
  // This comes before the single-block test, so an image that breaks both limits is reported
  // against the machine's memory.
  CheckHostMemory(ImageName(width, height), needed);
  SIZE_T colorSize = 0, alphaSize = 0;
  if (!FitsSize(colorBytes, &colorSize, kMaxHostBlock) ||
      !FitsSize(alphaBytes, &alphaSize, kMaxHostBlock)) {
    throw CInputProblem(ImageName(width, height) + " needs " + std::to_string(Megabytes(needed)) +
                        " MB, more than one block of the host's memory holds");
  }
  HostRows rows;
  rows.dataType = dataType;
  rows.width = width;
  rows.height = height;
  rows.colorRowBytes = *rowBytes;
  rows.hasAlpha = hasAlpha;
  return rows;
}

void TakeRowMemory(HostRows& rows) {
  // The products below are unchecked: PlanHostRows has already shown that both fit a size_t. Rows
  // filled in by hand would lack that guarantee.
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
