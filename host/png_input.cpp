#include "host/png_input.h"

#include <filesystem>

#include "host/host_failure.h"
#include "host/progress_meter.h"
#include "host/row_transfer.h"
#include "records/host_data_type.h"
#include "records/host_records.h"

namespace {

void FillHostFields(const CInspectedFile& input) {
  CLockedBlock locked(input.record.Get());
  if (!locked.IsLocked())
    ThrowRefused(input.path, "the module returned a record the host cannot lock");
  CRecordView record = locked.View();
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(input.path, error);
  record.SetText<FileData::FilePath>((error ? input.path : full.string()).c_str());
  uintmax_t size = std::filesystem::file_size(input.path, error);
  // The field has 32 bits; a larger file shows the largest value it holds.
  record.Set<FileData::FileSize>(
      error ? 0 : static_cast<uint32_t>(std::min<uintmax_t>(size, UINT32_MAX)));
}

}  // namespace

ImageShape ReadImageShape(const CInspectedFile& input) {
  CLockedBlock locked(input.record.Get());
  CRecordView record = locked.View();
  return {record.Get<FileData::DataType>(),      record.Get<FileData::BitsPerPixel>(),
          record.Get<FileData::Width>(),         record.Get<FileData::Height>(),
          record.Get<FileData::HasAlpha>() != 0, record.Get<FileData::Interlaced>() != 0};
}

std::string DescribeFileError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "no such file";
    case ERROR_ACCESS_DENIED:
      return "permission denied";
    default:
      return "error " + std::to_string(error);
  }
}

CInspectedFile InspectFile(const CFioModule& module, const std::string& path) {
  CInspectedFile input;
  input.path = path;
  input.file = COpenFile(_lopen(path.c_str(), OF_READ));
  if (!input.file.IsValid())
    ThrowUnusable(path, "cannot open: " + DescribeFileError(GetLastError()));
  input.record = COwnedGlobal(module.GetFileData(input.file.Get()));
  if (!input.record.IsValid()) ThrowRefused(path, "not a PNG file the module can read");
  {
    CLockedBlock locked(input.record.Get());
    input.palette = COwnedPalette(PaletteFromValue(locked.View().Get<FileData::Palette>()));
  }
  FillHostFields(input);
  return input;
}

void RewindFile(const CInspectedFile& input) {
  if (_llseek(input.file.Get(), 0, FILE_BEGIN) != 0) {
    ThrowUnusable(input.path, "cannot go back to the start of the file");
  }
}

HostRows ReadImageRows(const CFioModule& module, const CInspectedFile& input) {
  ImageShape shape = ReadImageShape(input);
  if (shape.bitsPerPixel != BitsPerPixel(shape.dataType)) {
    ThrowUnusable(input.path, "the module describes it with " + std::to_string(shape.bitsPerPixel) +
                                  " bits per pixel for data type " +
                                  std::to_string(shape.dataType));
  }
  HostRows rows = ReportInputProblems(input.path, [&] {
    return AllocateHostRows(shape.dataType, shape.bitsPerPixel, shape.width, shape.height,
                            shape.hasAlpha);
  });
  RewindFile(input);
  int64_t deliveries = int64_t{shape.height} * (shape.interlaced ? kInterlacePasses : 1);
  CProgressMeter progress("reading " + input.path, deliveries);
  CRowCollector collector(rows, progress);
  int32_t result = ReportInputProblems(input.path, [&] {
    return ReadRows(module, input.file.Get(), input.record.Get(), kDefaultChannelMask, collector);
  });
  if (result <= 0) {
    ThrowRefused(input.path,
                 "the module could not read the image (result " + std::to_string(result) + ")");
  }
  if (!collector.SawLastRow()) {
    ThrowRefused(input.path, "the image data ends before the last row (" +
                                 std::to_string(collector.Deliveries()) + " rows delivered)");
  }
  return rows;
}
