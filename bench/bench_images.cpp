/*
 * Computes test pictures from pixel coordinates alone, with no stored image and no random state,
 * so every run and every interlace pass sees the same pixels. WriteBenchImage owns the file and
 * the libpng structs and hands them to WriteRows, which fills one row at a time through Sample.
 * ScreenPixel is a separate path that writes no file: it derives a desktop of windows and text
 * from hashes of the window, line and column.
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
  // The top three hash bits add 0 to 7. At x 160, y 0, channel 1 the gradient is 224 / 16 = 14, so
  // the sample is 14 to 21; larger sums wrap at 256.
  return static_cast<uint8_t>((x + 2 * y + 64 * channel) / 16 + (hash >> 29));
}

// The gradient with four bits of noise that has no pattern deflate could find.
uint8_t GrainSample(uint32_t x, uint32_t y, int channel) {
  uint32_t hash = x * 0x9E3779B1u + y * 0x85EBCA77u + static_cast<uint32_t>(channel) * 0xC2B2AE3Du;
  hash ^= hash >> 15;
  hash *= 0x2C1B3C6Du;
  hash ^= hash >> 12;
  return static_cast<uint8_t>((x + 2 * y + 64 * channel) / 16 + (hash >> 28));
}

// Fields of 256 x 192 pixels in one of five colours, every other one with rows
// of dark marks: 10 rows of marks, 10 rows of background.
uint8_t ScreenSample(uint32_t x, uint32_t y, int channel) {
  // Pixel (300, 200) lies in column 1, row 1 of the fields: (1 + 3) % 5 = 4, an even field, so it
  // can carry marks. The brightest background, field 4 in channel 2, is 90 + 120 + 34 = 244 and
  // still fits a byte.
  const uint32_t field = (x / 256 + 3 * (y / 192)) % 5;
  const bool mark = field % 2 == 0 && y % 20 < 10 && (x * 7 + y * 3) % 11 < 4;
  if (mark) return static_cast<uint8_t>(20 + 10 * channel);
  return static_cast<uint8_t>(90 + field * 30 + channel * 17);
}

uint8_t Sample(BenchPattern pattern, uint32_t x, uint32_t y, int channel) {
  switch (pattern) {
    case BenchPattern::kGrain:
      return GrainSample(x, y, channel);
    case BenchPattern::kScreen:
      return ScreenSample(x, y, channel);
    default:
      return PatternSample(x, y, channel);
  }
}

void FillRow(std::vector<png_byte>& row, uint32_t y, const BenchImage& image, int channels) {
  for (uint32_t x = 0; x < image.width; ++x) {
    for (int c = 0; c < channels; ++c) {
      row[size_t{x} * channels + c] = Sample(image.pattern, x, y, c);
    }
  }
}

// libpng's writing between its own setjmp frame and the caller's objects.
bool WriteRows(png_structp png, png_infop info, FILE* file, const BenchImage& image) {
  const int channels = image.colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3;
  // Built before setjmp, so the vector is still alive when a libpng error jumps back, and
  // returning false frees it.
  std::vector<png_byte> row(size_t{image.width} * channels);
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_compression_level(png, image.compressionLevel);
  if (image.paethRows) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
  png_set_IHDR(png, info, image.width, image.height, 8, image.colorType,
               image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Seven passes for Adam7, otherwise one. It follows png_write_info, which is where libpng takes
  // note of the interlacing. Each pass is given every full row and libpng picks out the pixels it
  // needs, so the rows are computed again per pass.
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
  // Also reached when either struct could not be created; libpng accepts the null pointers.
  png_destroy_write_struct(&png, &info);
  // Flushed here because a full disk may show only when buffered bytes go out, and FileCloser
  // drops the result of fclose.
  return written && std::fflush(file.get()) == 0;
}

namespace {

constexpr uint32_t kWindowWidth = 1000, kWindowHeight = 750;  // a tile of the desktop per window
constexpr uint32_t kMargin = 40, kTitleBar = 28;
constexpr uint32_t kLineHeight = 18, kGlyphWidth = 8, kGlyphHeight = 12;

uint32_t Mix(uint32_t a, uint32_t b) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u + (a << 6) + (a >> 2));
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return h ^ (h >> 12);
}

struct Rgb {
  uint8_t r, g, b;
};

constexpr Rgb kDesktop = {58, 110, 165}, kTitle = {0, 84, 166}, kTitleText = {255, 255, 255};
constexpr Rgb kContent = {250, 250, 250}, kText = {30, 30, 30}, kBorder = {120, 120, 120};
constexpr Rgb kLink = {0, 0, 204};

// Whether the pixel (gx, gy) of the glyph in text cell (column, line) is inked:
// a word of 2 to 9 letters, then a space; about a third of a letter's cells inked.
bool Inked(uint32_t column, uint32_t line, uint32_t gx, uint32_t gy) {
  // Ten columns share one hash, hence one word. If word % 8 is 3, columns 0 to 4 hold letters and
  // 5 to 9 stay blank.
  const uint32_t word = Mix(line, column / 10);
  if (column % 10 >= 2 + word % 8) return false;
  if (gx == 0 || gx >= kGlyphWidth - 1 || gy < 2 || gy >= kGlyphHeight - 1) return false;
  // The shape depends only on the letter number, so a letter looks the same wherever it recurs, as
  // in a real font.
  const uint32_t letter = Mix(word, column % 10) % 52;
  return (Mix(letter, gy * kGlyphWidth + gx) & 3) == 0;
}

Rgb ScreenColor(uint32_t x, uint32_t y) {
  const uint32_t wx = x % kWindowWidth, wy = y % kWindowHeight;
  const uint32_t right = kWindowWidth - kMargin, bottom = kWindowHeight - kMargin;
  if (wx < kMargin || wy < kMargin || wx >= right || wy >= bottom) return kDesktop;
  if (wx == kMargin || wy == kMargin || wx == right - 1 || wy == bottom - 1) return kBorder;
  // Cannot wrap below zero: the desktop and border tests above leave only wx and wy of 41 or more.
  const uint32_t cx = wx - kMargin - 1, cy = wy - kMargin - 1;
  const uint32_t window = Mix(x / kWindowWidth, y / kWindowHeight);
  if (cy < kTitleBar) {
    const bool inTitle = cx >= 8 && cx < 8 + 24 * kGlyphWidth && cy >= 8 && cy < 8 + kGlyphHeight;
    return inTitle && Inked((cx - 8) / kGlyphWidth, window, (cx - 8) % kGlyphWidth, cy - 8)
               ? kTitleText
               : kTitle;
  }
  const uint32_t ty = cy - kTitleBar, tx = cx;
  // The left padding, which also keeps tx - 12 below from wrapping.
  if (tx < 12) return kContent;
  const uint32_t line = ty / kLineHeight, column = (tx - 12) / kGlyphWidth;
  // 40 to 114 columns. The content is 918 pixels wide, so column 113 is the last to start inside
  // it and is cut by the border.
  const uint32_t lineLength = 40 + Mix(window, line) % 75;  // ragged right edge
  if (column >= lineLength || ty % kLineHeight >= kGlyphHeight) return kContent;
  // Mixes the window in, so that equal line numbers in different windows get different words.
  const uint32_t key = window * 131 + line;
  if (!Inked(column, key, (tx - 12) % kGlyphWidth, ty % kLineHeight)) return kContent;
  // The same hash Inked takes for the word, so a whole word gets one colour.
  return Mix(key, column / 10) % 9 == 0 ? kLink : kText;
}

}  // namespace

void ScreenPixel(uint32_t x, uint32_t y, uint8_t rgb[3]) {
  const Rgb c = ScreenColor(x, y);
  rgb[0] = c.r;
  rgb[1] = c.g;
  rgb[2] = c.b;
}
