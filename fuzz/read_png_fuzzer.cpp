// The input is a PNG file: inspected, then read row by row as a host reads it,
// once with the record inspection made and once with a zero-filled record.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "fuzz_environment.h"
#include "module_checks.h"
#include "read/file_inspection.h"
#include "read/image_reader.h"
#include "records/host_records.h"
#include "records/row_protocol.h"

namespace {

constexpr uint32_t kChannelMasks[] = {0x80000007u, ROWCH_COLOR, ROWCH_ALPHA, 0};

// The host stops a transfer that has gone on longer than a fuzzer input deserves.
constexpr int64_t kMaxDeliveries = 100000;
constexpr int64_t kMaxDeliveredBytes = int64_t{256} << 20;

// The host's transfer context: the channel mask where the module reads it,
// then what the host's callback needs.
struct ReadContext {
  BYTE head[kChannelMaskOffset];
  uint32_t channelMask;
  int64_t bitsPerPixel;
  int64_t deliveries;
  int64_t deliveredBytes;
};
static_assert(offsetof(ReadContext, channelMask) == kChannelMaskOffset);

// Reads every byte the host may use of the delivered row.
int32_t FIOCALL TakeRow(HostTransferContext* hostContext, int32_t, int32_t, int32_t pixelCount,
                        int32_t, BYTE** rows, int32_t, int32_t, uint32_t channel) {
  ReadContext& context = *reinterpret_cast<ReadContext*>(hostContext);
  const int64_t width = pixelCount > 0 ? pixelCount : 0;
  const int64_t bytes = channel == ROWCH_ALPHA ? width : (context.bitsPerPixel * width + 7) / 8;
  volatile BYTE sum = 0;
  for (int64_t i = 0; i < bytes; ++i) sum = sum + rows[0][i];
  ++context.deliveries;
  context.deliveredBytes += bytes;
  return context.deliveries < kMaxDeliveries && context.deliveredBytes < kMaxDeliveredBytes;
}

void ReadWithRecord(HFILE file, HGLOBAL record, uint32_t channelMask) {
  ReadContext context{};
  context.channelMask = channelMask;
  {
    CLockedBlock block(record);
    const int32_t bits = block.View().Get<FileData::BitsPerPixel>();
    context.bitsPerPixel = bits > 0 ? bits : 0;
  }
  if (_llseek(file, 0, 0) != 0) ReportBrokenInvariant("cannot rewind the input");
  ReadPngFile(file, record, reinterpret_cast<HostTransferContext*>(&context), &TakeRow);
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
  const uint32_t channelMask = size > 0 ? kChannelMasks[data[0] % std::size(kChannelMasks)] : 0;
  const std::string path = WriteInputFile("input.png", data, size);
  const HFILE file = _lopen(path.c_str(), OF_READ);
  if (file == HFILE_ERROR) ReportBrokenInvariant("cannot open the input");

  if (HGLOBAL record = GetPngFileData(file)) {
    CheckNoLiveExceptions();
    ReadWithRecord(file, record, channelMask);
    FreeRecord(record);
  }
  CheckNoLiveExceptions();

  HGLOBAL blank = GlobalAlloc(GHND, FileData::kSize);
  ReadWithRecord(file, blank, channelMask);
  GlobalFree(blank);

  _lclose(file);
  if (DirectoryHoldsFileStartingWith(TempDirectory(), "PNG$")) {
    ReportBrokenInvariant("a row store file was left behind");
  }
  return 0;
}
