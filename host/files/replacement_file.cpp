#include "host/files/replacement_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

#include "host/host_failure.h"
#include "host/files/file_errors.h"
#include "host/files/host_paths.h"
#include "host/files/interrupt_cleanup.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/last_error.h"
#endif

namespace fs = std::filesystem;

namespace {

// Numbers tried after a name that another file already has.
constexpr unsigned kNameAttempts = 100;

// A symbolic link stays a link: the file it names is the one replaced.
std::string FollowLinks(const std::string& path) {
  std::error_code error;
  if (!fs::is_symlink(HostPath(path), error)) return path;
  fs::path target = fs::weakly_canonical(HostPath(path), error);
  return error ? path : HostPathText(target);
}

// A name no output has: hidden, in the output's folder, so that the rename
// stays within one file system.
std::string TemporaryPath(const std::string& path, unsigned long process, unsigned number) {
  fs::path folder = HostPath(path).parent_path();
  std::string name = ".fiohost-" + std::to_string(process) + "-" + std::to_string(number) + ".tmp";
  return HostPathText(folder.empty() ? fs::path(name) : folder / name);
}

#ifdef _WIN32

HFILE CreateExclusively(const std::string& path, DWORD* error) {
  // Shared for deletion, so that an interrupted run can remove it while open.
  HANDLE file = CreateFileW(HostPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return HFILE_ERROR;
  }
  // An HFILE is a file handle cut to 32 bits, as a Win32 handle always fits.
  return static_cast<HFILE>(reinterpret_cast<INT_PTR>(file));
}

HANDLE FileHandle(HFILE file) { return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(file)); }

unsigned long ProcessNumber() { return GetCurrentProcessId(); }

DWORD RefuseUnwritableOutput(const std::string&) { return NO_ERROR; }

void TakeOverAttributes(const std::string&, HFILE) {}

DWORD FlushToDisk(HFILE file) {
  return FlushFileBuffers(FileHandle(file)) ? NO_ERROR : GetLastError();
}

DWORD RenameOver(const std::string& from, const std::string& to) {
  if (MoveFileExW(HostPath(from).c_str(), HostPath(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return NO_ERROR;
  }
  return GetLastError();
}

void RemoveFile(const std::string& path) { DeleteFileW(HostPath(path).c_str()); }

#else

DWORD ErrorFromErrno() { return fiowin::Win32ErrorFromErrno(errno); }

HFILE CreateExclusively(const std::string& path, DWORD* error) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) *error = ErrorFromErrno();
  return fd < 0 ? HFILE_ERROR : fd;
}

unsigned long ProcessNumber() { return static_cast<unsigned long>(getpid()); }

// A rename would replace a file that the user may not write; creating it in
// place would have been refused, so the replacement is too.
DWORD RefuseUnwritableOutput(const std::string& path) {
  if (access(path.c_str(), F_OK) != 0 || access(path.c_str(), W_OK) == 0) return NO_ERROR;
  return ErrorFromErrno();
}

// The replaced file's permissions and, where allowed, its owner carry over.
void TakeOverAttributes(const std::string& path, HFILE file) {
  struct stat old;
  if (stat(path.c_str(), &old) != 0) return;
  fchmod(file, old.st_mode & 07777);
  if (fchown(file, old.st_uid, old.st_gid) != 0) fchmod(file, old.st_mode & 0777);
}

DWORD FlushToDisk(HFILE file) { return fsync(file) == 0 ? NO_ERROR : ErrorFromErrno(); }

DWORD RenameOver(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) return ErrorFromErrno();
  // The new name is on the disk once its folder is.
  fs::path folder = fs::path(to).parent_path();
  int directory = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    fsync(directory);
    close(directory);
  }
  return NO_ERROR;
}

void RemoveFile(const std::string& path) { unlink(path.c_str()); }

#endif

#ifdef _WIN32
// The names that Windows gives its devices in every folder, whatever follows
// the first dot.
bool IsReservedDeviceName(const std::string& path) {
  static constexpr const char* kDevices[] = {"con", "prn", "aux", "nul"};
  static constexpr const char* kNumbered[] = {"com", "lpt"};
  std::string name = HostPathText(HostPath(path).filename());
  name = name.substr(0, name.find('.'));
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (std::find(std::begin(kDevices), std::end(kDevices), name) != std::end(kDevices)) return true;
  return name.size() == 4 && name[3] >= '1' && name[3] <= '9' &&
         std::find(std::begin(kNumbered), std::end(kNumbered), name.substr(0, 3)) !=
             std::end(kNumbered);
}
#else
bool IsReservedDeviceName(const std::string&) { return false; }
#endif

}  // namespace

bool NamesDevice(const std::string& path) {
  std::error_code error;
  fs::file_status status = fs::status(HostPath(path), error);
  bool special = fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status);
  return special || IsReservedDeviceName(path);
}

CReplacementFile::CReplacementFile(const std::string& path, const std::string& name)
    : m_path(FollowLinks(path)), m_name(name) {
  DWORD error = RefuseUnwritableOutput(m_path);
  for (unsigned number = 0; error == NO_ERROR && number < kNameAttempts; ++number) {
    m_temporaryPath = TemporaryPath(m_path, ProcessNumber(), number);
    m_handle = CreateExclusively(m_temporaryPath, &error);
    if (m_handle != HFILE_ERROR) break;
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) error = NO_ERROR;
  }
  // The name is a new one in the output's folder: what is not found is the folder.
  if (error == ERROR_FILE_NOT_FOUND) error = ERROR_PATH_NOT_FOUND;
  if (m_handle == HFILE_ERROR) {
    ThrowUnusable(m_name, "cannot write: " + DescribeFileError(error));
  }
  SetFileToRemoveOnInterrupt(m_temporaryPath.c_str());
  TakeOverAttributes(m_path, m_handle);
}

CReplacementFile::~CReplacementFile() {
  if (!m_temporaryPath.empty()) Discard();
}

void CReplacementFile::Discard() {
  if (m_handle != HFILE_ERROR) _lclose(m_handle);
  m_handle = HFILE_ERROR;
  RemoveFile(m_temporaryPath);
  SetFileToRemoveOnInterrupt(nullptr);
  m_temporaryPath.clear();
}

void CReplacementFile::Commit() {
  DWORD error = FlushToDisk(m_handle);
  if (error == NO_ERROR && _lclose(std::exchange(m_handle, HFILE_ERROR)) == HFILE_ERROR) {
    error = GetLastError();
  }
  if (error != NO_ERROR) {
    Discard();
    ThrowUnusable(m_name, "cannot write: " + DescribeFileError(error));
  }
  error = RenameOver(m_temporaryPath, m_path);
  if (error != NO_ERROR) {
    Discard();
    ThrowUnusable(m_name, "cannot write: " + DescribeFileError(error));
  }
  SetFileToRemoveOnInterrupt(nullptr);
  m_temporaryPath.clear();
}
