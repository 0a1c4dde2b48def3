// Large PNG files for the reading benchmarks, written with libpng one row at a
// time so that even an image of more than a gigabyte of pixels needs only a row
// of memory to make.
#pragma once

#include <cstdint>
#include <string>

struct BenchImage {
  uint32_t width;
  uint32_t height;
  int colorType;  // PNG_COLOR_TYPE_RGB or PNG_COLOR_TYPE_RGB_ALPHA
  bool interlaced;
  int compressionLevel;
};

// Writes a smooth pattern with a little noise, so that it compresses as a
// photograph rather than as a flat fill; false when the file cannot be written.
bool WriteBenchImage(const std::string& path, const BenchImage& image);

// The red, green and blue of pixel (x, y) of a screen-like image: flat
// windows with title bars on a flat desktop, and lines of dark text on their
// light content, as screenshots compress.
void ScreenPixel(uint32_t x, uint32_t y, uint8_t rgb[3]);
