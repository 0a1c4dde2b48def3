#include "host/images/image_conversion.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/host_failure.h"
#include "host/images/palette_builder.h"
#include "records/host_data_type.h"

namespace {

constexpr WriteType kWriteTypes[] = {
    {"rgb24", HDT_RGB24, true},    {"rgb16", HDT_RGB16, true},    {"gray8", HDT_GRAY8, true},
    {"index8", HDT_INDEX8, false}, {"index4", HDT_INDEX4, false}, {"bw1", HDT_BW1, false},
};

constexpr uint8_t kBlackAndWhiteThreshold = 128;

size_t PaletteLimit(uint32_t dataType) { return dataType == HDT_INDEX4 ? 16 : 256; }

bool IsGreyType(uint32_t dataType) { return dataType == HDT_GRAY8 || dataType == HDT_BW1; }
bool IsIndexedType(uint32_t dataType) { return dataType == HDT_INDEX8 || dataType == HDT_INDEX4; }

// The first pixel that has colour; nothing for a grey image.
std::optional<size_t> FirstColourPixel(const PnmImage& image) {
  if (!HasColorChannels(image.kind)) return std::nullopt;
  for (size_t pixel = 0; pixel < image.PixelCount(); ++pixel) {
    RgbColor c = PixelColor(image, pixel);
    if (c.red != c.green || c.green != c.blue) return pixel;
  }
  return std::nullopt;
}

// Whether a type takes the image: a grey type a grey image, an indexed type
// one whose colours fit its palette, and only a type that carries alpha an
// image whose alpha is kept.
bool TypeTakes(const WriteType& type, const PnmImage& image, bool withAlpha) {
  if (withAlpha && !type.carriesAlpha) return false;
  if (IsGreyType(type.dataType)) return !FirstColourPixel(image);
  if (IsIndexedType(type.dataType))
    return BuildPalette(image, PaletteLimit(type.dataType)).has_value();
  return true;
}

// Every type that takes the image, as a user reads them: "rgb24, rgb16 or index8".
std::string TypesThatFit(const PnmImage& image, bool withAlpha) {
  std::vector<std::string> names;
  for (const WriteType& type : kWriteTypes) {
    if (TypeTakes(type, image, withAlpha)) names.push_back(type.name);
  }
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  }
  return text;
}

void RefuseColourForGreyType(const PnmImage& image, const WriteType& type, bool withAlpha) {
  if (std::optional<size_t> pixel = FirstColourPixel(image)) {
    throw CInputProblem("pixel (" + std::to_string(*pixel % image.width) + ", " +
                        std::to_string(*pixel / image.width) + ") has colour; " + type.name +
                        " takes grey images only (write it as " + TypesThatFit(image, withAlpha) +
                        ")");
  }
}

// The grey level of a pixel of a grey image.
uint8_t GreyLevel(const PnmImage& image, size_t pixel) { return PixelColor(image, pixel).red; }

uint16_t HiColorValue(RgbColor c) {
  return static_cast<uint16_t>(((c.red >> 3) << 10) | ((c.green >> 3) << 5) | (c.blue >> 3));
}

// The red, green and blue samples of row y of a colour image, in one pass over the row.
void CopyColorSamples(const PnmImage& image, int32_t y, uint8_t* row) {
  const size_t channels = static_cast<size_t>(ChannelCount(image.kind));
  const uint8_t* source = image.Pixel(size_t(y) * image.width);
  if (channels == 3) {
    std::memcpy(row, source, image.width * 3);
    return;
  }
  for (size_t x = 0; x < image.width; ++x, source += channels, row += 3) {
    row[0] = source[0];
    row[1] = source[1];
    row[2] = source[2];
  }
}

void EncodeColorRow(const PnmImage& image, const WriteType& type, const IndexedPixels* indexed,
                    int32_t y, uint8_t* row) {
  if (type.dataType == HDT_RGB24 && HasColorChannels(image.kind)) {
    CopyColorSamples(image, y, row);
    return;
  }
  size_t first = size_t(y) * image.width;
  for (size_t x = 0; x < image.width; ++x) {
    size_t pixel = first + x;
    switch (type.dataType) {
      case HDT_RGB24: {
        RgbColor c = PixelColor(image, pixel);
        row[3 * x] = c.red;
        row[3 * x + 1] = c.green;
        row[3 * x + 2] = c.blue;
        break;
      }
      case HDT_RGB16: {
        uint16_t v = HiColorValue(PixelColor(image, pixel));
        row[2 * x] = static_cast<uint8_t>(v);
        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        break;
      }
      case HDT_GRAY8:
        row[x] = GreyLevel(image, pixel);
        break;
      case HDT_INDEX8:
      case HDT_INDEX4:
        row[x] = indexed->indexes[pixel];
        break;
      case HDT_BW1:
        if (GreyLevel(image, pixel) >= kBlackAndWhiteThreshold) {
          row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
        break;
    }
  }
}

ImageKind DecodedKind(uint32_t dataType, bool hasAlpha) {
  switch (dataType) {
    case HDT_BW1:
      return ImageKind::kBlackAndWhite;
    case HDT_GRAY8:
      return hasAlpha ? ImageKind::kGrayscaleAlpha : ImageKind::kGrayscale;
    case HDT_RGB24:
      return hasAlpha ? ImageKind::kRgbAlpha : ImageKind::kRgb;
    case HDT_INDEX4:
    case HDT_INDEX8:
      return ImageKind::kRgb;
  }
  throw CInputProblem("the module reads it as data type " + std::to_string(dataType) +
                      ", which the host cannot show");
}

}  // namespace

std::span<const WriteType> WriteTypes() { return kWriteTypes; }

const WriteType* FindWriteType(const std::string& name) {
  auto it = std::find_if(std::begin(kWriteTypes), std::end(kWriteTypes),
                         [&](const WriteType& t) { return name == t.name; });
  return it == std::end(kWriteTypes) ? nullptr : it;
}

const WriteType& DefaultWriteType(ImageKind kind) {
  switch (kind) {
    case ImageKind::kBlackAndWhite:
      return *FindWriteType("bw1");
    case ImageKind::kGrayscale:
    case ImageKind::kGrayscaleAlpha:
      return *FindWriteType("gray8");
    case ImageKind::kRgb:
    case ImageKind::kRgbAlpha:
      break;
  }
  return *FindWriteType("rgb24");
}

EncodedImage EncodeImage(const PnmImage& image, const WriteType& type, bool keepAlpha) {
  bool withAlpha = keepAlpha && HasAlphaChannel(image.kind);
  if (IsGreyType(type.dataType)) RefuseColourForGreyType(image, type, withAlpha);
  EncodedImage encoded;
  encoded.rows = AllocateHostRows(type.dataType, BitsPerPixel(type.dataType),
                                  static_cast<int32_t>(image.width),
                                  static_cast<int32_t>(image.height), withAlpha);
  std::optional<IndexedPixels> indexed;
  if (IsIndexedType(type.dataType)) {
    indexed = BuildPalette(image, PaletteLimit(type.dataType));
    if (!indexed) {
      throw CInputProblem("the image has more than " + std::to_string(PaletteLimit(type.dataType)) +
                          " colours, too many for " + type.name + " (write it as " +
                          TypesThatFit(image, withAlpha) + ")");
    }
    encoded.palette = indexed->palette;
  }
  HostRows& rows = encoded.rows;
  const size_t channels = static_cast<size_t>(ChannelCount(image.kind));
  for (int32_t y = 0; y < rows.height; ++y) {
    EncodeColorRow(image, type, indexed ? &*indexed : nullptr, y, rows.ColorRow(y));
    if (!withAlpha) continue;
    uint8_t* alpha = rows.AlphaRow(y);
    const uint8_t* source = image.Pixel(size_t(y) * image.width) + channels - 1;
    for (int32_t x = 0; x < rows.width; ++x, source += channels) alpha[x] = *source;
  }
  return encoded;
}

CHostRowDecoder::CHostRowDecoder(uint32_t dataType, int32_t width, bool hasAlpha,
                                 std::vector<RgbColor> palette)
    : m_dataType(dataType),
      m_width(width),
      m_kind(DecodedKind(dataType, hasAlpha)),
      m_colorChannels(HasAlphaChannel(m_kind) ? ChannelCount(m_kind) - 1 : ChannelCount(m_kind)),
      m_palette(std::move(palette)) {
  m_colors.Allocate(size_t(width) * m_colorChannels);
}

uint64_t CHostRowDecoder::RowMemory(uint32_t dataType, int32_t width, bool hasAlpha) {
  const ImageKind kind = DecodedKind(dataType, hasAlpha);
  const int colorChannels = HasAlphaChannel(kind) ? ChannelCount(kind) - 1 : ChannelCount(kind);
  return uint64_t(width) * uint64_t(colorChannels + ChannelCount(kind));
}

void CHostRowDecoder::DecodeRow(const uint8_t* color, const uint8_t* alpha, int32_t y,
                                uint8_t* out) {
  DecodeColorRow(color, y);
  if (!HasAlphaChannel(m_kind)) {
    std::memcpy(out, m_colors.data(), m_colors.size());
    return;
  }
  // Written out per channel count: a copy of a pixel's variable count of
  // samples would be a library call per pixel.
  const uint8_t* colors = m_colors.data();
  if (m_colorChannels == 3) {
    for (int32_t x = 0; x < m_width; ++x, colors += 3, out += 4) {
      out[0] = colors[0];
      out[1] = colors[1];
      out[2] = colors[2];
      out[3] = alpha[x];
    }
  } else {
    for (int32_t x = 0; x < m_width; ++x, out += 2) {
      out[0] = colors[x];
      out[1] = alpha[x];
    }
  }
}

void CHostRowDecoder::DecodeColorRow(const uint8_t* row, int32_t y) {
  // The samples of an RGB or grey row are the row itself.
  if (m_dataType == HDT_RGB24 || m_dataType == HDT_GRAY8) {
    std::memcpy(m_colors.data(), row, m_colors.size());
    return;
  }
  for (int32_t x = 0; x < m_width; ++x) {
    uint8_t* pixel = m_colors.data() + size_t(x) * m_colorChannels;
    switch (m_dataType) {
      case HDT_BW1:
        pixel[0] = (row[x / 8] >> (7 - x % 8)) & 1;
        break;
      case HDT_INDEX4:
      case HDT_INDEX8: {
        if (row[x] >= m_palette.size()) {
          throw CInputProblem("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                              ") has palette index " + std::to_string(row[x]) + ", beyond the " +
                              std::to_string(m_palette.size()) + "-entry palette");
        }
        const RgbColor& c = m_palette[row[x]];
        pixel[0] = c.red;
        pixel[1] = c.green;
        pixel[2] = c.blue;
        break;
      }
    }
  }
}
