#include "host/module/png_file_check.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <vector>

#include "codec/header_limits.h"
#include "framework/checked_size.h"
#include "host/files/host_paths.h"
#include "image_data/adam7_passes.h"

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;
constexpr size_t kHeaderLength = 13;
// Deflate codes a run of 258 bytes in no fewer than 2 bits, so no stream
// inflates to more than 1032 times its length.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr size_t kPieceBytes = 64 * 1024;

constexpr uint32_t ChunkType(const char (&name)[5]) {
  return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 |
         uint32_t(uint8_t(name[2])) << 8 | uint32_t(uint8_t(name[3]));
}
constexpr uint32_t kIhdr = ChunkType("IHDR");
constexpr uint32_t kPlte = ChunkType("PLTE");
constexpr uint32_t kIdat = ChunkType("IDAT");
constexpr uint32_t kIend = ChunkType("IEND");
constexpr uint32_t kKnownCriticalChunks[] = {kIhdr, kPlte, kIdat, kIend};

// Where PNG allows a chunk before the image data, beside the palette.
enum class Place { kBeforePalette, kAfterPalette, kWithoutAlpha };
struct PlaceRule {
  uint32_t type;
  Place place;
  const char* fault;
};
constexpr PlaceRule kPlaceRules[] = {
    {ChunkType("gAMA"), Place::kBeforePalette,
     "its gAMA chunk comes after PLTE, which it must precede"},
    {ChunkType("sBIT"), Place::kBeforePalette,
     "its sBIT chunk comes after PLTE, which it must precede"},
    {ChunkType("cHRM"), Place::kBeforePalette,
     "its cHRM chunk comes after PLTE, which it must precede"},
    {ChunkType("hIST"), Place::kAfterPalette,
     "its hIST chunk comes before PLTE, which it must follow"},
    {ChunkType("tRNS"), Place::kWithoutAlpha,
     "it has a tRNS chunk, which an image with an alpha channel may not have"},
};
// 1 to 256 colours of 3 bytes.
constexpr uint32_t kMaxPaletteLength = 256 * 3;

uint32_t BigEndian32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
         uint32_t(bytes[3]);
}

std::string ChunkName(uint32_t type) {
  return {char(type >> 24), char(type >> 16), char(type >> 8), char(type)};
}

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsValidType(uint32_t type) {
  return IsLetter(uint8_t(type >> 24)) && IsLetter(uint8_t(type >> 16)) &&
         IsLetter(uint8_t(type >> 8)) && IsLetter(uint8_t(type));
}

// Bit 5 of the first letter: lower case marks an ancillary chunk.
bool IsCritical(uint32_t type) { return (type & 0x20000000) == 0; }

std::string Hex(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// The colour types of PNG with their samples and the bit depths each allows.
struct ColorType {
  uint8_t code;
  const char* name;
  uint8_t samples;
  uint32_t depths;  // bit n: depth n allowed
};
constexpr uint32_t Depths(std::initializer_list<int> depths) {
  uint32_t bits = 0;
  for (int depth : depths) bits |= 1u << depth;
  return bits;
}
constexpr ColorType kColorTypes[] = {
    {0, "grey", 1, Depths({1, 2, 4, 8, 16})},  {2, "RGB", 3, Depths({8, 16})},
    {3, "palette", 1, Depths({1, 2, 4, 8})},   {4, "grey with alpha", 2, Depths({8, 16})},
    {6, "RGB with alpha", 4, Depths({8, 16})},
};

const ColorType* FindColorType(uint8_t code) {
  auto it = std::find_if(std::begin(kColorTypes), std::end(kColorTypes),
                         [code](const ColorType& type) { return type.code == code; });
  return it == std::end(kColorTypes) ? nullptr : it;
}

struct ImageHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t bitDepth = 0;
  uint8_t colorType = 0;
  uint8_t compression = 0;
  uint8_t filter = 0;
  uint8_t interlace = 0;
};

ImageHeader ParseImageHeader(const uint8_t* data) {
  return {BigEndian32(data), BigEndian32(data + 4), data[8], data[9], data[10], data[11], data[12]};
}

// What PNG and the module allow of a header's values.
std::optional<std::string> FindHeaderFault(const ImageHeader& header) {
  for (auto [size, name] : {std::pair{header.width, "width"}, {header.height, "height"}}) {
    if (size == 0 || size > kMaxChunkLength) {
      return "its " + std::string(name) + " of " + std::to_string(size) +
             " pixels is not one PNG allows (1 to 2147483647)";
    }
  }
  const ColorType* type = FindColorType(header.colorType);
  if (type == nullptr) {
    return "its colour type " + std::to_string(header.colorType) + " is not one PNG has";
  }
  if (header.bitDepth > 16 || (type->depths & (1u << header.bitDepth)) == 0) {
    return "its bit depth " + std::to_string(header.bitDepth) +
           " is not one PNG has for colour type " + std::to_string(type->code) + " (" + type->name +
           ")";
  }
  const struct {
    uint8_t value, most;
    const char* name;
  } methods[] = {{header.compression, 0, "compression"},
                 {header.filter, 0, "filter"},
                 {header.interlace, 1, "interlace"}};
  for (const auto& method : methods) {
    if (method.value > method.most) {
      return "its " + std::string(method.name) + " method " + std::to_string(method.value) +
             " is not one PNG has";
    }
  }
  if (header.width > kMaxImageWidth) {
    return "its width of " + std::to_string(header.width) +
           " pixels is too large for a 32-bit module, which reads at most " +
           std::to_string(kMaxImageWidth);
  }
  return std::nullopt;
}

// The rows of the filtered image data, pass by pass: each row a filter byte
// and its pixels' bytes.
class CRowWalk {
 public:
  explicit CRowWalk(const ImageHeader& header) : m_interlaced(header.interlace != 0) {
    const uint64_t bitsPerPixel =
        uint64_t{header.bitDepth} * FindColorType(header.colorType)->samples;
    const int passes = m_interlaced ? kAdam7Passes : 1;
    for (int pass = 0; pass < passes; ++pass) {
      const uint32_t columns = PassColumns(header.width, pass, passes);
      // Below 2^31 pixels of at most 64 bits: no overflow.
      m_passes.push_back({PassRows(header.height, pass, passes),
                          columns == 0 ? 0 : (columns * bitsPerPixel + 7) / 8 + 1});
    }
    SkipEmptyPasses();
  }

  // The bytes of every row, or UINT64_MAX when they do not fit 64 bits.
  uint64_t TotalBytes() const {
    uint64_t total = 0;
    for (const Pass& pass : m_passes) {
      uint64_t bytes = 0;
      if (!CheckedMultiply(pass.rows, pass.rowBytes, &bytes) || !CheckedAdd(total, bytes, &total)) {
        return UINT64_MAX;
      }
    }
    return total;
  }

  bool Complete() const { return m_pass == m_passes.size(); }
  // The rows whose bytes came whole, over every pass.
  uint64_t RowsDone() const { return m_rowsDone; }

  // Takes inflated bytes; the fault of a row whose filter type PNG does not have.
  std::optional<std::string> Take(const uint8_t* data, size_t count) {
    while (count > 0 && !Complete()) {
      if (m_left == 0) {
        if (*data > 4) {
          return RowName() + " has filter type " + std::to_string(*data) +
                 ", which PNG does not have";
        }
        m_left = m_passes[m_pass].rowBytes;
      }
      const size_t n = size_t(std::min<uint64_t>(count, m_left));
      data += n;
      count -= n;
      m_left -= n;
      if (m_left == 0) ++m_rowsDone;
      if (m_left == 0 && ++m_row == m_passes[m_pass].rows) {
        ++m_pass;
        m_row = 0;
        SkipEmptyPasses();
      }
    }
    return std::nullopt;
  }

  // The rows whose data came whole: "5 of its 32 rows".
  std::string RowsSoFar() const {
    if (!m_interlaced) {
      return std::to_string(m_row) + " of its " + std::to_string(m_passes[0].rows) + " rows";
    }
    return std::to_string(m_row) + " of the " + std::to_string(m_passes[m_pass].rows) +
           " rows of pass " + std::to_string(m_pass + 1) + " of 7";
  }

 private:
  struct Pass {
    uint64_t rows;
    uint64_t rowBytes;  // with the filter byte; 0 for a pass without pixels
  };

  void SkipEmptyPasses() {
    while (!Complete() && (m_passes[m_pass].rows == 0 || m_passes[m_pass].rowBytes == 0)) {
      ++m_pass;
    }
  }

  std::string RowName() const {
    std::string name =
        "row " + std::to_string(m_row + 1) + " of " + std::to_string(m_passes[m_pass].rows);
    return m_interlaced ? name + " in pass " + std::to_string(m_pass + 1) : name;
  }

  bool m_interlaced;
  std::vector<Pass> m_passes;
  size_t m_pass = 0;
  uint64_t m_row = 0;
  uint64_t m_rowsDone = 0;
  uint64_t m_left = 0;  // bytes left of the current row; 0 at a row's start
};

// The image data inflated as its chunks arrive, the rows followed as they come.
class CImageData {
 public:
  explicit CImageData(const ImageHeader& header) : m_rows(header), m_out(kPieceBytes) {
    m_started = inflateInit(&m_stream) == Z_OK;
    m_usable = m_started;
  }
  ~CImageData() {
    if (m_started) inflateEnd(&m_stream);
  }
  CImageData(const CImageData&) = delete;
  CImageData& operator=(const CImageData&) = delete;

  void Take(const uint8_t* data, size_t count) {
    if (!m_usable || m_ended || m_fault) return;
    m_stream.next_in = const_cast<Bytef*>(data);
    m_stream.avail_in = uInt(count);
    while (m_stream.avail_in > 0 && !m_ended && !m_fault) {
      m_stream.next_out = m_out.data();
      m_stream.avail_out = uInt(m_out.size());
      const uInt before = m_stream.avail_in;
      const int result = inflate(&m_stream, Z_NO_FLUSH);
      const size_t produced = m_out.size() - m_stream.avail_out;
      m_fault = m_rows.Take(m_out.data(), produced);
      if (result == Z_STREAM_END) {
        m_ended = true;
      } else if (result == Z_DATA_ERROR || result == Z_NEED_DICT) {
        const char* why = m_stream.msg != nullptr ? m_stream.msg : "a preset dictionary";
        if (!m_fault) m_fault = "its compressed image data is damaged (" + std::string(why) + ")";
      } else if ((result != Z_OK && result != Z_BUF_ERROR) ||
                 (produced == 0 && m_stream.avail_in == before)) {
        // Out of memory, or no progress: no verdict on the rest.
        m_usable = false;
      }
    }
  }

  const std::optional<std::string>& Fault() const { return m_fault; }
  // Whether a first row came whole, or no verdict can be had on it.
  bool HasFirstRow() const { return m_rows.RowsDone() > 0 || !m_usable; }
  // Whether more data can change what is known of the first row.
  bool FirstRowSettled() const { return HasFirstRow() || m_fault || m_ended; }
  // Whether the rows were all there, or no verdict can be had on them.
  bool RowsComplete() const { return m_rows.Complete() || !m_usable; }
  std::string RowsSoFar() const { return m_rows.RowsSoFar(); }

 private:
  z_stream m_stream = {};
  CRowWalk m_rows;
  std::vector<uint8_t> m_out;
  std::optional<std::string> m_fault;
  bool m_started = false;  // the stream is zlib's to end
  bool m_usable = false;   // a verdict on the rows can still be had
  bool m_ended = false;
};

// The file, read in order, with the offset of the next byte.
class CFileReader {
 public:
  explicit CFileReader(const std::string& path) : m_in(HostPath(path), std::ios::binary) {
    m_open = m_in.is_open() && m_in.seekg(0, std::ios::end);
    if (m_open) {
      m_size = uint64_t(m_in.tellg());
      m_open = bool(m_in.seekg(0));
    }
  }
  bool IsOpen() const { return m_open; }
  uint64_t Offset() const { return m_offset; }
  bool AtEnd() const { return m_offset == m_size; }

  // Reads up to count bytes; fewer when the file ends first.
  size_t Read(uint8_t* to, size_t count) {
    m_in.read(reinterpret_cast<char*>(to), std::streamsize(count));
    const size_t got = size_t(m_in.gcount());
    m_offset += got;
    return got;
  }
  // Passes over count bytes; false, at the end, when the file ends first.
  bool Skip(uint64_t count) {
    if (count > m_size - m_offset) {
      m_offset = m_size;
      return false;
    }
    m_offset += count;
    return bool(m_in.seekg(std::streamoff(m_offset)));
  }

 private:
  std::ifstream m_in;
  bool m_open = false;
  uint64_t m_size = 0;
  uint64_t m_offset = 0;
};

struct Chunk {
  uint64_t at;  // the offset of its length
  uint32_t length;
  uint32_t type;
};

enum class ChunkEnd { kWhole, kCut, kBadCrc };

// Walks the file chunk by chunk, stopping at the first fault.
class CFaultFinder {
 public:
  explicit CFaultFinder(const std::string& path) : m_file(path) {}

  std::optional<std::string> Find() {
    if (!m_file.IsOpen()) return std::nullopt;
    if (std::optional<std::string> fault = CheckSignature()) return fault;
    for (;;) {
      if (m_file.AtEnd()) return EndBetweenChunks();
      Chunk chunk;
      if (std::optional<std::string> fault = ReadChunkHeader(&chunk)) return fault;
      if (std::optional<std::string> fault = CheckPlace(chunk)) return fault;
      if (m_image && chunk.type != kIdat) {
        // The image data is over: its rows are all the module reads.
        if (m_image->RowsComplete()) return std::nullopt;
        return "its image data holds only " + m_image->RowsSoFar();
      }
      if (chunk.type == kIdat && !m_image) m_image.emplace(m_header);
      if (std::optional<std::string> fault = ReadChunk(chunk)) return fault;
      if (chunk.type == kIend) return std::nullopt;
    }
  }

 private:
  std::optional<std::string> CheckSignature() {
    uint8_t bytes[sizeof kSignature];
    const size_t got = m_file.Read(bytes, sizeof bytes);
    const bool named = got >= 4 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
    if (got == sizeof bytes && std::equal(bytes, bytes + got, kSignature)) return std::nullopt;
    if (got == 0) return "the file is empty";
    // A transfer in text mode changes line ends or the top bit and leaves "PNG".
    if (named && got == sizeof bytes) {
      return "its PNG signature was changed by a transfer in text mode";
    }
    if (named || std::equal(bytes, bytes + got, kSignature)) return EndInside("the PNG signature");
    return "not a PNG file: it does not begin with the PNG signature";
  }

  std::optional<std::string> ReadChunkHeader(Chunk* chunk) {
    chunk->at = m_file.Offset();
    uint8_t bytes[8];
    if (m_file.Read(bytes, sizeof bytes) != sizeof bytes) {
      return EndInside("the header of the chunk at byte " + std::to_string(chunk->at));
    }
    chunk->length = BigEndian32(bytes);
    chunk->type = BigEndian32(bytes + 4);
    if (!IsValidType(chunk->type)) {
      return "the chunk at byte " + std::to_string(chunk->at) +
             " has a type that is not four letters (0x" + Hex(chunk->type) + ")";
    }
    if (chunk->length > kMaxChunkLength) {
      return "chunk " + ChunkName(chunk->type) + " at byte " + std::to_string(chunk->at) +
             " claims " + std::to_string(chunk->length) + " bytes, more than PNG allows";
    }
    return std::nullopt;
  }

  // The chunks PNG requires, where it requires them.
  std::optional<std::string> CheckPlace(const Chunk& chunk) {
    const std::string name = ChunkName(chunk.type);
    if (!m_seenHeader && chunk.type != kIhdr) return "its first chunk is " + name + ", not IHDR";
    if (m_seenHeader && chunk.type == kIhdr) {
      return "it has a second IHDR chunk, at byte " + std::to_string(chunk.at);
    }
    if (IsCritical(chunk.type) &&
        std::find(std::begin(kKnownCriticalChunks), std::end(kKnownCriticalChunks), chunk.type) ==
            std::end(kKnownCriticalChunks)) {
      return "it has a critical chunk " + name + " that PNG does not define";
    }
    for (const PlaceRule& rule : kPlaceRules) {
      if (rule.type == chunk.type && Breaks(rule.place)) return rule.fault;
    }
    if (chunk.type == kPlte && m_seenPalette) {
      return "it has a second PLTE chunk, at byte " + std::to_string(chunk.at);
    }
    if (chunk.type == kPlte &&
        (chunk.length == 0 || chunk.length % 3 != 0 || chunk.length > kMaxPaletteLength)) {
      return "its PLTE chunk holds " + std::to_string(chunk.length) +
             " bytes, not 1 to 256 colours of 3 bytes";
    }
    if (chunk.type == kIend && !m_image) return "it has no image data (no IDAT chunk)";
    if (chunk.type == kIdat && !m_image && m_header.colorType == 3 && !m_seenPalette) {
      return "its palette image has no PLTE chunk before its image data";
    }
    return std::nullopt;
  }

  bool Breaks(Place place) const {
    switch (place) {
      case Place::kBeforePalette:
        return m_seenPalette;
      case Place::kAfterPalette:
        return !m_seenPalette;
      case Place::kWithoutAlpha:
        return m_header.colorType == 4 || m_header.colorType == 6;
    }
    return false;
  }

  // The chunk's data and CRC; the image header checked, the image data inflated.
  std::optional<std::string> ReadChunk(const Chunk& chunk) {
    const std::string name = ChunkName(chunk.type);
    std::vector<uint8_t> header;
    const ChunkEnd end = ReadChunkData(chunk, [&](const uint8_t* data, size_t count) {
      if (chunk.type == kIhdr && header.size() < kHeaderLength) {
        header.insert(header.end(), data, data + std::min(count, kHeaderLength - header.size()));
      }
      if (chunk.type == kIdat) m_image->Take(data, count);
    });
    if (end == ChunkEnd::kCut) {
      std::string fault = EndInside("chunk " + name);
      return m_image && !m_image->RowsComplete() ? fault + ", holding " + m_image->RowsSoFar()
                                                 : fault;
    }
    if (end == ChunkEnd::kBadCrc) {
      return "CRC error in chunk " + name + " at byte " + std::to_string(chunk.at);
    }
    if (chunk.type == kIdat) return m_image->Fault();
    if (chunk.type == kPlte) m_seenPalette = true;
    if (chunk.type != kIhdr) return std::nullopt;
    if (chunk.length != kHeaderLength) {
      return "its IHDR chunk holds " + std::to_string(chunk.length) + " bytes, not 13";
    }
    m_seenHeader = true;
    m_header = ParseImageHeader(header.data());
    return FindHeaderFault(m_header);
  }

  template <class Take>
  ChunkEnd ReadChunkData(const Chunk& chunk, Take&& take) {
    uint8_t type[4] = {uint8_t(chunk.type >> 24), uint8_t(chunk.type >> 16),
                       uint8_t(chunk.type >> 8), uint8_t(chunk.type)};
    uLong crc = crc32(0, type, sizeof type);
    std::vector<uint8_t> piece(std::min<size_t>(chunk.length, kPieceBytes));
    for (uint32_t left = chunk.length; left > 0;) {
      const size_t want = std::min<size_t>(left, piece.size());
      const size_t got = m_file.Read(piece.data(), want);
      crc = crc32(crc, piece.data(), uInt(got));
      take(piece.data(), got);
      if (got != want) return ChunkEnd::kCut;
      left -= uint32_t(got);
    }
    uint8_t stored[4];
    if (m_file.Read(stored, sizeof stored) != sizeof stored) return ChunkEnd::kCut;
    return BigEndian32(stored) == crc ? ChunkEnd::kWhole : ChunkEnd::kBadCrc;
  }

  std::string EndInside(const std::string& what) const {
    return "the file ends at byte " + std::to_string(m_file.Offset()) + " inside " + what;
  }

  std::optional<std::string> EndBetweenChunks() const {
    const std::string end = "the file ends at byte " + std::to_string(m_file.Offset());
    if (!m_image) return end + ", before any image data";
    if (m_image->RowsComplete()) return std::nullopt;
    return end + ", holding " + m_image->RowsSoFar();
  }

  CFileReader m_file;
  ImageHeader m_header;
  bool m_seenHeader = false;
  bool m_seenPalette = false;
  std::optional<CImageData> m_image;  // from the first IDAT on
};

// Inflates the image data at the start of a chunk of length bytes until its
// first row is settled, in small pieces, so that no more than a row's work is
// done; returns the bytes taken.
uint32_t InflateFirstRow(CFileReader& file, uint32_t length, CImageData& image) {
  constexpr size_t kSmallPiece = 4096;
  uint8_t piece[kSmallPiece];
  uint32_t taken = 0;
  while (taken < length && !image.FirstRowSettled()) {
    const size_t got = file.Read(piece, std::min<size_t>(length - taken, sizeof piece));
    image.Take(piece, got);
    taken += uint32_t(got);
    if (got == 0) break;
  }
  return taken;
}

}  // namespace

std::optional<std::string> FindPngFileFault(const std::string& path) {
  return CFaultFinder(path).Find();
}

bool ImageDataCanHoldRows(const std::string& path) {
  CFileReader file(path);
  uint8_t signature[sizeof kSignature];
  if (!file.IsOpen() || file.Read(signature, sizeof signature) != sizeof signature ||
      !std::equal(signature, signature + sizeof signature, kSignature)) {
    return true;
  }
  std::optional<ImageHeader> header;
  std::optional<CImageData> image;
  uint64_t imageData = 0;
  uint8_t bytes[8 + kHeaderLength];
  while (file.Read(bytes, 8) == 8) {
    const uint32_t length = BigEndian32(bytes);
    const uint32_t type = BigEndian32(bytes + 4);
    if (type == kIend) break;
    if (type == kIhdr && !header && length == kHeaderLength) {
      if (file.Read(bytes + 8, kHeaderLength) != kHeaderLength) break;
      header = ParseImageHeader(bytes + 8);
      if (FindHeaderFault(*header)) return true;
      if (!file.Skip(4)) break;
      continue;
    }
    const uint64_t before = file.Offset();
    uint64_t left = uint64_t{length} + 4;
    if (type == kIdat && header) {
      if (!image) image.emplace(*header);
      left -= InflateFirstRow(file, length, *image);
    }
    const bool whole = file.Skip(left);
    if (type == kIdat) imageData += std::min<uint64_t>(length, file.Offset() - before);
    if (!whole) break;
  }
  if (!header) return true;
  if (!image || !image->HasFirstRow()) return false;
  uint64_t carried = 0;
  return !CheckedMultiply(imageData, kMaxDeflateRatio, &carried) ||
         carried >= CRowWalk(*header).TotalBytes();
}
