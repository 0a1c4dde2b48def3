// The input is a PNG file, read row by row as a host reads it. An input that
// begins with the PNG signature is the file itself: inspected, then read with
// the record inspection made and every channel wanted. Any other input begins
// with the host's side of the call, then the file:
//
//   bytes 0-3  the channel mask (little-endian)
//   byte 4     the record block's size, as a signed distance from a whole record
//   byte 5     bit 0: a zero-filled record instead of the inspected one;
//              bit 1: bytes 6-7 give the record's width (signed, little-endian)
//   bytes 6-7  that width
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "fuzz_environment.h"
#include "module_checks.h"
#include "read/file_inspection.h"
#include "read/image_reader.h"
#include "records/host_records.h"
#include "records/row_protocol.h"

namespace {

constexpr BYTE kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kEveryChannel = 0x80000007u;
constexpr size_t kHostBytes = 8;
enum : uint8_t { kZeroRecord = 0x01, kHostWidth = 0x02 };

// The host stops a transfer that has gone on longer than a fuzzer input
// deserves; the budget counts the rows the module works on, whatever width
// the record claims.
constexpr int64_t kMaxDeliveries = 1024;
constexpr int64_t kMaxRowTraffic = int64_t{16} << 20;

// The worker inflates ahead for any input of more than a few rows, as it
// does for a large image.
constexpr uint64_t kWorkerThresholdBytes = 1024;

ImageDataReadOptions ReadOptions() {
  ImageDataReadOptions options;
  options.workerThreshold = kWorkerThresholdBytes;
  return options;
}

struct HostSide {
  uint32_t channelMask = kEveryChannel;
  SIZE_T recordSize = FileData::kSize;
  bool zeroRecord = false;
  std::optional<int32_t> width;
};

HostSide ParseHostSide(const uint8_t* bytes) {
  HostSide host;
  host.channelMask = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                     static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  host.recordSize =
      static_cast<SIZE_T>(static_cast<int64_t>(FileData::kSize) + static_cast<int8_t>(bytes[4]));
  host.zeroRecord = (bytes[5] & kZeroRecord) != 0;
  if ((bytes[5] & kHostWidth) != 0) {
    host.width = static_cast<int16_t>(static_cast<uint16_t>(bytes[6] | bytes[7] << 8));
  }
  return host;
}

// What the host learnt of the image by inspecting it: how many bytes of each
// delivered row it may use.
struct ImageRows {
  int64_t colorBytes = 0;
  int64_t alphaBytes = 0;
};

// The host's transfer context: the channel mask where the module reads it,
// then what the host's callback needs.
struct ReadContext {
  BYTE head[kChannelMaskOffset];
  uint32_t channelMask;
  ImageRows rows;
  int32_t recordWidth;
  int64_t deliveries;
  int64_t rowTraffic;
};
static_assert(offsetof(ReadContext, channelMask) == kChannelMaskOffset);

// Reads every byte the host may use of the delivered row: those of the image
// that the host inspected, whatever record it passed.
int32_t FIOCALL TakeRow(HostTransferContext* hostContext, int32_t left, int32_t, int32_t pixelCount,
                        int32_t rowSpan, BYTE** rows, int32_t, int32_t reserved, uint32_t channel) {
  ReadContext& context = *reinterpret_cast<ReadContext*>(hostContext);
  if (left != 0 || rowSpan != 1 || reserved != -1 || pixelCount != context.recordWidth) {
    ReportBrokenInvariant("a row was delivered with other arguments than the protocol's");
  }
  if (channel != ROWCH_COLOR && channel != ROWCH_ALPHA) {
    ReportBrokenInvariant("a row was delivered on an unknown channel");
  }
  const int64_t bytes = channel == ROWCH_ALPHA ? context.rows.alphaBytes : context.rows.colorBytes;
  volatile BYTE sum = 0;
  for (int64_t i = 0; i < bytes; ++i) sum = sum + rows[0][i];
  ++context.deliveries;
  context.rowTraffic += context.rows.colorBytes + 1;
  return context.deliveries < kMaxDeliveries && context.rowTraffic < kMaxRowTraffic;
}

// The inspected record's width gives the row sizes; a record without a data
// type (inspection failed) lets the host use no byte of a row.
ImageRows RowsOfRecord(HGLOBAL record) {
  CLockedBlock block(record);
  const CRecordView view = block.View();
  const int64_t width = std::max(view.Get<FileData::Width>(), 0);
  const int64_t bits = std::max(view.Get<FileData::BitsPerPixel>(), 0);
  ImageRows rows;
  rows.colorBytes = (bits * width + 7) / 8;
  rows.alphaBytes = view.Get<FileData::HasAlpha>() != 0 ? width : 0;
  return rows;
}

// A block of the host's size: the inspected record's bytes as far as they go,
// zeros beyond them, and the host's width when it gives one.
HGLOBAL MakeHostRecord(HGLOBAL inspected, const HostSide& host) {
  HGLOBAL record = GlobalAlloc(GHND, host.recordSize);
  if (record == nullptr) ReportBrokenInvariant("cannot allocate the host's record");
  BYTE* bytes = static_cast<BYTE*>(GlobalLock(record));
  if (inspected != nullptr && !host.zeroRecord) {
    const SIZE_T size = std::min(GlobalSize(inspected), host.recordSize);
    std::memcpy(bytes, GlobalLock(inspected), size);
    GlobalUnlock(inspected);
  }
  if (host.width) CRecordView(bytes, host.recordSize).Set<FileData::Width>(*host.width);
  GlobalUnlock(record);
  return record;
}

int32_t RecordWidth(HGLOBAL record) {
  CLockedBlock block(record);
  return block.View().Get<FileData::Width>();
}

void ReadWithRecord(HFILE file, HGLOBAL record, uint32_t channelMask, const ImageRows& rows) {
  ReadContext context{};
  context.channelMask = channelMask;
  context.rows = rows;
  context.recordWidth = RecordWidth(record);
  if (_llseek(file, 0, 0) != 0) ReportBrokenInvariant("cannot rewind the input");
  const int32_t result = ReadPngFile(file, record, reinterpret_cast<HostTransferContext*>(&context),
                                     &TakeRow, ReadOptions());
  if (GlobalSize(record) < FileData::kSize && (result != 0 || context.deliveries != 0)) {
    ReportBrokenInvariant("a record smaller than a FileDataRecord was read into");
  }
  if (context.deliveries == 0 && result != 0 && result != 1) {
    ReportBrokenInvariant("a read without a delivery gave another result than 0 or 1");
  }
  CheckNoLiveExceptions();
}

void FreeRecord(HGLOBAL record) {
  uint32_t palette = 0;
  {
    CLockedBlock block(record);
    palette = block.View().Get<FileData::Palette>();
  }
  if (palette != 0 && !DeleteObject(PaletteFromValue(palette))) {
    ReportBrokenInvariant("the record's palette is not a palette");
  }
  GlobalFree(record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PrepareFuzzEnvironment();
  const bool fileOnly =
      size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0;
  if (!fileOnly && size < kHostBytes) return 0;
  const HostSide host = fileOnly ? HostSide{} : ParseHostSide(data);
  const size_t skipped = fileOnly ? 0 : kHostBytes;
  const std::string path = WriteInputFile("input.png", data + skipped, size - skipped);
  const HFILE file = _lopen(path.c_str(), OF_READ);
  if (file == HFILE_ERROR) ReportBrokenInvariant("cannot open the input");

  HGLOBAL inspected = GetPngFileData(file);
  CheckNoLiveExceptions();
  const ImageRows rows = inspected != nullptr ? RowsOfRecord(inspected) : ImageRows{};
  if (fileOnly) {
    if (inspected != nullptr) ReadWithRecord(file, inspected, host.channelMask, rows);
  } else {
    HGLOBAL record = MakeHostRecord(inspected, host);
    ReadWithRecord(file, record, host.channelMask, rows);
    GlobalFree(record);
  }
  if (inspected != nullptr) FreeRecord(inspected);

  _lclose(file);
  if (DirectoryHoldsFileStartingWith(TempDirectory(), "PNG$")) {
    ReportBrokenInvariant("a row store file was left behind");
  }
  return 0;
}
