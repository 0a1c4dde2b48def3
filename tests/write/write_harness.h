// The host side of writing for tests: a record in movable memory, a palette,
// rows handed out through the WriteRowCallback with every request logged,
// a file to write into, and the written file's chunks.
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "frame/settings.h"
#include "records/host_records.h"
#include "records/row_protocol.h"
#include "support/temp_directory.h"

using Bytes = std::vector<uint8_t>;

// The image a test hands to the writer; rows are the host's rows as they are.
struct HostImage {
  uint32_t dataType = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  int32_t hasAlpha = 0;
  int32_t xResolution = 72 * 10000;
  int32_t yResolution = 72 * 10000;
  uint32_t palette = 0;
  bool transparentColorValid = false;
  BYTE transparentRed = 0;
  BYTE transparentGreen = 0;
  BYTE transparentBlue = 0;
  std::vector<Bytes> colorRows;
  std::vector<Bytes> alphaRows;
};

// A FileDataRecord block, freed with the object.
class CHostRecord {
 public:
  // A block of size bytes (zero-filled) carrying the image's fields that fit in it.
  explicit CHostRecord(const HostImage& image, SIZE_T size = FileData::kSize);
  ~CHostRecord();
  CHostRecord(const CHostRecord&) = delete;
  CHostRecord& operator=(const CHostRecord&) = delete;

  HGLOBAL Handle() const { return m_block; }
  // A copy of the block's bytes as they are now.
  Bytes Contents() const;

 private:
  HGLOBAL m_block;
};

// A logical palette, deleted with the object.
class CHostPalette {
 public:
  explicit CHostPalette(const std::vector<COLORREF>& colors);
  ~CHostPalette();
  CHostPalette(const CHostPalette&) = delete;
  CHostPalette& operator=(const CHostPalette&) = delete;

  uint32_t Value() const;

 private:
  HPALETTE m_palette;
};

struct RowRequest {
  int32_t left;
  int32_t top;
  int32_t pixelCount;
  int32_t rowSpan;
  int32_t rowFlags;
  int32_t reserved;
  uint32_t channel;
  // The thread that asked.
  std::thread::id thread;
};

// Answers the writer's row requests from a HostImage. The request with index
// refuseAt (counted from 0 over colour and alpha requests) gets refusal instead.
class CRowSupplier {
 public:
  explicit CRowSupplier(const HostImage& image);

  HostTransferContext* Context() { return reinterpret_cast<HostTransferContext*>(&m_context); }
  static WriteRowCallback Callback() { return &SupplyRow; }

  void RefuseAt(size_t requestIndex, INT_PTR refusal);
  const std::vector<RowRequest>& Requests() const { return m_requests; }
  size_t CountRequests(uint32_t channel) const;

 private:
  static INT_PTR FIOCALL SupplyRow(HostTransferContext* context, int32_t left, int32_t top,
                                   int32_t pixelCount, int32_t rowSpan, int32_t rowFlags,
                                   int32_t reserved, uint32_t channel);

  // The host's transfer context as the writer sees it, with a way back to the supplier.
  struct HostContext {
    BYTE head[24];
    CRowSupplier* supplier;
  };

  const HostImage& m_image;
  HostContext m_context;
  std::vector<RowRequest> m_requests;
  size_t m_refuseAt = SIZE_MAX;
  INT_PTR m_refusal = 0;
  Bytes m_row;
  const BYTE* m_rowAddress = nullptr;
};

struct PngChunk {
  std::string type;
  Bytes data;
  bool crcMatches;
};

struct PngFileChunks {
  bool signature = false;
  std::vector<PngChunk> chunks;
  // Bytes after the last complete chunk.
  size_t trailingBytes = 0;

  std::vector<std::string> Types() const;
  // Chunks of a type, in file order.
  std::vector<const PngChunk*> All(const std::string& type) const;
  const PngChunk* First(const std::string& type) const;
};

PngFileChunks ParseChunks(const Bytes& file);
Bytes ReadWholeFile(const std::string& path);

// One file in a temporary directory of its own, written by one WritePngFile call.
class CWriteTarget {
 public:
  CWriteTarget();
  const std::string& Path() const { return m_path; }
  Bytes Contents() const { return ReadWholeFile(m_path); }

 private:
  CTempDirectory m_directory;
  std::string m_path;
};

// Creates path, writes it with WritePngFile and closes it; the writer's result.
int32_t WriteFileAt(const std::string& path, HGLOBAL fileData, CRowSupplier& rows,
                    const PngSettings& settings);
// The same for a fresh record of image, supplied from image.
int32_t WriteImageAt(const std::string& path, const HostImage& image, const PngSettings& settings);

// Rows whose bytes follow a pattern that differs between rows and pixels.
std::vector<Bytes> PatternRows(int32_t height, size_t rowBytes, uint8_t seed);

// Big-endian integers inside chunk data.
uint32_t ReadBigEndian32(const Bytes& data, size_t offset);
uint16_t ReadBigEndian16(const Bytes& data, size_t offset);

// An image of dataType with pattern rows (palette indexes below paletteSize),
// alpha rows when hasAlpha, and the record's bits per pixel for the type.
HostImage MakeHostImage(uint32_t dataType, int32_t width, int32_t height, bool hasAlpha,
                        int paletteSize = 16);
