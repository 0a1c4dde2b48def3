// Large PNG files for the reading benchmarks, written with libpng one row at a
// time so that even an image of more than a gigabyte of pixels needs only a row
// of memory to make.
#pragma once

#include <cstdint>
#include <string>

// Smooth gradients with a little noise, which compress about 100 : 1 (RGB at
// level 6). A photograph with its grain: the same gradients with four bits of
// noise that deflate finds no pattern in, 1.7 : 1. A screen: flat fields with
// lines of sharp marks, as windows of text are.
enum class BenchPattern { kSmooth, kGrain, kScreen };

struct BenchImage {
  uint32_t width;
  uint32_t height;
  int colorType;  // PNG_COLOR_TYPE_RGB or PNG_COLOR_TYPE_RGB_ALPHA
  bool interlaced;
  int compressionLevel;
  BenchPattern pattern = BenchPattern::kSmooth;
  // Every row filtered with Paeth, where libpng would choose the filter row by row.
  bool paethRows = false;
};

// Writes the image's pattern; false when the file cannot be written.
bool WriteBenchImage(const std::string& path, const BenchImage& image);

// The red, green and blue of pixel (x, y) of a screen-like image: flat
// windows with title bars on a flat desktop, and lines of dark text on their
// light content, as screenshots compress.
void ScreenPixel(uint32_t x, uint32_t y, uint8_t rgb[3]);
