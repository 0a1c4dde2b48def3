// The input drives a host's FileDataRecord, its save options, its palette and
// the rows the host serves; the module writes the image as a PNG file.
//
// Input: byte 0 options, bytes 1-3 the background colour, byte 4 the
// description's length; then up to a whole record's bytes (fewer give a short
// record); the rest gives the description, the palette and the rows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "frame/settings.h"
#include "fuzz_environment.h"
#include "module_checks.h"
#include "read/file_inspection.h"
#include "records/host_data_type.h"
#include "records/host_records.h"
#include "records/row_protocol.h"
#include "write/image_writer.h"

namespace {

constexpr size_t kControlBytes = 5;

enum : uint8_t {
  kInterlace = 0x01,
  kFasterCompression = 0x02,
  kDataTypeShift = 2,  // three bits: an index into kDataTypes, or the record's own
  kRealPalette = 0x20,
  kBitsFromDataType = 0x40,
  kCompressionThreads = 0x80,
};

// The fuzz build cuts the image data into small chunks, so that the rows an
// input may serve cross many chunk boundaries; with kCompressionThreads they
// are compressed on this many threads.
constexpr int32_t kFuzzThreads = 4;

constexpr uint32_t kDataTypes[] = {HDT_RGB24, HDT_INDEX8, HDT_INDEX4,
                                   HDT_RGB16, HDT_GRAY8,  HDT_BW1};

// The host describes only images whose rows it can hold, and stops a transfer
// that has gone on longer than a fuzzer input deserves. The budget counts the
// rows the module compresses (at most 4 bytes a pixel) as well as those the
// host serves, so that a record of few bits per pixel cannot make the module
// compress far more than the host hands over.
constexpr int32_t kMaxWidth = 1 << 12;
constexpr int32_t kMaxBitsPerPixel = 64;
constexpr int64_t kMaxRequests = 1024;
constexpr int64_t kMaxRowTraffic = int64_t{512} << 10;
constexpr int64_t kMaxBytesPerEncodedPixel = 4;

struct Input {
  const uint8_t* data;
  size_t size;
};

// The bytes from offset on, or none.
Input Tail(Input input, size_t offset) {
  if (offset >= input.size) return {input.data + input.size, 0};
  return {input.data + offset, input.size - offset};
}

// The host's transfer context: the channel mask where the module reads it,
// then the host's row and where its bytes come from.
struct WriteContext {
  BYTE head[kChannelMaskOffset];
  uint32_t channelMask;
  Input rowData;
  size_t nextByte;
  std::vector<BYTE> colorRow;
  std::vector<BYTE> alphaRow;
  BYTE* rowAddress;
  int64_t requests;
  int64_t rowTraffic;
};
static_assert(offsetof(WriteContext, channelMask) == kChannelMaskOffset);

// The row's bytes: the input's row data from where the last row ended, round and round.
void FillFromInput(WriteContext& context, std::vector<BYTE>& row) {
  const Input source = context.rowData;
  if (source.size == 0) return;
  for (size_t done = 0; done < row.size();) {
    const size_t n = std::min(row.size() - done, source.size - context.nextByte);
    std::memcpy(row.data() + done, source.data + context.nextByte, n);
    done += n;
    context.nextByte = (context.nextByte + n) % source.size;
  }
}

INT_PTR FIOCALL ServeRow(HostTransferContext* hostContext, int32_t, int32_t, int32_t, int32_t,
                         int32_t, int32_t, uint32_t channel) {
  WriteContext& context = *reinterpret_cast<WriteContext*>(hostContext);
  if (context.requests >= kMaxRequests || context.rowTraffic >= kMaxRowTraffic) return 0;
  ++context.requests;
  std::vector<BYTE>& row = channel == ROWCH_ALPHA ? context.alphaRow : context.colorRow;
  FillFromInput(context, row);
  const int64_t encodedRow =
      kMaxBytesPerEncodedPixel * static_cast<int64_t>(context.alphaRow.size());
  context.rowTraffic += std::max(static_cast<int64_t>(row.size()), encodedRow);
  context.rowAddress = row.data();
  return reinterpret_cast<INT_PTR>(&context.rowAddress);
}

// A logical palette of 1 to 256 entries from the input; the host owns it.
HPALETTE MakePalette(Input source) {
  const size_t count = source.size > 0 ? 1 + source.data[0] : 1;
  std::vector<BYTE> storage(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
  LOGPALETTE* palette = reinterpret_cast<LOGPALETTE*>(storage.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<WORD>(count);
  for (size_t i = 0; i < count; ++i) {
    const Input entry = Tail(source, 1 + 3 * i);
    const auto at = [&](size_t k) { return entry.size > k ? entry.data[k] : BYTE{0}; };
    palette->palPalEntry[i] = {at(0), at(1), at(2), 0};
  }
  return CreatePalette(palette);
}

// Keeps the record's numbers to what the host can stand behind: a data type
// chosen by the options, rows it can hold, and a real palette handle or none.
HPALETTE VouchForRecord(CRecordView record, uint8_t options, Input paletteSource) {
  const size_t typeChoice = (options >> kDataTypeShift) & 7;
  if (typeChoice < std::size(kDataTypes)) record.Set<FileData::DataType>(kDataTypes[typeChoice]);
  const int32_t width = record.Get<FileData::Width>();
  if (width > kMaxWidth) record.Set<FileData::Width>(1 + width % kMaxWidth);
  int32_t bits = record.Get<FileData::BitsPerPixel>();
  if ((options & kBitsFromDataType) != 0) bits = BitsPerPixel(record.Get<FileData::DataType>());
  if (bits > kMaxBitsPerPixel) bits %= kMaxBitsPerPixel + 1;
  record.Set<FileData::BitsPerPixel>(bits);

  HPALETTE palette = nullptr;
  if (record.Get<FileData::Palette>() != 0 && (options & kRealPalette) != 0) {
    palette = MakePalette(paletteSource);
  }
  record.Set<FileData::Palette>(ValueFromPalette(palette));
  return palette;
}

// Host rows of (bits per pixel x width + 7) / 8 colour bytes and width alpha bytes.
void SizeHostRows(const CRecordView& record, WriteContext& context) {
  const int64_t width = std::max(record.Get<FileData::Width>(), 0);
  const int64_t bits = std::max(record.Get<FileData::BitsPerPixel>(), 0);
  context.colorRow.assign(static_cast<size_t>((bits * width + 7) / 8), 0);
  context.alphaRow.assign(static_cast<size_t>(width), 0);
}

PngSettings MakeSettings(Input input, Input text) {
  PngSettings settings;
  const uint8_t options = input.data[0];
  settings.interlace = (options & kInterlace) != 0;
  settings.speed = (options & kFasterCompression) != 0;
  settings.threads = (options & kCompressionThreads) != 0 ? kFuzzThreads : 1;
  settings.backgroundColor = RGB(input.data[1], input.data[2], input.data[3]);
  const size_t length = std::min<size_t>({input.data[4], text.size, kDescriptionChars});
  for (size_t i = 0; i < length; ++i) {
    settings.description[i] = text.data[i] != 0 ? static_cast<char>(text.data[i]) : ' ';
  }
  return settings;
}

// A file the writer says it wrote must inspect as the image that was written.
void CheckWrittenFile(const std::string& path, int32_t width, int32_t height) {
  const HFILE file = _lopen(path.c_str(), OF_READ);
  HGLOBAL inspected = GetPngFileData(file);
  _lclose(file);
  if (inspected == nullptr) ReportBrokenInvariant("a written file does not inspect");
  int32_t inspectedWidth = 0;
  int32_t inspectedHeight = 0;
  uint32_t palette = 0;
  {
    CLockedBlock block(inspected);
    inspectedWidth = block.View().Get<FileData::Width>();
    inspectedHeight = block.View().Get<FileData::Height>();
    palette = block.View().Get<FileData::Palette>();
  }
  if (palette != 0) DeleteObject(PaletteFromValue(palette));
  GlobalFree(inspected);
  if (inspectedWidth != width || inspectedHeight != height) {
    ReportBrokenInvariant("a written file has other dimensions than its record");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PrepareFuzzEnvironment();
  const Input input{data, size};
  if (size < kControlBytes) return 0;
  const Input recordBytes{data + kControlBytes, std::min(size - kControlBytes, FileData::kSize)};
  const Input rest = Tail(input, kControlBytes + recordBytes.size);
  const PngSettings settings = MakeSettings(input, rest);

  // A zero-byte block is movable memory without contents; the writer grows it.
  HGLOBAL record = GlobalAlloc(GMEM_MOVEABLE, recordBytes.size);
  BYTE* bytes = recordBytes.size > 0 ? static_cast<BYTE*>(GlobalLock(record)) : nullptr;
  if (bytes != nullptr) std::memcpy(bytes, recordBytes.data, recordBytes.size);
  CRecordView view(bytes, bytes != nullptr ? recordBytes.size : 0);
  HPALETTE palette = VouchForRecord(view, data[0], rest);
  WriteContext context{};
  context.rowData = rest.size > 0 ? rest : input;
  SizeHostRows(view, context);
  const int32_t width = view.Get<FileData::Width>();
  const int32_t height = view.Get<FileData::Height>();
  if (bytes != nullptr) GlobalUnlock(record);

  const std::string path = TempDirectory() + "/written.png";
  const HFILE file = _lcreat(path.c_str(), 0);
  if (file == HFILE_ERROR) ReportBrokenInvariant("cannot create the output file");
  const int32_t result = WritePngFile(
      file, record, reinterpret_cast<HostTransferContext*>(&context), &ServeRow, settings);
  _lclose(file);
  CheckNoLiveExceptions();
  if (result == 1) CheckWrittenFile(path, width, height);
  DeleteFileA(path.c_str());

  GlobalFree(record);
  if (palette != nullptr) DeleteObject(palette);
  CheckNoLiveExceptions();
  return 0;
}
