/*
 * Decodes a PNG held in memory in four stages that must run in this order. ReadChunks fills a
 * Header and joins the compressed data, Inflate expands it to a size worked out from that header,
 * PlaceSamples undoes the row filters and puts each sample at its pixel, and BuildHostRows turns
 * the samples into the output rows. A plain image is treated as an interlaced one with a single
 * pass, so the same loops serve both. Each fallible stage returns false with a reason in *error,
 * which ends the decoding.
 */
#include "support/reference_png.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "support/png_builder.h"

namespace {

constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
// Larger images are not needed by any test and would only risk exhausting memory.
constexpr uint64_t kMaxSamples = uint64_t{1} << 28;

// One interlace pass: its first pixel is (x0, y0), and its pixels lie dx columns and dy rows
// apart.
struct Pass {
  uint32_t x0, y0, dx, dy;
};
// In the order in which the passes are stored in the data. Together they cover each pixel exactly
// once, so PlaceSamples writes no pixel twice.
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
constexpr Pass kWholeImage = {0, 0, 1, 1};

// The bytes are widened to uint32_t before the shift, because a byte promoted to int could
// overflow into the sign at << 24.
uint32_t ReadBigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// SampleAt depends on this check: with a depth of 3, say, a sample could straddle two bytes and
// the shift there would become negative.
bool ValidDepth(int colorType, int bitDepth) {
  switch (colorType) {
    case 0:
      return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case 3:
      return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case 2:
    case 4:
    case 6:
      return bitDepth == 8 || bitDepth == 16;
    default:
      return false;
  }
}

// Number of pixels a pass has along one axis, rounded up. With start 4 and step 8, a size of 5
// gives (5 - 4 + 7) / 8 = 1, while a size of 4 gives 0; the comparison keeps the unsigned
// subtraction from wrapping.
uint32_t PassExtent(uint32_t size, uint32_t start, uint32_t step) {
  return size > start ? (size - start + step - 1) / step : 0;
}

struct Header {
  uint32_t width = 0, height = 0;
  int bitDepth = 0, colorType = 0, interlace = 0;
  int BitsPerPixel() const { return bitDepth * PngChannels(colorType); }
  // Rows are padded to whole bytes: 5 pixels of 4 bits are 20 bits, so 3 bytes. The filter byte
  // before each row is not counted.
  uint64_t StoredRowBytes(uint32_t pixels) const {
    return (uint64_t{pixels} * BitsPerPixel() + 7) / 8;
  }
};

// Walks the chunks, checking every CRC; collects IHDR and the joined IDAT data.
bool ReadChunks(const std::vector<uint8_t>& file, Header* header, std::vector<uint8_t>* idat,
                std::string* error) {
  if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) {
    *error = "no PNG signature";
    return false;
  }
  size_t pos = 8;
  bool haveHeader = false;
  // Once some IDAT data is collected, the first chunk of another type ends the loop, so neither an
  // IEND chunk nor the CRC of a later chunk is needed.
  while (true) {
    // The image is complete with its last IDAT; whatever follows is not needed.
    if (!idat->empty() && (file.size() - pos < 8 || std::memcmp(&file[pos + 4], "IDAT", 4) != 0)) {
      break;
    }
    // A chunk takes at least 12 bytes: length, type and CRC of 4 each. Passing this check also
    // keeps the subtraction in the next one from wrapping.
    if (file.size() - pos < 12) {
      *error = "file ends inside a chunk";
      return false;
    }
    uint32_t length = ReadBigEndian32(&file[pos]);
    if (length > file.size() - pos - 12) {
      *error = "file ends inside a chunk";
      return false;
    }
    const uint8_t* type = &file[pos + 4];
    const uint8_t* data = type + 4;
    // The CRC covers the type and the data but not the length field, hence 4 + length bytes from
    // type.
    uint32_t crc = crc32(0, type, 4 + length);
    if (crc != ReadBigEndian32(data + length)) {
      *error = "CRC mismatch";
      return false;
    }
    if (std::memcmp(type, "IHDR", 4) == 0) {
      if (length != 13) {
        *error = "bad IHDR";
        return false;
      }
      header->width = ReadBigEndian32(data);
      header->height = ReadBigEndian32(data + 4);
      header->bitDepth = data[8];
      header->colorType = data[9];
      header->interlace = data[12];
      haveHeader = true;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      idat->insert(idat->end(), data, data + length);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      break;
    }
    pos += 12 + size_t{length};
  }
  // Checked after the loop, so that a file without any IHDR is refused here as well. From here on
  // the sizes are nonzero, the depth suits the colour type and interlace is 0 or 1.
  if (!haveHeader || header->width == 0 || header->height == 0 ||
      !ValidDepth(header->colorType, header->bitDepth) || header->interlace > 1) {
    *error = "bad image header";
    return false;
  }
  return true;
}

// Expands the joined data into a buffer of exactly expected bytes, which PlaceSamples then indexes
// without further bounds checks.
bool Inflate(const std::vector<uint8_t>& compressed, uint64_t expected, std::vector<uint8_t>* out,
             std::string* error) {
  out->assign(expected, 0);
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    *error = "inflateInit failed";
    return false;
  }
  stream.next_in = const_cast<Bytef*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  stream.next_out = out->data();
  stream.avail_out = static_cast<uInt>(out->size());
  int status = inflate(&stream, Z_FINISH);
  uint64_t produced = stream.total_out;
  inflateEnd(&stream);
  // The byte count decides: a stream that stops short fails, while one that has filled the buffer
  // passes even if inflate did not report its end. Corrupt data gives another status and fails.
  if ((status != Z_STREAM_END && status != Z_BUF_ERROR && status != Z_OK) || produced != expected) {
    *error = "image data does not inflate to the image's size";
    return false;
  }
  return true;
}

// Picks whichever of a (left), b (above) and c (above left) is nearest to a + b - c. Ties go to a,
// then b, and this order must stay. For 10, 20 and 15 the estimate is 15, so c is chosen.
uint8_t Paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = p > a ? p - a : a - p;
  int pb = p > b ? p - b : b - p;
  int pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  if (pb <= pc) return static_cast<uint8_t>(b);
  return static_cast<uint8_t>(c);
}

// Reverses the row filter of row in place, given the unfiltered previous row (or zeros).
bool Unfilter(int filter, uint8_t* row, const uint8_t* previous, size_t bytes, size_t bpp) {
  // Must run from left to right, since a is read from bytes of this row that are already restored.
  // Left of the first pixel, a and c count as 0.
  for (size_t i = 0; i < bytes; ++i) {
    int a = i >= bpp ? row[i - bpp] : 0;
    int b = previous[i];
    int c = i >= bpp ? previous[i - bpp] : 0;
    switch (filter) {
      case 0:
        break;
      case 1:
        row[i] = static_cast<uint8_t>(row[i] + a);
        break;
      case 2:
        row[i] = static_cast<uint8_t>(row[i] + b);
        break;
      case 3:
        // The sum is taken in int, so it does not wrap at 256: 200 and 100 average to 150.
        row[i] = static_cast<uint8_t>(row[i] + (a + b) / 2);
        break;
      case 4:
        row[i] = static_cast<uint8_t>(row[i] + Paeth(a, b, c));
        break;
      default:
        return false;
    }
  }
  return true;
}

uint16_t SampleAt(const uint8_t* row, uint64_t index, int bitDepth) {
  switch (bitDepth) {
    case 16:
      return static_cast<uint16_t>((row[2 * index] << 8) | row[2 * index + 1]);
    case 8:
      return row[index];
    default: {
      // Packed samples start at the high bit of a byte. With 2 bits, sample 5 begins at bit 10, so
      // it is in byte 1, shifted right by 8 - 2 - 2 = 4.
      uint64_t bit = index * bitDepth;
      int shift = 8 - bitDepth - static_cast<int>(bit % 8);
      return static_cast<uint16_t>((row[bit / 8] >> shift) & ((1 << bitDepth) - 1));
    }
  }
}

// Unfilters the passes in data and places every sample at its pixel in samples.
bool PlaceSamples(const Header& h, std::vector<uint8_t>& data, std::vector<uint16_t>* samples,
                  std::string* error) {
  const int channels = PngChannels(h.colorType);
  // The filters work on bytes, so the distance to the pixel on the left is rounded up to at least
  // one: 4 bits per pixel give 1, 48 bits give 6.
  const size_t bpp = static_cast<size_t>((h.BitsPerPixel() + 7) / 8);
  const Pass* passes = h.interlace ? kAdam7 : &kWholeImage;
  const int passCount = h.interlace ? 7 : 1;
  size_t pos = 0;
  for (int p = 0; p < passCount; ++p) {
    const Pass& pass = passes[p];
    uint32_t pw = PassExtent(h.width, pass.x0, pass.dx);
    uint32_t ph = PassExtent(h.height, pass.y0, pass.dy);
    // An empty pass has no bytes in the data, not even filter bytes. DecodeReferencePng counts the
    // same way, and the two must agree.
    if (pw == 0 || ph == 0) continue;
    size_t rowBytes = static_cast<size_t>(h.StoredRowBytes(pw));
    // Each pass starts again from a row of zeros; its first row does not refer to the pass before.
    std::vector<uint8_t> previous(rowBytes, 0);
    for (uint32_t y = 0; y < ph; ++y) {
      uint8_t* row = &data[pos + 1];
      if (!Unfilter(data[pos], row, previous.data(), rowBytes, bpp)) {
        *error = "unknown row filter";
        return false;
      }
      for (uint32_t x = 0; x < pw; ++x) {
        // For the pass {4, 0, 8, 8} in an image 16 wide, x = 1 and y = 1 mean column 12 of row 8,
        // pixel 8 * 16 + 12 = 140.
        uint64_t pixel = uint64_t{pass.y0 + y * pass.dy} * h.width + pass.x0 + x * pass.dx;
        for (int c = 0; c < channels; ++c) {
          (*samples)[pixel * channels + c] = SampleAt(row, uint64_t{x} * channels + c, h.bitDepth);
        }
      }
      // The next row's filter needs the restored bytes, so the copy follows Unfilter.
      std::memcpy(previous.data(), row, rowBytes);
      pos += rowBytes + 1;
    }
  }
  return true;
}

// A grey, colour or index sample as the host receives it.
uint8_t HostSample(uint16_t value, const Header& h) {
  // Palette indexes are not brightness values and must not be scaled, whatever their depth.
  if (h.colorType == 3) return static_cast<uint8_t>(value);
  switch (h.bitDepth) {
    case 16:
      return static_cast<uint8_t>(value >> 8);
    case 4:
      // 15 * 17 = 255, so the full 4-bit range spreads evenly over a byte; for 2 bits, 3 * 85 =
      // 255 does the same.
      return static_cast<uint8_t>(value * 17);
    case 2:
      return static_cast<uint8_t>(value * 85);
    default:
      return static_cast<uint8_t>(value);
  }
}

void BuildHostRows(const Header& h, const std::vector<uint16_t>& samples, ReferenceImage* image) {
  const int channels = PngChannels(h.colorType);
  const bool hasAlpha = h.colorType == 4 || h.colorType == 6;
  const int colorChannels = hasAlpha ? channels - 1 : channels;
  // Only 1-bit grey stays packed; 1-bit palette images get one byte per pixel like other palette
  // images.
  const bool bw1 = h.colorType == 0 && h.bitDepth == 1;
  image->colorRowBytes = bw1 ? (size_t{h.width} + 7) / 8 : size_t{h.width} * colorChannels;
  image->colorRows.assign(h.height, std::vector<uint8_t>(image->colorRowBytes, 0));
  if (hasAlpha) image->alphaRows.assign(h.height, std::vector<uint8_t>(h.width, 0));
  for (uint32_t y = 0; y < h.height; ++y) {
    std::vector<uint8_t>& color = image->colorRows[y];
    for (uint32_t x = 0; x < h.width; ++x) {
      const uint16_t* pixel = &samples[(uint64_t{y} * h.width + x) * channels];
      if (bw1) {
        // Relies on the rows starting as zeros. Pixel 9 sets 0x40 in byte 1.
        if (pixel[0] != 0) color[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        continue;
      }
      for (int c = 0; c < colorChannels; ++c) {
        color[size_t{x} * colorChannels + c] = HostSample(pixel[c], h);
      }
      if (hasAlpha) image->alphaRows[y][x] = HostSample(pixel[colorChannels], h);
    }
  }
}

}  // namespace

// The result is assigned only after every check has passed, so a failure leaves *image as it was.
bool DecodeReferencePng(const std::vector<uint8_t>& file, ReferenceImage* image,
                        std::string* error) {
  Header h;
  std::vector<uint8_t> idat;
  if (!ReadChunks(file, &h, &idat, error)) return false;
  const int channels = PngChannels(h.colorType);
  if (uint64_t{h.width} * h.height * channels > kMaxSamples) {
    *error = "image too large for the reference decoder";
    return false;
  }
  // Each stored row has one filter byte in front: 4 rows of 10 one-bit pixels need 4 * (2 + 1) =
  // 12 bytes.
  uint64_t expected = 0;
  for (int p = 0; p < (h.interlace ? 7 : 1); ++p) {
    const Pass& pass = h.interlace ? kAdam7[p] : kWholeImage;
    uint32_t pw = PassExtent(h.width, pass.x0, pass.dx);
    uint32_t ph = PassExtent(h.height, pass.y0, pass.dy);
    if (pw != 0) expected += uint64_t{ph} * (h.StoredRowBytes(pw) + 1);
  }
  std::vector<uint8_t> data;
  if (!Inflate(idat, expected, &data, error)) return false;
  std::vector<uint16_t> samples(uint64_t{h.width} * h.height * channels, 0);
  if (!PlaceSamples(h, data, &samples, error)) return false;
  *image = ReferenceImage{};
  image->width = h.width;
  image->height = h.height;
  image->bitDepth = h.bitDepth;
  image->colorType = h.colorType;
  image->interlaced = h.interlace != 0;
  BuildHostRows(h, samples, image);
  return true;
}

bool DecodeReferencePngFile(const std::string& path, ReferenceImage* image, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open " + path;
    return false;
  }
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return DecodeReferencePng(file, image, error);
}
