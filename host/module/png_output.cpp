#include "host/module/png_output.h"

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
  // The module names a system error only when the output would not take its
  // bytes: that is the output's failure, said as every output says it.
  if (result != 1 && cause != NO_ERROR) {
    ThrowUnusable(out.Name(), "cannot write: " + DescribeFileError(cause));
  }
  if (result != 1) ThrowRefused(out.Name(), "the module could not write the file");
  out.Finish();
}
