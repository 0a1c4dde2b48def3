#include "host/files/host_files.h"

#include <algorithm>
#include <filesystem>

#include "host/files/console.h"
#include "host/files/file_errors.h"
#include "host/files/host_paths.h"
#include "host/host_failure.h"
#include "platform/temp_file.h"

namespace {

constexpr size_t kOutputBufferBytes = 64 * 1024;
constexpr UINT kReadChunkBytes = 1024 * 1024;
// The temporary file that holds standard input, as the platform names it.
constexpr char kSpoolPrefix[] = "fiohost-input-";

// An image's bytes would only garble the screen; as compressors do, the host
// refuses them before it writes any.
void RefuseTerminal(const std::string& name, HFILE file) {
  if (IsTerminalFile(file)) {
    ThrowUnusable(name, "an image is not written to a terminal; name a file or use a pipe");
  }
}

bool IsDirectory(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(HostPath(path), error);
}

bool NameSameFile(const std::string& input, const std::string& output) {
  if (input == kStandardInputName || output == kStandardOutputName) return false;
  std::error_code error;
  return std::filesystem::equivalent(HostPath(input), HostPath(output), error);
}

// Standard input copied into a temporary file of the platform's, which a
// reader can seek: made exclusively, for the user alone, without a name from
// the start (on Windows deleted when closed), so that nothing is left however
// the process ends.
COpenFile SpoolStandardInput() {
  const std::string name = InputName(kStandardInputName);
  const HFILE input = StandardInputToRead();
  char spoolName[MAX_PATH];
  COpenFile spool(FioCreateTempHfile(kSpoolPrefix, spoolName, sizeof spoolName));
  if (!spool.IsValid()) {
    ThrowUnusable(name, "the temporary file to hold it could not be made in " + TemporaryFolder() +
                            ": " + DescribeFileError(GetLastError()));
  }
  std::vector<uint8_t> buffer(kReadChunkBytes);
  for (;;) {
    const UINT got = ReadInputPiece(input, buffer.data(), kReadChunkBytes);
    if (got == static_cast<UINT>(HFILE_ERROR)) {
      ThrowUnusable(name, "cannot read: " + DescribeFileError(GetLastError()));
    }
    if (got == 0) break;
    // A write cut short without an error of its own is a full disk.
    SetLastError(NO_ERROR);
    if (_lwrite(spool.Get(), reinterpret_cast<LPCCH>(buffer.data()), got) != got) {
      ThrowUnusable(
          name,
          "the temporary file in " + TemporaryFolder() + " that holds it could not grow: " +
              DescribeFileError(GetLastError() != NO_ERROR ? GetLastError() : ERROR_DISK_FULL));
    }
  }
  if (_llseek(spool.Get(), 0, FILE_BEGIN) != 0) {
    ThrowUnusable(name, "cannot read: " + DescribeFileError(GetLastError()));
  }
  return spool;
}

}  // namespace

// Reads up to size bytes of an input; 0 at its end. A pipe whose writer has
// gone ends the input: Windows fails the read where POSIX gives 0 bytes.
UINT ReadInputPiece(HFILE input, uint8_t* to, UINT size) {
  const UINT got = _lread(input, to, size);
#ifdef _WIN32
  if (got == static_cast<UINT>(HFILE_ERROR) && GetLastError() == ERROR_BROKEN_PIPE) return 0;
#endif
  return got;
}

// Standard input, refused when it is a terminal: an image is not typed in.
HFILE StandardInputToRead() {
  const HFILE input = StandardInputFile();
  if (IsTerminalFile(input)) {
    ThrowUnusable(InputName(kStandardInputName),
                  "is a terminal, which gives no image; name a file or use a pipe");
  }
  return input;
}

COpenFile OpenInputFile(const std::string& path) {
  if (path == kStandardInputName) return SpoolStandardInput();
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
    RefuseTerminal(m_name, m_handle);
    return;
  }
  if (IsDirectory(path)) ThrowUnusable(path, "cannot write: is a directory");
  if (NamesDevice(path)) {
    m_device = COpenFile(CreateHostFile(path));
    if (!m_device.IsValid()) {
      ThrowUnusable(path, "cannot write: " + DescribeFileError(GetLastError()));
    }
    m_handle = m_device.Get();
    RefuseTerminal(m_name, m_handle);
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
