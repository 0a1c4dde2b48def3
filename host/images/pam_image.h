// Netpbm images: reading PAM (P7) and the binary PNM formats P4, P5 and P6,
// and writing PAM. Samples are held as 8-bit values.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

enum class ImageKind {
  kBlackAndWhite,  // one sample per pixel: 0 black, 1 white
  kGrayscale,
  kGrayscaleAlpha,
  kRgb,
  kRgbAlpha,
};

int ChannelCount(ImageKind kind);
bool HasAlphaChannel(ImageKind kind);
bool HasColorChannels(ImageKind kind);
const char* TupleTypeName(ImageKind kind);

struct PnmImage {
  ImageKind kind = ImageKind::kGrayscale;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> samples;  // rows top first, ChannelCount samples per pixel

  size_t PixelCount() const { return size_t{width} * height; }
  const uint8_t* Pixel(size_t index) const { return &samples[index * ChannelCount(kind)]; }
};

// Throws CInputProblem for a malformed, truncated or unsupported input.
// Samples of other maxvals are scaled to 0..255 (rounded); bitmaps keep 0 and 1.
PnmImage ParsePnm(std::span<const uint8_t> data);

// The header of a PAM file at maxval 255, or 1 for a black-and-white image.
std::string FormatPamHeader(ImageKind kind, uint32_t width, uint32_t height);
// The whole PAM file of an image.
std::vector<uint8_t> FormatPam(const PnmImage& image);
