/*
 * Assembles PNG streams in memory, well-formed or deliberately broken, and puts them on disk for
 * tests to read. Scanlines come from RawImageData, pass through Deflate and are wrapped as IDAT
 * chunks; every chunk method ends in AddChunk, which appends length, type, data and CRC to the
 * builder's one byte vector. Chunks land in the order of the calls and nothing checks that order,
 * so a caller decides whether the result is a valid file. CTempPngFile then holds such bytes in a
 * file that lives as long as the object.
 */
#include "png_builder.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>

namespace {

struct InterlacePass {
  uint32_t x0, dx, y0, dy;
};
// One entry per Adam7 pass: first column and column step, then first row and row step. The order
// is that of the passes in the stream, and RawImageData hands the index to its callback.
constexpr InterlacePass kAdam7[] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                                    {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
constexpr InterlacePass kWholeImage[] = {{0, 1, 0, 1}};

// Counts the positions start, start + step, ... below size, rounding up: size 9, start 4, step 8
// gives (5 + 7) / 8 = 1. The comparison keeps the unsigned subtraction from wrapping when the
// image ends before the pass begins.
uint32_t PassExtent(uint32_t size, uint32_t start, uint32_t step) {
  return size > start ? (size - start + step - 1) / step : 0;
}

void Append(PngBytes& to, const PngBytes& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

}  // namespace

PngBytes BigEndian32(uint32_t value) {
  return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

PngBytes BigEndian16(uint16_t value) {
  return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

PngBytes TextBytes(std::string_view text) { return PngBytes(text.begin(), text.end()); }

PngBytes JoinBytes(std::initializer_list<PngBytes> parts) {
  PngBytes joined;
  for (const PngBytes& part : parts) Append(joined, part);
  return joined;
}

// The interlace method precedes the compression and filter methods as a parameter but is the last
// of the 13 bytes. Values are narrowed without a check, so a test can write illegal ones.
PngBytes IhdrData(uint32_t width, uint32_t height, int bitDepth, int colorType, int interlaceMethod,
                  int compressionMethod, int filterMethod) {
  return JoinBytes({BigEndian32(width),
                    BigEndian32(height),
                    {static_cast<uint8_t>(bitDepth), static_cast<uint8_t>(colorType),
                     static_cast<uint8_t>(compressionMethod), static_cast<uint8_t>(filterMethod),
                     static_cast<uint8_t>(interlaceMethod)}});
}

PngBytes TextChunkData(std::string_view keyword, std::string_view text) {
  return JoinBytes({TextBytes(keyword), {0}, TextBytes(text)});
}

int PngChannels(int colorType) {
  switch (colorType) {
    case 0:
      return 1;
    case 2:
      return 3;
    case 3:
      return 1;
    case 4:
      return 2;
    case 6:
      return 4;
    // An unknown colour type makes RawImageData emit rows of a lone filter byte.
    default:
      return 0;
  }
}

PngBytes RawImageData(
    uint32_t width, uint32_t height, int bitDepth, int colorType, bool interlaced,
    const std::function<uint8_t(int pass, uint32_t row, size_t index)>& pixelByte) {
  const uint64_t bitsPerPixel = static_cast<uint64_t>(bitDepth) * PngChannels(colorType);
  PngBytes data;
  int pass = 0;
  for (const InterlacePass& p : interlaced ? std::span<const InterlacePass>(kAdam7)
                                           : std::span<const InterlacePass>(kWholeImage)) {
    const uint32_t passWidth = PassExtent(width, p.x0, p.dx);
    const uint32_t passHeight = PassExtent(height, p.y0, p.dy);
    // Rows are padded to whole bytes: 9 pixels of 4 bits give (36 + 7) / 8 = 5. The 64-bit
    // bitsPerPixel keeps the product from wrapping at huge widths.
    const size_t rowBytes = static_cast<size_t>((passWidth * bitsPerPixel + 7) / 8);
    // A pass without columns adds nothing, not even filter bytes, as PNG demands; it still
    // advances the pass number.
    for (uint32_t row = 0; passWidth != 0 && row < passHeight; ++row) {
      // Filter type 0 leaves the row's bytes as they are. The index given to pixelByte does not
      // count this byte.
      data.push_back(0);
      for (size_t i = 0; i < rowBytes; ++i) data.push_back(pixelByte(pass, row, i));
    }
    ++pass;
  }
  return data;
}

PngBytes ZeroImageData(uint32_t width, uint32_t height, int bitDepth, int colorType,
                       bool interlaced) {
  return RawImageData(width, height, bitDepth, colorType, interlaced,
                      [](int, uint32_t, size_t) { return uint8_t{0}; });
}

PngBytes Deflate(const PngBytes& data) {
  // The worst-case size; compress2 replaces it with the real one, to which the buffer is then cut.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  PngBytes compressed(size);
  if (compress2(compressed.data(), &size, data.data(), static_cast<uLong>(data.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    throw std::runtime_error("deflate failed");
  }
  compressed.resize(size);
  return compressed;
}

// Makes a zlib stream that yields all its data yet never ends: its only block is not marked final
// and no checksum follows. Wrap the result with Chunk, as Idat would deflate it again. For 3 bytes
// the length fields are 03 00 FC FF.
PngBytes DeflateWithoutEnd(const PngBytes& data) {
  constexpr size_t kMaxStoredBlock = 0xFFFF;
  if (data.size() > kMaxStoredBlock) throw std::invalid_argument("one stored block holds 65535");
  const auto length = static_cast<uint16_t>(data.size());
  const auto complement = static_cast<uint16_t>(~length);
  // The zlib header, then the block's header byte (not final, stored), its
  // length and the length's complement, low byte first.
  const PngBytes head = {0x78,
                         0x01,
                         0x00,
                         static_cast<uint8_t>(length),
                         static_cast<uint8_t>(length >> 8),
                         static_cast<uint8_t>(complement),
                         static_cast<uint8_t>(complement >> 8)};
  return JoinBytes({head, data});
}

CPngBuilder::CPngBuilder(bool withSignature) {
  if (withSignature) m_bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
}

CPngBuilder& CPngBuilder::Chunk(std::string_view type, const PngBytes& data) {
  return AddChunk(type, static_cast<uint32_t>(data.size()), data, 0);
}

// The stored CRC is the right one plus 1, so it can never match by chance.
CPngBuilder& CPngBuilder::ChunkWithWrongCrc(std::string_view type, const PngBytes& data) {
  return AddChunk(type, static_cast<uint32_t>(data.size()), data, 1);
}

// Writes the given length whatever data holds, while the CRC covers the actual data.
CPngBuilder& CPngBuilder::ChunkWithLength(std::string_view type, uint32_t length,
                                          const PngBytes& data) {
  return AddChunk(type, length, data, 0);
}

// Bytes added here get no entry in m_chunkOffsets, even if they contain whole chunks.
CPngBuilder& CPngBuilder::Raw(const PngBytes& bytes) {
  Append(m_bytes, bytes);
  return *this;
}

CPngBuilder& CPngBuilder::Ihdr(uint32_t width, uint32_t height, int bitDepth, int colorType,
                               int interlaceMethod) {
  return Chunk("IHDR", IhdrData(width, height, bitDepth, colorType, interlaceMethod));
}

CPngBuilder& CPngBuilder::Idat(const PngBytes& rawImageData) {
  return Chunk("IDAT", Deflate(rawImageData));
}

// Cuts one compressed stream into consecutive chunks, each with its own CRC: 25 bytes at chunkSize
// 10 become 10, 10 and 5. chunkSize must be at least 1, since start advances by it.
CPngBuilder& CPngBuilder::SplitIdat(const PngBytes& rawImageData, size_t chunkSize) {
  const PngBytes compressed = Deflate(rawImageData);
  for (size_t start = 0; start < compressed.size(); start += chunkSize) {
    const size_t end = std::min(compressed.size(), start + chunkSize);
    Chunk("IDAT", PngBytes(compressed.begin() + start, compressed.begin() + end));
  }
  return *this;
}

CPngBuilder& CPngBuilder::Iend() { return Chunk("IEND", {}); }

CPngBuilder& CPngBuilder::AddChunk(std::string_view type, uint32_t length, const PngBytes& data,
                                   uint32_t crcOffset) {
  if (type.size() != 4) throw std::invalid_argument("a chunk type has four letters");
  // Taken before anything is appended, so it points at the chunk's length field: 8 for the first
  // chunk after a signature.
  m_chunkOffsets.push_back(m_bytes.size());
  const PngBytes typeBytes = TextBytes(type);
  // The CRC covers type and data but not the length.
  uLong crc = crc32(0, typeBytes.data(), 4);
  // zlib restarts at 0 when handed no data pointer, as an empty vector's is.
  if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  Append(m_bytes, BigEndian32(length));
  Append(m_bytes, typeBytes);
  Append(m_bytes, data);
  Append(m_bytes, BigEndian32(static_cast<uint32_t>(crc) + crcOffset));
  return *this;
}

CTempPngFile::CTempPngFile(const PngBytes& bytes) {
  std::string pattern = (std::filesystem::temp_directory_path() / "pngtest.XXXXXX").string();
  // mkstemp writes the chosen name over the X's, so pattern holds the real path afterwards.
  const int fd = mkstemp(pattern.data());
  if (fd < 0) throw std::runtime_error("cannot create a temporary file");
  m_path = pattern;
  // A short write counts as a failure too.
  const bool written =
      bytes.empty() || write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fd);
  if (!written) {
    // The destructor does not run for an object whose constructor throws, so the file has to be
    // removed here.
    std::remove(m_path.c_str());
    throw std::runtime_error("cannot write a temporary file");
  }
}

CTempPngFile::~CTempPngFile() { std::remove(m_path.c_str()); }

// A file that cannot be opened gives an empty vector rather than an error.
PngBytes ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return PngBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
