// An independent PNG decoder for tests, written from the PNG format alone: it
// gives the finished image in the rows the host receives (16-bit samples as
// their high byte, 2- and 4-bit grey scaled to 0..255, 1-bit grey packed as
// BW1 rows, palette indexes one per byte, alpha as a plane of its own).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ReferenceImage {
  uint32_t width = 0;
  uint32_t height = 0;
  int bitDepth = 0;
  int colorType = 0;
  bool interlaced = false;
  // Meaningful bytes of one colour row; unused bits of a BW1 row are zero.
  size_t colorRowBytes = 0;
  std::vector<std::vector<uint8_t>> colorRows;
  // One byte per pixel; empty for an image without an alpha channel.
  std::vector<std::vector<uint8_t>> alphaRows;
};

// Decodes a whole PNG file; false with a reason in *error when it cannot.
bool DecodeReferencePng(const std::vector<uint8_t>& file, ReferenceImage* image,
                        std::string* error);
bool DecodeReferencePngFile(const std::string& path, ReferenceImage* image, std::string* error);
