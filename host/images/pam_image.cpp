/*
 * Reads netpbm images into 8-bit samples and writes them as PAM. Bytes flow from a source through
 * CByteStream's buffer to the header parser, then to CPnmReader, which decodes the raster row by
 * row, top first, through a scratch piece unless the file's bytes already are the samples. The
 * reader counts raster bytes as they arrive, and that count lets an error found midway read on to
 * the raster's end, so that a truncated file is named as such first. Rows must be asked for no
 * more often than the image's height. ParsePnm drives the same reader over a file in memory.
 */
#include "host/images/pam_image.h"

#include <algorithm>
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
  // Indexed by depth - 1, so depth 3 is RGB. Depth 1 with maxval 1 is picked out first, because as
  // GRAYSCALE its samples would be scaled to 0 and 255 instead of staying 0 and 1.
  constexpr const char* kByDepth[] = {"GRAYSCALE", "GRAYSCALE_ALPHA", "RGB", "RGB_ALPHA"};
  if (depth == 1 && maxval == 1) return "BLACKANDWHITE";
  return depth >= 1 && depth <= 4 ? kByDepth[depth - 1] : "";
}

// Walks the header of a netpbm file: tokens, comments and the end of the header.
class CHeaderReader {
 public:
  explicit CHeaderReader(CByteStream& stream) : m_stream(stream) {}

  // Skips whitespace and '#' comments running to the end of their line.
  void SkipSpaceAndComments() {
    for (int c = m_stream.PeekByte(); c != kEnd; c = m_stream.PeekByte()) {
      // The comment loop stops at the newline without taking it; the next turn skips it as
      // whitespace.
      if (c == '#') {
        while ((c = m_stream.PeekByte()) != kEnd && c != '\n') m_stream.SkipByte();
      } else if (IsSpace(c)) {
        m_stream.SkipByte();
      } else {
        return;
      }
    }
  }

  // Leaves the whitespace or '#' that ends the token in the stream, which EndHeader and RestOfLine
  // depend on. An empty token means that the input ran out.
  std::string Token() {
    SkipSpaceAndComments();
    std::string token;
    for (int c = m_stream.PeekByte(); c != kEnd && !IsSpace(c) && c != '#';
         c = m_stream.PeekByte()) {
      token.push_back(static_cast<char>(c));
      m_stream.SkipByte();
    }
    return token;
  }

  // The rest of the current line, without its leading spaces and the newline.
  std::string RestOfLine() {
    int c = m_stream.PeekByte();
    // The newline counts as whitespace too, so it is tested apart: a line with no value must not
    // run on into the next.
    for (; c != kEnd && c != '\n' && IsSpace(c); c = m_stream.PeekByte()) m_stream.SkipByte();
    std::string line;
    for (; c != kEnd && c != '\n'; c = m_stream.PeekByte()) {
      line.push_back(static_cast<char>(c));
      m_stream.SkipByte();
    }
    while (!line.empty() && IsSpace(static_cast<uint8_t>(line.back()))) line.pop_back();
    return line;
  }

  // The single whitespace character that separates the header from the raster.
  void EndHeader() {
    // Takes exactly one character: the raster is binary, and its first bytes may themselves have
    // the value of a space or newline.
    const int c = m_stream.PeekByte();
    if (c == kEnd || !IsSpace(c)) throw CInputProblem("header ends without whitespace");
    m_stream.SkipByte();
  }

 private:
  static constexpr int kEnd = -1;
  // std::isspace is defined only for unsigned char values and EOF. Bytes from PeekByte fit that,
  // while a char taken back from a string may be negative, hence the cast in RestOfLine.
  static bool IsSpace(int c) { return std::isspace(c) != 0; }

  CByteStream& m_stream;
};

// from_chars accepts neither leading whitespace nor a sign and stops at the first character that
// is not a digit, so ptr must reach the end: '12x' is refused, as are 0 and a number past 32 bits.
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
  // A P4 header ends after the height; asking for a maxval would consume raster bytes.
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
  // Called with the value already parsed, so a malformed repeat is reported as a bad number and
  // not as a duplicate.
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
  // Passes whatever follows ENDHDR on its line, so that the newline is the one character EndHeader
  // takes and the raster starts right after it.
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
  // Row sizes are worked out from channels, so a DEPTH that disagreed would misplace the rows.
  if (static_cast<uint32_t>(info->channels) != *depth) {
    throw CInputProblem("DEPTH " + std::to_string(*depth) + " does not fit TUPLTYPE " + *tupleType);
  }
  if (info->kind == ImageKind::kBlackAndWhite && *maxval != 1) {
    throw CInputProblem("BLACKANDWHITE needs MAXVAL 1");
  }
  return {info->kind, *width, *height, *maxval, info->channels, false};
}

uint64_t RasterRowBytes(const RasterFormat& format) {
  // Each P4 row is padded to a whole byte: 10 pixels take (10 + 7) / 8 = 2 bytes.
  if (format.packedBits) return (uint64_t{format.width} + 7) / 8;
  uint64_t bytesPerSample = format.maxval > 255 ? 2 : 1;
  return uint64_t{format.width} * format.channels * bytesPerSample;  // below 2^34
}

uint64_t TotalRasterBytes(const RasterFormat& format) {
  uint64_t total = 0;
  if (!CheckedMultiply(RasterRowBytes(format), format.height, &total)) {
    throw CInputProblem("image too large");
  }
  return total;
}

// Adding half of maxval rounds to the nearest: 7 of 15 gives (1785 + 7) / 15 = 119. Even 65535 ×
// 255 fits 32 bits. The value must not exceed maxval, or the result could pass 255.
uint8_t ScaleSample(uint32_t value, uint32_t maxval) {
  if (maxval == 255) return static_cast<uint8_t>(value);
  return static_cast<uint8_t>((value * 255 + maxval / 2) / maxval);
}

constexpr char kSampleProblem[] = "sample exceeds MAXVAL";

CInputProblem TruncatedProblem(uint64_t needed, uint64_t has) {
  return CInputProblem("truncated: the raster needs " + std::to_string(needed) +
                       " bytes, the file has " + std::to_string(has));
}

// A row is read from the file in pieces of at most this many bytes, an even
// count, so that no two-byte sample is ever split between pieces.
constexpr size_t kPieceBytes = 64 * 1024;

// Decodes the samples of a piece of a row into samples, which may be the piece
// itself; false for a sample beyond maxval. A bitmap's samples, 0 and 1, are kept.
bool DecodeSamples(const uint8_t* piece, size_t size, uint32_t maxval, bool bitmap,
                   uint8_t* samples) {
  const bool wide = maxval > 255;
  const size_t count = wide ? size / 2 : size;
  for (size_t i = 0; i < count; ++i) {
    // Two-byte samples come high byte first: 0x01, 0x02 is 258. When samples is the piece itself,
    // writing at i never touches a byte still to be read, as i is at most 2 * i.
    const uint32_t value = wide ? (uint32_t{piece[2 * i]} << 8) | piece[2 * i + 1] : piece[i];
    if (value > maxval) return false;
    samples[i] = bitmap ? static_cast<uint8_t>(value) : ScaleSample(value, maxval);
  }
  return true;
}

// P4 stores 1 for black; the image keeps 1 for white.
void UnpackBits(const uint8_t* piece, size_t pixels, uint8_t* samples) {
  for (size_t x = 0; x < pixels; ++x) {
    // The leftmost pixel is the highest bit: pixel 10 is bit 5 of byte 1.
    const bool black = (piece[x / 8] >> (7 - x % 8)) & 1;
    samples[x] = black ? 0 : 1;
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

CByteStream::CByteStream(ByteSource source) : m_source(std::move(source)), m_buffer(kBufferBytes) {}

size_t CByteStream::ReadFromSource(uint8_t* data, size_t size) {
  if (m_ended) return 0;
  const size_t got = m_source(data, size);
  if (got == 0) m_ended = true;
  m_fromSource += got;
  return got;
}

// A pipe may give less than was asked before its end: only 0 ends the input.
bool CByteStream::Fill(size_t count) {
  if (m_end - m_next >= count) return true;
  // Moves the unread bytes to the front to make room, so a span from an earlier Peek no longer
  // shows the same bytes. count must not exceed kBufferBytes: with the buffer full, the source
  // would be asked for 0 bytes and the input taken as ended.
  std::memmove(m_buffer.data(), m_buffer.data() + m_next, m_end - m_next);
  m_end -= m_next;
  m_next = 0;
  while (m_end < count) {
    const size_t got = ReadFromSource(m_buffer.data() + m_end, kBufferBytes - m_end);
    if (got == 0) return false;
    m_end += got;
  }
  return true;
}

std::span<const uint8_t> CByteStream::Peek(size_t count) {
  Fill(std::min(count, kBufferBytes));
  return {m_buffer.data() + m_next, std::min(count, m_end - m_next)};
}

int CByteStream::PeekByte() { return Fill(1) ? m_buffer[m_next] : -1; }

size_t CByteStream::Read(uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    // Buffered bytes go first, since they come before whatever the source gives next.
    if (m_next == m_end) {
      // A page or more goes straight to its place, without a copy through the buffer.
      if (size - done >= kDirectReadBytes) {
        const size_t got = ReadFromSource(data + done, size - done);
        if (got == 0) break;
        done += got;
        continue;
      }
      if (!Fill(1)) break;
    }
    const size_t part = std::min(size - done, m_end - m_next);
    std::memcpy(data + done, m_buffer.data() + m_next, part);
    m_next += part;
    done += part;
  }
  return done;
}

void CByteStream::SkipToEnd() {
  m_next = m_end = 0;
  while (ReadFromSource(m_buffer.data(), kBufferBytes) != 0) {
  }
}

CPnmReader::CPnmReader(CByteStream& stream) : m_stream(stream) {
  const std::span<const uint8_t> magic = stream.Peek(2);
  if (magic.size() < 2 || magic[0] != 'P') throw CInputProblem("not a PAM or PNM file");
  const char type = static_cast<char>(magic[1]);
  if (type < '4' || type > '7') {
    throw CInputProblem(std::string("unsupported netpbm type P") + type +
                        " (P4, P5, P6 and P7 are read)");
  }
  // Peek(2) has put both bytes in the buffer, which matters because SkipByte checks nothing
  // itself.
  stream.SkipByte();
  stream.SkipByte();
  CHeaderReader header(stream);
  const RasterFormat format = type == '7' ? ReadPamHeader(header) : ReadPnmHeader(header, type);
  m_kind = format.kind;
  m_width = format.width;
  m_height = format.height;
  m_maxval = format.maxval;
  m_packedBits = format.packedBits;
  // The raster's size and m_piece must be set before the memory check below, because
  // RefuseAfterRaster reads the raster through them.
  m_rasterBytes = TotalRasterBytes(format);
  m_rowBytes = RasterRowBytes(format);
  m_piece.resize(kPieceBytes);
  // A row of samples must fit in memory, and so must a row read in place.
  SIZE_T rowSamples = 0, rowBytes = 0;
  if (!FitsSize(uint64_t{m_width} * format.channels, &rowSamples, PTRDIFF_MAX) ||
      !FitsSize(m_rowBytes, &rowBytes, PTRDIFF_MAX)) {
    RefuseAfterRaster("image too large");
  }
  m_rowSamples = rowSamples;
}

void CPnmReader::ReadRow(uint8_t* row) {
  if (!m_packedBits && m_maxval == 255) {
    ReadRaster(row, static_cast<size_t>(m_rowBytes));  // the file's bytes are the samples
    return;
  }
  const bool bitmap = m_kind == ImageKind::kBlackAndWhite;
  for (size_t done = 0; done < m_rowBytes;) {
    const size_t size = std::min<size_t>(kPieceBytes, static_cast<size_t>(m_rowBytes) - done);
    ReadRaster(m_piece.data(), size);
    if (m_packedBits) {
      // done counts file bytes of 8 pixels each, hence done * 8. The last byte may hold fewer: at
      // width 10 the 2 bytes give min(16, 10) = 10 pixels.
      UnpackBits(m_piece.data(), std::min<size_t>(size * 8, m_width - done * 8), row + done * 8);
    } else if (!DecodeSamples(m_piece.data(), size, m_maxval, bitmap,
                              row + (m_maxval > 255 ? done / 2 : done))) {
      RefuseAfterRaster(kSampleProblem);
    }
    done += size;
  }
}

void CPnmReader::RefuseAfterRaster(const std::string& problem) {
  bool samplesInRange = true;
  const bool bitmap = m_kind == ImageKind::kBlackAndWhite;
  while (m_rasterRead < m_rasterBytes) {
    const size_t size =
        static_cast<size_t>(std::min<uint64_t>(kPieceBytes, m_rasterBytes - m_rasterRead));
    ReadRaster(m_piece.data(), size);
    // A byte cannot exceed 255 nor a bit 1, so those rasters are only read through. For the
    // others, decoding overwrites the piece, whose samples are not kept, and ends at the first bad
    // sample, while reading goes on in case the file is truncated.
    if (!m_packedBits && m_maxval != 255 && samplesInRange) {
      samplesInRange = DecodeSamples(m_piece.data(), size, m_maxval, bitmap, m_piece.data());
    }
  }
  throw CInputProblem(samplesInRange ? problem : kSampleProblem);
}

void CPnmReader::ReadRaster(uint8_t* data, size_t size) {
  const size_t got = m_stream.Read(data, size);
  // Counted before the check, so that the message gives the bytes really present, a partial read
  // included.
  m_rasterRead += got;
  if (got < size) RefuseTruncated();
}

void CPnmReader::RefuseTruncated() { throw TruncatedProblem(m_rasterBytes, m_rasterRead); }

PnmImage ParsePnm(std::span<const uint8_t> data) {
  size_t offset = 0;
  CByteStream stream([&](uint8_t* out, size_t size) {
    const size_t part = std::min(size, data.size() - offset);
    if (part != 0) std::memcpy(out, data.data() + offset, part);
    offset += part;
    return part;
  });
  CPnmReader reader(stream);
  // The image's memory is taken only for a file that holds its raster.
  const uint64_t available = data.size() - stream.Taken();
  if (reader.RasterBytes() > available) throw TruncatedProblem(reader.RasterBytes(), available);
  uint64_t sampleCount = 0;
  SIZE_T size = 0;
  if (!CheckedMultiply(reader.RowSamples(), reader.Height(), &sampleCount) ||
      !FitsSize(sampleCount, &size, PTRDIFF_MAX)) {
    throw CInputProblem("image too large");
  }
  PnmImage image;
  image.kind = reader.Kind();
  image.width = reader.Width();
  image.height = reader.Height();
  ResizeImageBuffer(image.samples, size, image.width, image.height);
  for (size_t y = 0; y < image.height; ++y) reader.ReadRow(&image.samples[y * reader.RowSamples()]);
  return image;
}

std::string FormatPamHeader(ImageKind kind, uint32_t width, uint32_t height) {
  // Matches how samples are held, black-and-white as 0 and 1 and the other kinds as 0..255, so
  // FormatPam can copy them unchanged.
  int maxval = kind == ImageKind::kBlackAndWhite ? 1 : 255;
  return "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) + "\nDEPTH " +
         std::to_string(ChannelCount(kind)) + "\nMAXVAL " + std::to_string(maxval) + "\nTUPLTYPE " +
         TupleTypeName(kind) + "\nENDHDR\n";
}

// The samples are not checked against the header: they must number width × height × channels.
std::vector<uint8_t> FormatPam(const PnmImage& image) {
  std::string header = FormatPamHeader(image.kind, image.width, image.height);
  std::vector<uint8_t> file(header.begin(), header.end());
  file.insert(file.end(), image.samples.begin(), image.samples.end());
  return file;
}
