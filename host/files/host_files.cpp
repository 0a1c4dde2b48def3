#include "host/files/host_files.h"

#include <algorithm>
#include <filesystem>

#include "host/files/console.h"
#include "host/files/file_errors.h"
#include "host/files/host_paths.h"
#include "host/host_failure.h"

namespace {

constexpr size_t kOutputBufferBytes = 64 * 1024;
constexpr UINT kReadChunkBytes = 1024 * 1024;

bool IsDirectory(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(HostPath(path), error);
}

bool NameSameFile(const std::string& input, const std::string& output) {
  if (input == kStandardInputName || output == kStandardOutputName) return false;
  std::error_code error;
  return std::filesystem::equivalent(HostPath(input), HostPath(output), error);
}

}  // namespace

COpenFile OpenInputFile(const std::string& path) {
  // The system would open a directory, or refuse it as access denied.
  if (IsDirectory(path)) ThrowUnusable(path, "cannot open: is a directory");
  COpenFile file(OpenHostFileToRead(path));
  if (!file.IsValid()) ThrowUnusable(path, "cannot open: " + DescribeFileError(GetLastError()));
  return file;
}

std::string InputName(const std::string& path) {
  return path == kStandardInputName ? "standard input" : path;
}

COutputFile::COutputFile(const std::string& path)
    : m_name(path == kStandardOutputName ? "standard output" : path) {
  if (path == kStandardOutputName) {
    m_handle = StandardOutputFile();
    return;
  }
  if (IsDirectory(path)) ThrowUnusable(path, "cannot write: is a directory");
  if (NamesDevice(path)) {
    m_device = COpenFile(CreateHostFile(path));
    if (!m_device.IsValid()) {
      ThrowUnusable(path, "cannot write: " + DescribeFileError(GetLastError()));
    }
    m_handle = m_device.Get();
    return;
  }
  m_replacement = std::make_unique<CReplacementFile>(path, m_name);
  m_handle = m_replacement->Handle();
}

COutputFile::~COutputFile() = default;

HFILE COutputFile::Handle() {
  Flush();
  return m_handle;
}

void COutputFile::Write(const uint8_t* data, size_t size) {
  if (m_buffer.size() + size > kOutputBufferBytes) Flush();
  if (size >= kOutputBufferBytes) {
    WriteThrough(data, size);
  } else {
    m_buffer.insert(m_buffer.end(), data, data + size);
  }
}

void COutputFile::Flush() {
  WriteThrough(m_buffer.data(), m_buffer.size());
  m_buffer.clear();
}

void COutputFile::WriteThrough(const uint8_t* data, size_t size) {
  for (size_t done = 0; done < size;) {
    UINT part = static_cast<UINT>(std::min<size_t>(size - done, kReadChunkBytes));
    UINT wrote = _lwrite(m_handle, reinterpret_cast<LPCCH>(data + done), part);
    if (wrote != part) {
      DWORD error = wrote == static_cast<UINT>(HFILE_ERROR) ? GetLastError() : ERROR_DISK_FULL;
      ThrowUnusable(m_name, "cannot write: " + DescribeFileError(error));
    }
    done += part;
  }
}

void COutputFile::Finish() {
  Flush();
  if (m_replacement) {
    m_replacement->Commit();
  } else if (m_device.IsValid() && _lclose(m_device.Detach()) == HFILE_ERROR) {
    ThrowUnusable(m_name, "cannot write: " + DescribeFileError(GetLastError()));
  }
}

void RefuseSameFile(const std::string& input, const std::string& output) {
  if (NameSameFile(input, output)) ThrowUnusable(output, "is the input file; name another output");
}

void RefuseModuleFile(const std::string& module, const std::string& output) {
  if (NameSameFile(module, output)) ThrowUnusable(output, "is the module; name another output");
}
