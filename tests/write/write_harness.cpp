/*
 * Plays the host for writing tests: it builds the record block and palette handed to the writer,
 * answers the row requests and takes the written file apart again. WriteImageAt ties the pieces
 * together, making a record and a row supplier from one HostImage and passing both to WriteFileAt,
 * which creates the file and runs WritePngFile on it. During that call the writer gets its rows
 * through SupplyRow, which finds its supplier through the context pointer and logs each request.
 * ParseChunks then splits the file's bytes into chunks and checks each CRC with zlib.
 */
#include "write_harness.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "records/host_data_type.h"
#include "write/image_writer.h"

namespace {
constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
}  // namespace

// GHND asks for movable, zero-filled memory, so record bytes that no Set below touches stay zero.
CHostRecord::CHostRecord(const HostImage& image, SIZE_T size) : m_block(GlobalAlloc(GHND, size)) {
  CLockedBlock block(m_block);
  CRecordView record = block.View();
  record.Set<FileData::DataType>(image.dataType);
  record.Set<FileData::Width>(image.width);
  record.Set<FileData::Height>(image.height);
  record.Set<FileData::BitsPerPixel>(image.bitsPerPixel);
  record.Set<FileData::HasAlpha>(image.hasAlpha);
  record.Set<FileData::XResolution>(image.xResolution);
  record.Set<FileData::YResolution>(image.yResolution);
  record.Set<FileData::Palette>(image.palette);
  record.Set<FileData::TransparentColorValid>(image.transparentColorValid ? 1 : 0);
  record.Set<FileData::TransparentRed>(image.transparentRed);
  record.Set<FileData::TransparentGreen>(image.transparentGreen);
  record.Set<FileData::TransparentBlue>(image.transparentBlue);
}

CHostRecord::~CHostRecord() { GlobalFree(m_block); }

// The length comes from GlobalSize, which may exceed the size asked for at allocation. A block
// that cannot be locked gives an empty result.
Bytes CHostRecord::Contents() const {
  const BYTE* data = static_cast<const BYTE*>(GlobalLock(m_block));
  if (data == nullptr) return {};
  Bytes bytes(data, data + GlobalSize(m_block));
  GlobalUnlock(m_block);
  return bytes;
}

CHostPalette::CHostPalette(const std::vector<COLORREF>& colors) {
  // LOGPALETTE already holds one entry, so the buffer has room for one more than needed: 4 colours
  // take 8 + 4 * 4 = 24 bytes.
  Bytes storage(sizeof(LOGPALETTE) + colors.size() * sizeof(PALETTEENTRY));
  LOGPALETTE* log = reinterpret_cast<LOGPALETTE*>(storage.data());
  log->palVersion = 0x300;
  log->palNumEntries = static_cast<WORD>(colors.size());
  for (size_t i = 0; i < colors.size(); ++i) {
    log->palPalEntry[i] = {GetRValue(colors[i]), GetGValue(colors[i]), GetBValue(colors[i]), 0};
  }
  m_palette = CreatePalette(log);
}

CHostPalette::~CHostPalette() { DeleteObject(m_palette); }

uint32_t CHostPalette::Value() const { return ValueFromPalette(m_palette); }

CRowSupplier::CRowSupplier(const HostImage& image) : m_image(image), m_context{} {
  // SupplyRow is static and gets back to this object through this pointer, so the supplier must
  // stay at its address while its context is in use. The image is held by reference and must
  // outlive the supplier.
  m_context.supplier = this;
}

void CRowSupplier::RefuseAt(size_t requestIndex, INT_PTR refusal) {
  m_refuseAt = requestIndex;
  m_refusal = refusal;
}

size_t CRowSupplier::CountRequests(uint32_t channel) const {
  size_t n = 0;
  for (const RowRequest& r : m_requests) n += r.channel == channel ? 1 : 0;
  return n;
}

INT_PTR FIOCALL CRowSupplier::SupplyRow(HostTransferContext* context, int32_t left, int32_t top,
                                        int32_t pixelCount, int32_t rowSpan, int32_t rowFlags,
                                        int32_t reserved, uint32_t channel) {
  CRowSupplier& self = *reinterpret_cast<HostContext*>(context)->supplier;
  // Logging comes before the checks, so refused and out-of-range requests are counted too, and
  // size() - 1 is this request's index. The default m_refuseAt of SIZE_MAX matches no request.
  self.m_requests.push_back(
      {left, top, pixelCount, rowSpan, rowFlags, reserved, channel, std::this_thread::get_id()});
  if (self.m_requests.size() - 1 == self.m_refuseAt) return self.m_refusal;
  const std::vector<Bytes>& rows =
      channel == ROWCH_ALPHA ? self.m_image.alphaRows : self.m_image.colorRows;
  // An image without alpha has empty alphaRows, so an alpha request for it ends here with 0.
  if (top < 0 || static_cast<size_t>(top) >= rows.size()) return 0;
  // A fresh copy per request, so that a row read after the next request would show.
  self.m_row = rows[top];
  // The writer gets the address of a pointer to the row, not the row's own address. Both pointer
  // and row are members so that they outlive this call; the next answered request overwrites them.
  self.m_rowAddress = self.m_row.data();
  return reinterpret_cast<INT_PTR>(&self.m_rowAddress);
}

std::vector<std::string> PngFileChunks::Types() const {
  std::vector<std::string> types;
  for (const PngChunk& c : chunks) types.push_back(c.type);
  return types;
}

// The pointers lead into chunks and hold only as long as that vector is neither changed nor
// destroyed.
std::vector<const PngChunk*> PngFileChunks::All(const std::string& type) const {
  std::vector<const PngChunk*> found;
  for (const PngChunk& c : chunks) {
    if (c.type == type) found.push_back(&c);
  }
  return found;
}

const PngChunk* PngFileChunks::First(const std::string& type) const {
  std::vector<const PngChunk*> found = All(type);
  return found.empty() ? nullptr : found.front();
}

uint32_t ReadBigEndian32(const Bytes& data, size_t offset) {
  // Widening before the shift keeps a top byte of 0x80 or more out of an int's sign bit. at()
  // throws when fewer than four bytes remain.
  return (uint32_t{data.at(offset)} << 24) | (uint32_t{data.at(offset + 1)} << 16) |
         (uint32_t{data.at(offset + 2)} << 8) | data.at(offset + 3);
}

uint16_t ReadBigEndian16(const Bytes& data, size_t offset) {
  return static_cast<uint16_t>((data.at(offset) << 8) | data.at(offset + 1));
}

PngFileChunks ParseChunks(const Bytes& file) {
  PngFileChunks parsed;
  if (file.size() < sizeof kSignature) {
    parsed.trailingBytes = file.size();
    return parsed;
  }
  parsed.signature = std::memcmp(file.data(), kSignature, sizeof kSignature) == 0;
  size_t at = sizeof kSignature;
  // A chunk takes at least 12 bytes: length, type and CRC of 4 each. Since at never passes the
  // end, the subtraction cannot wrap.
  while (file.size() - at >= 12) {
    const uint32_t length = ReadBigEndian32(file, at);
    // Comparing with the bytes left, instead of adding to length, keeps a huge length from
    // overflowing. A cut-off chunk ends the loop and is counted in trailingBytes.
    if (length > file.size() - at - 12) break;
    PngChunk chunk;
    chunk.type.assign(reinterpret_cast<const char*>(&file[at + 4]), 4);
    chunk.data.assign(file.begin() + at + 8, file.begin() + at + 8 + length);
    // The CRC covers type and data but not the length field. For 13 data bytes that is 17 bytes
    // from at + 4, with the stored CRC at at + 21.
    const uLong crc = crc32(0, &file[at + 4], length + 4);
    chunk.crcMatches = crc == ReadBigEndian32(file, at + 8 + length);
    parsed.chunks.push_back(std::move(chunk));
    at += 12 + length;
  }
  parsed.trailingBytes = file.size() - at;
  return parsed;
}

// A file that cannot be opened reads as empty.
Bytes ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CWriteTarget::CWriteTarget() : m_path((m_directory.Path() / "written.png").string()) {}

int32_t WriteFileAt(const std::string& path, HGLOBAL fileData, CRowSupplier& rows,
                    const PngSettings& settings) {
  // _lcreat truncates an existing file. If creation fails, the writer is not called and no row is
  // requested.
  const HFILE file = _lcreat(path.c_str(), 0);
  if (file == HFILE_ERROR) return INT32_MIN;
  const int32_t result = WritePngFile(file, fileData, rows.Context(), rows.Callback(), settings);
  const DWORD cause = GetLastError();
  _lclose(file);
  SetLastError(cause);  // the write's own, not the close's
  return result;
}

int32_t WriteImageAt(const std::string& path, const HostImage& image, const PngSettings& settings) {
  CHostRecord record(image);
  CRowSupplier rows(image);
  return WriteFileAt(path, record.Handle(), rows, settings);
}

std::vector<Bytes> PatternRows(int32_t height, size_t rowBytes, uint8_t seed) {
  std::vector<Bytes> rows(static_cast<size_t>(height), Bytes(rowBytes));
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t i = 0; i < rowBytes; ++i) {
      // The square term keeps the step between neighbouring bytes from being constant, and the
      // cast wraps at 256. With seed 3, byte 5 of row 1 is 3 + 31 + 35 + 5 = 74.
      rows[y][i] = static_cast<uint8_t>(seed + 31 * y + 7 * i + (i * i) / 5);
    }
  }
  return rows;
}

HostImage MakeHostImage(uint32_t dataType, int32_t width, int32_t height, bool hasAlpha,
                        int paletteSize) {
  HostImage image;
  image.dataType = dataType;
  image.width = width;
  image.height = height;
  image.bitsPerPixel = BitsPerPixel(dataType);
  image.hasAlpha = hasAlpha ? 1 : 0;
  // Bits are rounded up to whole bytes: 13 pixels at 1 bit give (13 + 7) / 8 = 2 bytes, at 4 bits
  // (52 + 7) / 8 = 7.
  const size_t rowBytes = (static_cast<size_t>(image.bitsPerPixel) * width + 7) / 8;
  image.colorRows = PatternRows(height, rowBytes, 3);
  if (dataType == HDT_INDEX8 || dataType == HDT_INDEX4) {
    for (Bytes& row : image.colorRows) {
      // The remainder is taken of the whole byte, so for 4-bit rows and a paletteSize up to 16 the
      // upper index of each pair is 0. paletteSize must not be 0 for indexed types.
      for (uint8_t& index : row) index = static_cast<uint8_t>(index % paletteSize);
    }
  }
  if (hasAlpha) image.alphaRows = PatternRows(height, static_cast<size_t>(width), 101);
  return image;
}
