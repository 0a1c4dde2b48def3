#include "host/images/pam_image.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <optional>

#include "framework/checked_size.h"
#include "host/host_failure.h"
#include "host/images/host_rows.h"

namespace {

struct KindInfo {
  ImageKind kind;
  const char* tupleType;
  int channels;
};

constexpr KindInfo kKinds[] = {
    {ImageKind::kBlackAndWhite, "BLACKANDWHITE", 1},
    {ImageKind::kGrayscale, "GRAYSCALE", 1},
    {ImageKind::kGrayscaleAlpha, "GRAYSCALE_ALPHA", 2},
    {ImageKind::kRgb, "RGB", 3},
    {ImageKind::kRgbAlpha, "RGB_ALPHA", 4},
};

const KindInfo& InfoOf(ImageKind kind) {
  for (const KindInfo& info : kKinds) {
    if (info.kind == kind) return info;
  }
  return kKinds[0];
}

const KindInfo* FindTupleType(const std::string& name) {
  for (const KindInfo& info : kKinds) {
    if (name == info.tupleType) return &info;
  }
  return nullptr;
}

// The kind of a PAM image that names none.
const char* TupleTypeOfDepth(uint32_t depth, uint32_t maxval) {
  constexpr const char* kByDepth[] = {"GRAYSCALE", "GRAYSCALE_ALPHA", "RGB", "RGB_ALPHA"};
  if (depth == 1 && maxval == 1) return "BLACKANDWHITE";
  return depth >= 1 && depth <= 4 ? kByDepth[depth - 1] : "";
}

// Walks the header of a netpbm file: tokens, comments and the end of the header.
class CHeaderReader {
 public:
  explicit CHeaderReader(std::span<const uint8_t> data) : m_data(data) {}

  size_t Position() const { return m_pos; }
  bool AtEnd() const { return m_pos >= m_data.size(); }

  // Skips whitespace and '#' comments running to the end of their line.
  void SkipSpaceAndComments() {
    while (!AtEnd()) {
      if (m_data[m_pos] == '#') {
        while (!AtEnd() && m_data[m_pos] != '\n') ++m_pos;
      } else if (IsSpace(m_data[m_pos])) {
        ++m_pos;
      } else {
        return;
      }
    }
  }

  std::string Token() {
    SkipSpaceAndComments();
    std::string token;
    while (!AtEnd() && !IsSpace(m_data[m_pos]) && m_data[m_pos] != '#') {
      token.push_back(static_cast<char>(m_data[m_pos++]));
    }
    return token;
  }

  // The rest of the current line, without its leading spaces and the newline.
  std::string RestOfLine() {
    while (!AtEnd() && m_data[m_pos] != '\n' && IsSpace(m_data[m_pos])) ++m_pos;
    std::string line;
    while (!AtEnd() && m_data[m_pos] != '\n') line.push_back(static_cast<char>(m_data[m_pos++]));
    while (!line.empty() && IsSpace(static_cast<uint8_t>(line.back()))) line.pop_back();
    return line;
  }

  // The single whitespace character that separates the header from the raster.
  void EndHeader() {
    if (AtEnd() || !IsSpace(m_data[m_pos])) throw CInputProblem("header ends without whitespace");
    ++m_pos;
  }

 private:
  static bool IsSpace(uint8_t c) { return std::isspace(c) != 0; }

  std::span<const uint8_t> m_data;
  size_t m_pos = 0;
};

uint32_t ParseHeaderNumber(const std::string& token, const char* what, uint32_t max) {
  uint32_t value = 0;
  const char* end = token.data() + token.size();
  auto [ptr, error] = std::from_chars(token.data(), end, value);
  if (token.empty() || error != std::errc() || ptr != end || value == 0 || value > max) {
    throw CInputProblem(std::string("bad ") + what + " '" + token + "' in the header");
  }
  return value;
}

// Records hold sizes in signed 32-bit fields.
constexpr uint32_t kMaxDimension = INT32_MAX;
constexpr uint32_t kMaxMaxval = 65535;

struct RasterFormat {
  ImageKind kind;
  uint32_t width = 0, height = 0, maxval = 0;
  int channels = 0;         // samples per pixel in the file
  bool packedBits = false;  // P4: 8 pixels per byte, 1 black
};

RasterFormat ReadPnmHeader(CHeaderReader& header, char type) {
  RasterFormat format;
  format.width = ParseHeaderNumber(header.Token(), "width", kMaxDimension);
  format.height = ParseHeaderNumber(header.Token(), "height", kMaxDimension);
  if (type == '4') {
    format.kind = ImageKind::kBlackAndWhite;
    format.maxval = 1;
    format.channels = 1;
    format.packedBits = true;
  } else {
    format.maxval = ParseHeaderNumber(header.Token(), "maxval", kMaxMaxval);
    format.kind = type == '5' ? ImageKind::kGrayscale : ImageKind::kRgb;
    format.channels = type == '5' ? 1 : 3;
  }
  header.EndHeader();
  return format;
}

RasterFormat ReadPamHeader(CHeaderReader& header) {
  std::optional<uint32_t> width, height, depth, maxval;
  std::optional<std::string> tupleType;
  auto setOnce = [](auto& field, auto value, const char* name) {
    if (field) throw CInputProblem(std::string(name) + " given twice in the header");
    field = value;
  };
  while (true) {
    std::string key = header.Token();
    if (key.empty()) throw CInputProblem("header ends without ENDHDR");
    if (key == "ENDHDR") break;
    std::string value = header.RestOfLine();
    if (key == "WIDTH") {
      setOnce(width, ParseHeaderNumber(value, "width", kMaxDimension), "WIDTH");
    } else if (key == "HEIGHT") {
      setOnce(height, ParseHeaderNumber(value, "height", kMaxDimension), "HEIGHT");
    } else if (key == "DEPTH") {
      setOnce(depth, ParseHeaderNumber(value, "depth", 4), "DEPTH");
    } else if (key == "MAXVAL") {
      setOnce(maxval, ParseHeaderNumber(value, "maxval", kMaxMaxval), "MAXVAL");
    } else if (key == "TUPLTYPE") {
      setOnce(tupleType, value, "TUPLTYPE");
    } else {
      throw CInputProblem("unknown header line '" + key + "'");
    }
  }
  header.RestOfLine();
  header.EndHeader();
  if (!width || !height || !depth || !maxval) {
    throw CInputProblem("header lacks one of WIDTH, HEIGHT, DEPTH and MAXVAL");
  }
  // TUPLTYPE is optional: netpbm then takes the kind from DEPTH and MAXVAL.
  if (!tupleType) tupleType = TupleTypeOfDepth(*depth, *maxval);
  const KindInfo* info = FindTupleType(*tupleType);
  if (info == nullptr && *tupleType == "BLACKANDWHITE_ALPHA") {
    // Its samples, 0 or 1 with an alpha of 0 or 1, read as they are as grey with alpha.
    throw CInputProblem(
        "unsupported TUPLTYPE 'BLACKANDWHITE_ALPHA': convert it to GRAYSCALE_ALPHA, which holds "
        "the same samples (changing its TUPLTYPE line is enough)");
  }
  if (info == nullptr) throw CInputProblem("unsupported TUPLTYPE '" + *tupleType + "'");
  if (static_cast<uint32_t>(info->channels) != *depth) {
    throw CInputProblem("DEPTH " + std::to_string(*depth) + " does not fit TUPLTYPE " + *tupleType);
  }
  if (info->kind == ImageKind::kBlackAndWhite && *maxval != 1) {
    throw CInputProblem("BLACKANDWHITE needs MAXVAL 1");
  }
  return {info->kind, *width, *height, *maxval, info->channels, false};
}

uint64_t RasterRowBytes(const RasterFormat& format) {
  if (format.packedBits) return (uint64_t{format.width} + 7) / 8;
  uint64_t bytesPerSample = format.maxval > 255 ? 2 : 1;
  return uint64_t{format.width} * format.channels * bytesPerSample;  // below 2^34
}

uint64_t RasterBytes(const RasterFormat& format) {
  uint64_t total = 0;
  if (!CheckedMultiply(RasterRowBytes(format), format.height, &total)) {
    throw CInputProblem("image too large");
  }
  return total;
}

uint8_t ScaleSample(uint32_t value, uint32_t maxval) {
  if (value > maxval) throw CInputProblem("sample exceeds MAXVAL");
  if (maxval == 255) return static_cast<uint8_t>(value);
  return static_cast<uint8_t>((value * 255 + maxval / 2) / maxval);
}

void DecodeSamples(const RasterFormat& format, std::span<const uint8_t> raster,
                   std::vector<uint8_t>& samples) {
  bool wide = format.maxval > 255;
  bool keepValues = format.kind == ImageKind::kBlackAndWhite;
  if (!wide && !keepValues && format.maxval == 255) {
    std::memcpy(samples.data(), raster.data(), samples.size());
    return;
  }
  for (size_t i = 0; i < samples.size(); ++i) {
    uint32_t value = wide ? (uint32_t{raster[2 * i]} << 8) | raster[2 * i + 1] : raster[i];
    if (keepValues) {
      if (value > 1) throw CInputProblem("sample exceeds MAXVAL");
      samples[i] = static_cast<uint8_t>(value);
    } else {
      samples[i] = ScaleSample(value, format.maxval);
    }
  }
}

// P4 stores 1 for black; the image keeps 1 for white.
void UnpackBitmap(const RasterFormat& format, std::span<const uint8_t> raster,
                  std::vector<uint8_t>& samples) {
  size_t rowBytes = static_cast<size_t>(RasterRowBytes(format));
  for (size_t y = 0; y < format.height; ++y) {
    const uint8_t* row = raster.data() + y * rowBytes;
    for (size_t x = 0; x < format.width; ++x) {
      bool black = (row[x / 8] >> (7 - x % 8)) & 1;
      samples[y * format.width + x] = black ? 0 : 1;
    }
  }
}

}  // namespace

int ChannelCount(ImageKind kind) { return InfoOf(kind).channels; }
bool HasAlphaChannel(ImageKind kind) {
  return kind == ImageKind::kGrayscaleAlpha || kind == ImageKind::kRgbAlpha;
}
bool HasColorChannels(ImageKind kind) {
  return kind == ImageKind::kRgb || kind == ImageKind::kRgbAlpha;
}
const char* TupleTypeName(ImageKind kind) { return InfoOf(kind).tupleType; }

PnmImage ParsePnm(std::span<const uint8_t> data) {
  if (data.size() < 2 || data[0] != 'P') throw CInputProblem("not a PAM or PNM file");
  char type = static_cast<char>(data[1]);
  if (type < '4' || type > '7') {
    throw CInputProblem(std::string("unsupported netpbm type P") + type +
                        " (P4, P5, P6 and P7 are read)");
  }
  CHeaderReader header(data.subspan(2));
  RasterFormat format = type == '7' ? ReadPamHeader(header) : ReadPnmHeader(header, type);

  uint64_t needed = RasterBytes(format);
  std::span<const uint8_t> raster = data.subspan(2 + header.Position());
  if (needed > raster.size()) {
    throw CInputProblem("truncated: the raster needs " + std::to_string(needed) +
                        " bytes, the file has " + std::to_string(raster.size()));
  }
  uint64_t sampleCount = 0;
  SIZE_T size = 0;
  if (!CheckedMultiply(uint64_t{format.width} * format.height, format.channels, &sampleCount) ||
      !FitsSize(sampleCount, &size, PTRDIFF_MAX)) {
    throw CInputProblem("image too large");
  }
  PnmImage image;
  image.kind = format.kind;
  image.width = format.width;
  image.height = format.height;
  ResizeImageBuffer(image.samples, size, format.width, format.height);
  if (format.packedBits) {
    UnpackBitmap(format, raster, image.samples);
  } else {
    DecodeSamples(format, raster, image.samples);
  }
  return image;
}

std::string FormatPamHeader(ImageKind kind, uint32_t width, uint32_t height) {
  int maxval = kind == ImageKind::kBlackAndWhite ? 1 : 255;
  return "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) + "\nDEPTH " +
         std::to_string(ChannelCount(kind)) + "\nMAXVAL " + std::to_string(maxval) + "\nTUPLTYPE " +
         TupleTypeName(kind) + "\nENDHDR\n";
}

std::vector<uint8_t> FormatPam(const PnmImage& image) {
  std::string header = FormatPamHeader(image.kind, image.width, image.height);
  std::vector<uint8_t> file(header.begin(), header.end());
  file.insert(file.end(), image.samples.begin(), image.samples.end());
  return file;
}
