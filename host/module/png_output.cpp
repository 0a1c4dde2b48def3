#include "host/module/png_output.h"

#include <string>

#include "host/files/host_files.h"
#include "host/host_failure.h"
#include "host/module/row_transfer.h"

void WritePng(const CFioModule& module, const std::string& path, HGLOBAL record,
              const HostRows& rows) {
  COutputFile out(path);
  CProgressMeter progress("writing " + out.Name(), rows.height);
  CStoredRowSupplier supplier(rows, progress);
  // The module leaves the system's reason for a failed write as its last error.
  SetLastError(NO_ERROR);
  int32_t result = WriteRows(module, out.Handle(), record, supplier);
  const DWORD cause = GetLastError();
  if (result == -1) {
    ThrowRefused(out.Name(), "the module stopped writing when it was refused a row");
  }
  if (result != 1 && cause == ERROR_NOT_ENOUGH_MEMORY) {
    const uint64_t imageBytes =
        uint64_t(rows.colorRowBytes) * uint64_t(rows.height) +
        (rows.hasAlpha ? uint64_t(rows.width) * uint64_t(rows.height) : 0);  // below 2^63
    ThrowRefused(out.Name(), "not enough memory to write " + ImageName(rows.width, rows.height) +
                                 " (" + std::to_string(Megabytes(imageBytes)) + " MB)");
  }
  // Any other system error the module names is the output's: it would not
  // take the bytes, which is said as every output says it.
  if (result != 1 && cause != NO_ERROR) {
    ThrowUnusable(out.Name(), "cannot write: " + DescribeFileError(cause));
  }
  if (result != 1) ThrowRefused(out.Name(), "the module could not write the file");
  out.Finish();
}
