// Netpbm images: reading PAM (P7) and the binary PNM formats P4, P5 and P6,
// whole or a row at a time, and writing PAM. Samples are held as 8-bit values.
#pragma once

#include <cstdint>
#include <functional>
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

// Where an input's bytes come from: fills up to size bytes of data and returns
// how many, 0 only at the input's end; throws for a failed read.
using ByteSource = std::function<size_t(uint8_t* data, size_t size)>;

// An input read through a buffer of its own, which can look ahead at the
// first bytes of a file before they are parsed.
class CByteStream {
 public:
  explicit CByteStream(ByteSource source);

  // Up to count (at most kBufferBytes) of the next bytes, left to be read;
  // fewer only at the input's end.
  std::span<const uint8_t> Peek(size_t count);
  // The next byte, left to be read, or -1 at the end.
  int PeekByte();
  // Takes the byte that PeekByte returned.
  void SkipByte() { ++m_next; }
  // Reads up to size bytes into data and returns how many: fewer only at the end.
  size_t Read(uint8_t* data, size_t size);
  // Reads the input to its end, keeping none of it.
  void SkipToEnd();
  // The bytes read so far.
  uint64_t Taken() const { return m_fromSource - (m_end - m_next); }

  static constexpr size_t kBufferBytes = 64 * 1024;
  static constexpr size_t kDirectReadBytes = 4096;

 private:
  size_t ReadFromSource(uint8_t* data, size_t size);
  // Holds at least count bytes from m_next on, unless the input ends first.
  bool Fill(size_t count);

  ByteSource m_source;
  std::vector<uint8_t> m_buffer;
  size_t m_next = 0;  // the first byte of m_buffer not yet taken
  size_t m_end = 0;   // the end of what m_buffer holds
  bool m_ended = false;
  uint64_t m_fromSource = 0;
};

// A netpbm file read a row at a time from a stream, holding no more of it than
// the stream's buffer and a piece of a row (64 KiB each). Throws CInputProblem for a malformed,
// truncated or unsupported input, in the same words and order as ParsePnm: a raster that ends early
// is named so, before a sample beyond MAXVAL and before anything a caller finds wrong with the
// image (RefuseAfterRaster).
class CPnmReader {
 public:
  // Reads and checks the header.
  explicit CPnmReader(CByteStream& stream);

  ImageKind Kind() const { return m_kind; }
  uint32_t Width() const { return m_width; }
  uint32_t Height() const { return m_height; }
  // The 8-bit samples of a row: Width() × ChannelCount(Kind()).
  size_t RowSamples() const { return m_rowSamples; }
  // The bytes of the raster, all rows.
  uint64_t RasterBytes() const { return m_rasterBytes; }

  // The next row's samples into row, which holds RowSamples(). Samples of other
  // maxvals are scaled to 0..255 (rounded); bitmaps keep 0 and 1.
  void ReadRow(uint8_t* row);
  // Reads the rest of the raster, keeping none of it, and throws what is wrong
  // with the file, or else problem.
  [[noreturn]] void RefuseAfterRaster(const std::string& problem);

 private:
  void ReadRaster(uint8_t* data, size_t size);
  [[noreturn]] void RefuseTruncated();

  CByteStream& m_stream;
  ImageKind m_kind = ImageKind::kGrayscale;
  uint32_t m_width = 0, m_height = 0, m_maxval = 0;
  bool m_packedBits = false;  // P4: 8 pixels per byte, 1 black
  uint64_t m_rasterBytes = 0;
  uint64_t m_rowBytes = 0;  // in the file
  size_t m_rowSamples = 0;
  uint64_t m_rasterRead = 0;
  std::vector<uint8_t> m_piece;  // a stretch of a row in the file, for rows that are not samples
};

// The whole image of a file in memory; throws CInputProblem as CPnmReader does.
PnmImage ParsePnm(std::span<const uint8_t> data);

// The header of a PAM file at maxval 255, or 1 for a black-and-white image.
std::string FormatPamHeader(ImageKind kind, uint32_t width, uint32_t height);
// The whole PAM file of an image.
std::vector<uint8_t> FormatPam(const PnmImage& image);
