/*
 * Converts pixel rows between netpbm samples and the host data types, one row at a time.
 * CHostRowEncoder writes rows until a pixel does not fit the type; from then on it only counts
 * colours, so that Finish, called after the last row, can throw the problem along with the types
 * that would take the image. EncodeImage drives it over a whole image. CHostRowDecoder goes the
 * other way: it expands colours into a one-row buffer of its own, then copies them out,
 * interleaved with alpha where the kind has it.
 */
#include "host/images/image_conversion.h"

#include <algorithm>
#include <cstring>

#include "host/host_failure.h"
#include "host/images/palette_builder.h"
#include "records/host_data_type.h"

namespace {

// The order here is the order in which TypesThatFit lists the names. DefaultWriteType looks up
// bw1, gray8 and rgb24 without testing for nullptr, so those names must stay.
constexpr WriteType kWriteTypes[] = {
    {"rgb24", HDT_RGB24, true},    {"rgb16", HDT_RGB16, true},    {"gray8", HDT_GRAY8, true},
    {"index8", HDT_INDEX8, false}, {"index4", HDT_INDEX4, false}, {"bw1", HDT_BW1, false},
};

constexpr uint8_t kBlackAndWhiteThreshold = 128;

// Meaningful only for the indexed types: anything other than HDT_INDEX4 gets 256.
size_t PaletteLimit(uint32_t dataType) { return dataType == HDT_INDEX4 ? 16 : 256; }

bool IsGreyType(uint32_t dataType) { return dataType == HDT_GRAY8 || dataType == HDT_BW1; }
bool IsIndexedType(uint32_t dataType) { return dataType == HDT_INDEX8 || dataType == HDT_INDEX4; }

// Whether a type takes an image of these colours: a grey type a grey image, an
// indexed type one whose colours fit its palette, and only a type that carries
// alpha an image whose alpha is kept.
bool TypeTakes(const WriteType& type, const CColorCount& colors, bool withAlpha) {
  if (withAlpha && !type.carriesAlpha) return false;
  if (IsGreyType(type.dataType)) return colors.AllGrey();
  if (IsIndexedType(type.dataType)) return colors.Count() <= PaletteLimit(type.dataType);
  return true;
}

// Every type that takes an image of these colours, as a user reads them:
// "rgb24, rgb16 or index8".
std::string TypesThatFit(const CColorCount& colors, bool withAlpha) {
  std::vector<std::string> names;
  for (const WriteType& type : kWriteTypes) {
    if (TypeTakes(type, colors, withAlpha)) names.push_back(type.name);
  }
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    // The first name is tested before the last, so a single name gets no " or ". The list is never
    // empty, because rgb24 takes any colours, with or without alpha.
    text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  }
  return text;
}

uint16_t HiColorValue(RgbColor c) {
  // Five bits per channel, red highest and the top bit clear: (255, 128, 8) becomes 31 << 10 | 16
  // << 5 | 1 = 0x7E01. The low three bits of each sample are lost.
  return static_cast<uint16_t>(((c.red >> 3) << 10) | ((c.green >> 3) << 5) | (c.blue >> 3));
}

// The red, green and blue samples of a row of RGB_ALPHA samples, in one pass over the row.
void CopyColorSamples(const uint8_t* source, uint32_t width, uint8_t* row) {
  for (size_t x = 0; x < width; ++x, source += 4, row += 3) {
    row[0] = source[0];
    row[1] = source[1];
    row[2] = source[2];
  }
}

// Only the grey and RGB24 types can yield a kind with alpha; for the others hasAlpha is ignored,
// and DecodeRow then never reads the alpha row. HDT_RGB16 has no case, so it is refused like an
// unknown type.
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

// The match is exact, including case. The pointer leads into the static table, so it stays valid
// and must not be freed.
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

CHostRowEncoder::CHostRowEncoder(ImageKind kind, uint32_t width, const WriteType& type,
                                 bool keepAlpha)
    : m_kind(kind), m_width(width), m_type(type), m_withAlpha(keepAlpha && HasAlphaChannel(kind)) {
  // PaletteIndex dereferences m_palette unchecked, which holds because this test covers the same
  // two types that lead to it.
  if (type.dataType == HDT_INDEX8 || type.dataType == HDT_INDEX4) {
    m_palette.emplace(PaletteLimit(type.dataType));
  }
}

// True when the samples already have the row's byte layout. Kinds with alpha are excluded because
// their alpha samples lie between the colours.
bool CHostRowEncoder::SamplesAreColorRow() const {
  return (m_type.dataType == HDT_RGB24 && m_kind == ImageKind::kRgb) ||
         (m_type.dataType == HDT_GRAY8 && m_kind == ImageKind::kGrayscale);
}

void CHostRowEncoder::EncodeRow(const uint8_t* samples, int32_t y, HostRows& rows) {
  // Runs its body once, at the first row that fails, since m_problem is set from then on. Earlier
  // rows are not seen again, so their colours must be added to m_colors here or the types
  // suggested by Finish would ignore them.
  if (m_problem.empty() && !EncodeColorRow(samples, y, rows.ColorRow(y))) {
    // The colours so far: grey levels, or the full palette.
    for (size_t level = 0; level < m_greysSeen.size(); ++level) {
      if (m_greysSeen[level]) m_colors.Add({uint8_t(level), uint8_t(level), uint8_t(level)});
    }
    if (m_palette) {
      for (const RgbColor& color : m_palette->Palette()) m_colors.Add(color);
    }
  }
  // The failing row is counted from its start, as is each later row. The rows are left incomplete,
  // which does no harm because Finish throws.
  if (!m_problem.empty()) {
    CountColors(samples);
    return;
  }
  if (!m_withAlpha) return;
  const size_t channels = static_cast<size_t>(ChannelCount(m_kind));
  uint8_t* alpha = rows.AlphaRow(y);
  // Alpha is the last sample of each pixel: with four channels it is read from offsets 3, 7, 11
  // and so on.
  const uint8_t* source = samples + channels - 1;
  for (uint32_t x = 0; x < m_width; ++x, source += channels) alpha[x] = *source;
}

// Call it after the last row, or the suggestion rests on only part of the colours. For index4 and
// an image of 20 colours, not all grey and without alpha kept, the message ends "(write it as
// rgb24, rgb16 or index8)". Types without a palette return an empty one.
std::vector<RgbColor> CHostRowEncoder::Finish() const {
  if (!m_problem.empty()) {
    throw CInputProblem(m_problem + " (write it as " + TypesThatFit(m_colors, m_withAlpha) + ")");
  }
  return m_palette ? m_palette->Palette() : std::vector<RgbColor>();
}

// False, with the problem noted, at the first pixel that does not fit the type.
bool CHostRowEncoder::EncodeColorRow(const uint8_t* samples, int32_t y, uint8_t* row) {
  const size_t channels = static_cast<size_t>(ChannelCount(m_kind));
  if (SamplesAreColorRow()) {
    std::memcpy(row, samples, size_t{m_width} * channels);
    return true;
  }
  if (m_type.dataType == HDT_RGB24 && m_kind == ImageKind::kRgbAlpha) {
    CopyColorSamples(samples, m_width, row);
    return true;
  }
  // kRgb and kRgbAlpha images bound for HDT_RGB24 have returned above, so its case below serves
  // the remaining kinds.
  const uint8_t* pixel = samples;
  for (uint32_t x = 0; x < m_width; ++x, pixel += channels) {
    switch (m_type.dataType) {
      case HDT_RGB24: {
        RgbColor c = SampleColor(m_kind, pixel);
        row[3 * x] = c.red;
        row[3 * x + 1] = c.green;
        row[3 * x + 2] = c.blue;
        break;
      }
      case HDT_RGB16: {
        uint16_t v = HiColorValue(SampleColor(m_kind, pixel));
        // The low byte goes first, whatever the byte order of the machine.
        row[2 * x] = static_cast<uint8_t>(v);
        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
        break;
      }
      case HDT_GRAY8:
      case HDT_BW1: {
        std::optional<uint8_t> level = GreyLevel(pixel, x, y);
        if (!level) return false;
        if (m_type.dataType == HDT_GRAY8) {
          row[x] = *level;
        } else if (*level >= kBlackAndWhiteThreshold) {
          // The leftmost pixel is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1. Bits
          // are only ever set, so the row must arrive zeroed, as AllocateHostRows leaves it.
          row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
        break;
      }
      case HDT_INDEX8:
      case HDT_INDEX4: {
        std::optional<uint8_t> index = PaletteIndex(pixel);
        if (!index) return false;
        // An index4 pixel takes a whole byte, just as index8 does, so both need m_width bytes in
        // the row.
        row[x] = *index;
        break;
      }
    }
  }
  return true;
}

// The grey level of a pixel; nothing, with the problem noted, for a colour pixel.
std::optional<uint8_t> CHostRowEncoder::GreyLevel(const uint8_t* pixel, uint32_t x, int32_t y) {
  const RgbColor c = SampleColor(m_kind, pixel);
  if (c.red != c.green || c.green != c.blue) {
    m_problem = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") has colour; " +
                m_type.name + " takes grey images only";
    return std::nullopt;
  }
  // Remembered for EncodeRow, which turns the levels into colours if a later pixel fails.
  m_greysSeen.set(c.red);
  return c.red;
}

std::optional<uint8_t> CHostRowEncoder::PaletteIndex(const uint8_t* pixel) {
  // The palette fills up as new colours are met, and its order is what Finish returns. No index
  // comes back once a new colour finds it full.
  std::optional<uint8_t> index = m_palette->IndexOf(SampleColor(m_kind, pixel));
  if (!index) {
    m_problem = "the image has more than " + std::to_string(PaletteLimit(m_type.dataType)) +
                " colours, too many for " + m_type.name;
  }
  return index;
}

void CHostRowEncoder::CountColors(const uint8_t* samples) {
  const size_t channels = static_cast<size_t>(ChannelCount(m_kind));
  // Stopping early saves work on images with many colours, but kEnough must stay above 256: past
  // that count neither palette fits, and the colours cannot all be grey, as there are only 256
  // grey levels.
  for (uint32_t x = 0; x < m_width && m_colors.Count() < CColorCount::kEnough; ++x) {
    m_colors.Add(SampleColor(m_kind, samples + x * channels));
  }
}

EncodedImage EncodeImage(const PnmImage& image, const WriteType& type, bool keepAlpha) {
  CHostRowEncoder encoder(image.kind, image.width, type, keepAlpha);
  EncodedImage encoded;
  // A 32-bit width or height of 2^31 or more turns negative in the cast and is refused as not
  // positive. The alpha plane follows the encoder's decision, so EncodeRow finds one whenever it
  // writes alpha.
  encoded.rows = AllocateHostRows(type.dataType, BitsPerPixel(type.dataType),
                                  static_cast<int32_t>(image.width),
                                  static_cast<int32_t>(image.height), encoder.WithAlpha());
  for (int32_t y = 0; y < encoded.rows.height; ++y) {
    encoder.EncodeRow(image.Pixel(size_t(y) * image.width), y, encoded.rows);
  }
  encoded.palette = encoder.Finish();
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

// The bytes for decoding one row: the colour buffer plus the finished row. RGB24 with alpha at
// width 100 takes 100 * (3 + 4) = 700. The channel arithmetic must match the constructor's.
uint64_t CHostRowDecoder::RowMemory(uint32_t dataType, int32_t width, bool hasAlpha) {
  const ImageKind kind = DecodedKind(dataType, hasAlpha);
  const int colorChannels = HasAlphaChannel(kind) ? ChannelCount(kind) - 1 : ChannelCount(kind);
  return uint64_t(width) * uint64_t(colorChannels + ChannelCount(kind));
}

void CHostRowDecoder::DecodeRow(const uint8_t* color, const uint8_t* alpha, int32_t y,
                                uint8_t* out) {
  // Colours are decoded first, so a bad palette index throws before out is touched. out must hold
  // the width times the kind's channel count, in bytes.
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
    // The length comes from the buffer, so it covers the pixels alone: 3 bytes each for RGB24, 1
    // for grey.
    std::memcpy(m_colors.data(), row, m_colors.size());
    return;
  }
  for (int32_t x = 0; x < m_width; ++x) {
    uint8_t* pixel = m_colors.data() + size_t(x) * m_colorChannels;
    switch (m_dataType) {
      case HDT_BW1:
        // Gives a sample of 0 or 1, not 0 or 255. It mirrors the encoder's bit order: x = 10 reads
        // byte 1 shifted right by 5.
        pixel[0] = (row[x / 8] >> (7 - x % 8)) & 1;
        break;
      case HDT_INDEX4:
      case HDT_INDEX8: {
        // The index comes from the image, so it is tested before use: with 16 entries, 15 is the
        // last accepted, and an empty palette refuses every pixel.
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
