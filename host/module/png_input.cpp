/*
 * Opens a PNG, has the module describe it in a record, and reads its rows into memory the host
 * holds. ReadImageRows sets the order a read needs: the record's shape is checked, the rows
 * planned, the file's data weighed against them, the memory taken, the file rewound and read, and
 * the end of the read judged. The open file is shared by these steps, and the looks at its content
 * move its position, so the module's read starts with a seek. When something fails, the host looks
 * for the cause itself, in the file or in the system's last error, to say more than that the
 * module refused.
 */
#include "host/module/png_input.h"

#include "host/host_failure.h"
#include "host/files/host_files.h"
#include "host/files/host_paths.h"
#include "host/module/png_file_check.h"
#include "host/files/progress_meter.h"
#include "host/module/read_failure.h"
#include "read/row_memory.h"
#include "records/host_data_type.h"
#include "records/host_records.h"

namespace {

// Standard input has no path: its filePath is empty.
void FillHostFields(const CInspectedFile& input, const std::string& path) {
  CLockedBlock locked(input.record.Get());
  if (!locked.IsLocked())
    ThrowRefused(input.path, "the module returned a record the host cannot lock");
  CRecordView record = locked.View();
  // A size the host cannot find out goes into the record as 0.
  record.SetText<FileData::FilePath>(path == kStandardInputName ? "" : RecordPathOf(path).c_str());
  // The field has 32 bits; a larger file shows the largest value it holds.
  record.Set<FileData::FileSize>(static_cast<uint32_t>(
      std::min<uint64_t>(HostFileSize(input.file.Get()).value_or(0), UINT32_MAX)));
}

// A hint for a file the module refuses: the netpbm files that write takes.
std::string RefusalHint(HFILE file) {
  // The walk for a fault leaves the position anywhere, hence the seek to the start. A file that
  // cannot seek or has fewer than two bytes gets no hint. "P6" gets it, "P8" does not.
  char magic[2] = {};
  if (_llseek(file, 0, FILE_BEGIN) != 0 || _lread(file, magic, 2) != 2) return "";
  bool netpbm = magic[0] == 'P' && magic[1] >= '1' && magic[1] <= '7';
  return netpbm ? " (it is a netpbm image: 'fiohost write' takes it)" : "";
}

// The image as the record describes it, as messages name it.
std::string RecordImageName(const CInspectedFile& input) {
  CLockedBlock locked(input.record.Get());
  // This runs while another failure is being worded, so a record that cannot be locked yields a
  // vaguer name instead of a second error.
  if (!locked.IsLocked()) return "its image";
  CRecordView record = locked.View();
  return ImageName(uint32_t(record.Get<FileData::Width>()),
                   uint32_t(record.Get<FileData::Height>()));
}

}  // namespace

CInspectedFile InspectFile(const CFioModule& module, const std::string& path) {
  CInspectedFile input;
  input.path = InputName(path);
  input.file = OpenInputFile(path);
  input.record = COwnedGlobal(module.GetFileData(input.file.Get()));
  if (!input.record.IsValid()) {
    // The walk comes first; its finding, or the general words when it finds nothing, goes in front
    // of the hint.
    std::optional<std::string> fault = FindPngFileFault(input.file.Get());
    ThrowRefused(input.path, fault.value_or("not a PNG file the module can read") +
                                 RefusalHint(input.file.Get()));
  }
  {
    // The palette gets its owner before FillHostFields, which can throw, and the braces end this
    // lock before that function takes its own.
    CLockedBlock locked(input.record.Get());
    input.palette = COwnedPalette(PaletteFromValue(locked.View().Get<FileData::Palette>()));
  }
  FillHostFields(input, path);
  return input;
}

ImageShape ReadImageShape(const CInspectedFile& input) {
  CLockedBlock locked(input.record.Get());
  CRecordView record = locked.View();
  // The last 0 holds the place of colorRowBytes until the width has passed the check below.
  ImageShape shape{record.Get<FileData::DataType>(),
                   record.Get<FileData::BitsPerPixel>(),
                   record.Get<FileData::Width>(),
                   record.Get<FileData::Height>(),
                   record.Get<FileData::HasAlpha>() != 0,
                   record.Get<FileData::Interlaced>() != 0,
                   0};
  std::optional<size_t> rowBytes = ColorRowBytes(shape.bitsPerPixel, shape.width);
  // ColorRowBytes sees the width but not the height, so the height is tested here. The depth must
  // also agree with the data type: a type that stands for 24 bits in a record that says 8 is
  // refused.
  if (!rowBytes || shape.height <= 0 || shape.bitsPerPixel != BitsPerPixel(shape.dataType)) {
    ThrowUnusable(input.path, "the module describes it as " + std::to_string(shape.width) + " x " +
                                  std::to_string(shape.height) + " pixels at " +
                                  std::to_string(shape.bitsPerPixel) + " bits of data type " +
                                  std::to_string(shape.dataType));
  }
  shape.colorRowBytes = *rowBytes;
  return shape;
}

std::string ReadingName(const ImageShape& shape) {
  return "reading " + ImageName(shape.width, shape.height);
}

void CheckReadFits(const CInspectedFile& input, const ImageShape& shape, uint64_t hostBytes) {
  ReportInputProblems(input.path, [&] { CheckHostMemory(ReadingName(shape), hostBytes); });
  // The cheap look decides. The walk for a fault, which may go through the whole file, is made
  // once the answer is no, to find words for the message.
  if (ImageDataCanHoldRows(input.file.Get())) return;
  ThrowRefused(input.path, FindPngFileFault(input.file.Get())
                               .value_or("its image data is too short for the rows its header "
                                         "promises"));
}

ReadResult ReadFromStart(const CFioModule& module, const CInspectedFile& input,
                         uint32_t channelMask, CRowReceiver& receiver) {
  // InspectFile and CheckReadFits may have left the position elsewhere.
  if (_llseek(input.file.Get(), 0, FILE_BEGIN) != 0) {
    ThrowUnusable(input.path, "cannot read: " + DescribeFileError(GetLastError()));
  }
  return ReportInputProblems(input.path, [&] {
    return ReadRows(module, input.file.Get(), input.record.Get(), channelMask, receiver);
  });
}

void CheckReadEnd(const CInspectedFile& input, const ReadResult& result, bool reachedLastRow) {
  // Both conditions count: a positive result can still come with rows missing. Past this line
  // every path throws, from the most exact cause to the most general.
  if (result.value > 0 && reachedLastRow) return;
  if (std::optional<std::string> cause = DescribeStoppedRead(result.lastError)) {
    ThrowRefused(input.path, *cause);
  }
  if (result.lastError == ERROR_NOT_ENOUGH_MEMORY) {
    ThrowRefused(input.path, "the module has not enough memory for the rows of " +
                                 RecordImageName(input) + ": it holds at most " +
                                 std::to_string(Megabytes(kRowMemoryBudget)) + " MB of rows");
  }
  // No system error explained the stop, so the file itself is searched for a fault. If it has
  // none, the last two messages tell a refused image from rows that ended early.
  if (std::optional<std::string> fault = FindPngFileFault(input.file.Get())) {
    ThrowRefused(input.path, *fault);
  }
  if (result.value <= 0) ThrowRefused(input.path, "the module could not read the image");
  ThrowRefused(input.path, "the module's read ended before the last row");
}

HostRows ReadImageRows(const CFioModule& module, const CInspectedFile& input) {
  ImageShape shape = ReadImageShape(input);
  HostRows rows = ReportInputProblems(input.path, [&] {
    return PlanHostRows(shape.dataType, shape.bitsPerPixel, shape.width, shape.height,
                        shape.hasAlpha);
  });
  // The plan checked the image's memory; what the file can carry comes next.
  CheckReadFits(input, shape, 0);
  // Planning took no memory for the rows; it is taken here, once the file has shown that it can
  // fill them.
  ReportInputProblems(input.path, [&] { TakeRowMemory(rows); });
  CProgressMeter progress("reading " + input.path, shape.ColorDeliveries());
  CRowCollector collector(rows, progress);
  ReadResult result = ReadFromStart(module, input, kDefaultChannelMask, collector);
  // This throws on an incomplete read, so partly filled rows are not returned.
  CheckReadEnd(input, result, collector.SawLastRow());
  return rows;
}
