// Small PNG files assembled chunk by chunk for tests: the signature, chunks
// with their correct CRC or a deliberately wrong one, and image data
// compressed with zlib, so that each test states exactly the bytes it reads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

using PngBytes = std::vector<uint8_t>;

// A 32-bit value as PNG stores it, most significant byte first.
PngBytes BigEndian32(uint32_t value);
PngBytes BigEndian16(uint16_t value);
// The bytes of text, without a terminator.
PngBytes TextBytes(std::string_view text);
// The concatenation of parts.
PngBytes JoinBytes(std::initializer_list<PngBytes> parts);

// The 13 data bytes of an IHDR chunk.
PngBytes IhdrData(uint32_t width, uint32_t height, int bitDepth, int colorType,
                  int interlaceMethod = 0, int compressionMethod = 0, int filterMethod = 0);
// The data of a tEXt chunk: keyword, NUL, text.
PngBytes TextChunkData(std::string_view keyword, std::string_view text);

// Samples per pixel of a PNG colour type; 0 for an invalid one.
int PngChannels(int colorType);

// The uncompressed image data of an image: for every row of every pass (one
// pass, or the seven of an interlaced image) a filter byte 0 and the row's
// bytes, byte i of a row's pixel bytes being pixelByte(pass, row, i).
PngBytes RawImageData(
    uint32_t width, uint32_t height, int bitDepth, int colorType, bool interlaced,
    const std::function<uint8_t(int pass, uint32_t row, size_t index)>& pixelByte);
// The same with every pixel byte zero.
PngBytes ZeroImageData(uint32_t width, uint32_t height, int bitDepth, int colorType,
                       bool interlaced = false);
// A complete zlib stream of data.
PngBytes Deflate(const PngBytes& data);
// A zlib stream of data that never ends: one stored block of at most 65535
// bytes, not marked final, and no check value, as a sync flush leaves it.
PngBytes DeflateWithoutEnd(const PngBytes& data);

class CPngBuilder {
 public:
  // Starts with the 8-byte PNG signature unless withSignature is false.
  explicit CPngBuilder(bool withSignature = true);

  // A chunk with its correct CRC.
  CPngBuilder& Chunk(std::string_view type, const PngBytes& data);
  // A chunk whose stored CRC is one off the correct one.
  CPngBuilder& ChunkWithWrongCrc(std::string_view type, const PngBytes& data);
  // A chunk whose length field says length whatever the data holds.
  CPngBuilder& ChunkWithLength(std::string_view type, uint32_t length, const PngBytes& data);
  // Bytes added as they are.
  CPngBuilder& Raw(const PngBytes& bytes);

  CPngBuilder& Ihdr(uint32_t width, uint32_t height, int bitDepth, int colorType,
                    int interlaceMethod = 0);
  // One IDAT chunk holding the compressed raw image data.
  CPngBuilder& Idat(const PngBytes& rawImageData);
  // The compressed raw image data split over IDAT chunks of at most chunkSize bytes.
  CPngBuilder& SplitIdat(const PngBytes& rawImageData, size_t chunkSize);
  CPngBuilder& Iend();

  const PngBytes& Bytes() const { return m_bytes; }
  // Byte offsets at which each chunk added so far starts.
  const std::vector<size_t>& ChunkOffsets() const { return m_chunkOffsets; }

 private:
  CPngBuilder& AddChunk(std::string_view type, uint32_t length, const PngBytes& data,
                        uint32_t crcOffset);

  PngBytes m_bytes;
  std::vector<size_t> m_chunkOffsets;
};

// A file holding bytes, removed when the object goes.
class CTempPngFile {
 public:
  explicit CTempPngFile(const PngBytes& bytes);
  ~CTempPngFile();
  CTempPngFile(const CTempPngFile&) = delete;
  CTempPngFile& operator=(const CTempPngFile&) = delete;

  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

// The whole content of a file; empty when it cannot be read.
PngBytes ReadFileBytes(const std::filesystem::path& path);
