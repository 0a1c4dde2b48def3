#include "host/png_output.h"

#include <filesystem>

#include "host/host_failure.h"
#include "host/png_input.h"
#include "host/row_transfer.h"

namespace {

// Removes the file it was given unless the writing was finished. Only a
// regular file is removed: a device or pipe named as the output stays.
class CPartialFile {
 public:
  explicit CPartialFile(std::string path) : m_path(std::move(path)) {}
  ~CPartialFile() {
    std::error_code error;
    if (!m_finished && std::filesystem::is_regular_file(m_path, error)) {
      std::filesystem::remove(m_path, error);
    }
  }
  CPartialFile(const CPartialFile&) = delete;
  CPartialFile& operator=(const CPartialFile&) = delete;
  void Finish() { m_finished = true; }

 private:
  std::string m_path;
  bool m_finished = false;
};

}  // namespace

void WritePng(const CFioModule& module, const std::string& path, HGLOBAL record,
              const HostRows& rows) {
  COpenFile file(_lcreat(path.c_str(), 0));
  if (!file.IsValid()) ThrowUnusable(path, "cannot create: " + DescribeFileError(GetLastError()));
  CPartialFile partial(path);
  CProgressMeter progress("writing " + path, rows.height);
  CStoredRowSupplier supplier(rows, progress);
  int32_t result = WriteRows(module, file.Get(), record, supplier);
  file.Reset();
  if (result == -1) {
    ThrowRefused(path,
                 "the module stopped writing when it was refused a row; "
                 "the partial file was removed");
  }
  if (result != 1) {
    ThrowRefused(path, "the module could not write the file (result " + std::to_string(result) +
                           "); the partial file was removed");
  }
  partial.Finish();
}

void RefuseSameFile(const std::string& input, const std::string& output) {
  std::error_code error;
  if (std::filesystem::equivalent(input, output, error)) {
    ThrowUnusable(output, "is the input file; name another output");
  }
}
