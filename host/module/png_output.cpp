#include "host/module/png_output.h"

#include "host/host_failure.h"
#include "host/files/host_files.h"
#include "host/module/row_transfer.h"

void WritePng(const CFioModule& module, const std::string& path, HGLOBAL record,
              const HostRows& rows) {
  COutputFile out(path);
  CProgressMeter progress("writing " + out.Name(), rows.height);
  CStoredRowSupplier supplier(rows, progress);
  int32_t result = WriteRows(module, out.Handle(), record, supplier);
  if (result == -1) {
    ThrowRefused(out.Name(), "the module stopped writing when it was refused a row");
  }
  if (result != 1) {
    ThrowRefused(out.Name(),
                 "the module could not write the file (result " + std::to_string(result) + ")");
  }
  out.Finish();
}
