/*
 * Computes each sample from its position and channel alone, so the rows of an interlaced image can
 * be made again for each pass instead of being stored. WriteBenchImage owns the file and the
 * libpng structs, and WriteRows makes the calls that may jump back on an error. Either one's
 * failure comes back as false.
 */
#include "bench_images.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

uint8_t PatternSample(uint32_t x, uint32_t y, int channel) {
  // A gradient per channel plus a cheap hash as noise in the low bits.
  uint32_t hash = (x * 73856093u) ^ (y * 19349663u) ^ (static_cast<uint32_t>(channel) * 83492791u);
  // x = 160, y = 0, channel 1 gives 224 / 16 = 14, plus noise of 0 to 7.
  return static_cast<uint8_t>((x + 2 * y + 64 * channel) / 16 + (hash >> 29));
}

void FillRow(std::vector<png_byte>& row, uint32_t y, const BenchImage& image, int channels) {
  for (uint32_t x = 0; x < image.width; ++x) {
    for (int c = 0; c < channels; ++c) row[size_t{x} * channels + c] = PatternSample(x, y, c);
  }
}

// libpng's writing between its own setjmp frame and the caller's objects.
bool WriteRows(png_structp png, png_infop info, FILE* file, const BenchImage& image) {
  const int channels = image.colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3;
  // Built before setjmp, so that a libpng error returns through this frame and frees it.
  std::vector<png_byte> row(size_t{image.width} * channels);
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_compression_level(png, image.compressionLevel);
  png_set_IHDR(png, info, image.width, image.height, 8, image.colorType,
               image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (uint32_t y = 0; y < image.height; ++y) {
      FillRow(row, y, image, channels);
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool WriteBenchImage(const std::string& path, const BenchImage& image) {
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  const bool written = info != nullptr && WriteRows(png, info, file.get(), image);
  // Runs after success and failure alike; a null png is ignored.
  png_destroy_write_struct(&png, &info);
  // Flushing brings out write errors that the closer, which drops fclose's result, would hide.
  return written && std::fflush(file.get()) == 0;
}
