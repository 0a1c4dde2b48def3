// Files by HANDLE on POSIX descriptors. Share modes have no POSIX counterpart
// and are ignored. The name is never followed through a symbolic link when an
// existing file is opened or replaced. A file opened to be deleted on close
// loses its name at close only while the name still is that file: where
// Windows keeps a file open without sharing from being replaced, POSIX lets
// another file take the name, and that file is not ours to delete.
#include "file_handles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "../win32.h"
#include "descriptor_io.h"
#include "handle_table.h"
#include "last_error.h"
#include "waitable_objects.h"

namespace fiowin {
namespace {

class FileObject : public HandleObject {
 public:
  static constexpr HandleKind kKind = HandleKind::kFile;

  explicit FileObject(int fd, std::string deleteOnClose = {})
      : fd(fd), m_deleteOnClose(std::move(deleteOnClose)) {}
  ~FileObject() override {
    if (!m_deleteOnClose.empty()) DeleteIfStillNamed();
    close(fd);
  }
  FileObject(const FileObject&) = delete;
  FileObject& operator=(const FileObject&) = delete;

  const int fd;

 private:
  void DeleteIfStillNamed() const {
    struct stat open;
    struct stat named;
    if (fstat(fd, &open) == 0 && lstat(m_deleteOnClose.c_str(), &named) == 0 &&
        open.st_dev == named.st_dev && open.st_ino == named.st_ino) {
      unlink(m_deleteOnClose.c_str());
    }
  }

  const std::string m_deleteOnClose;
};

struct Disposition {
  DWORD disposition;
  int flags;
};

constexpr Disposition kDispositions[] = {
    {CREATE_NEW, O_CREAT | O_EXCL},
    {CREATE_ALWAYS, O_CREAT | O_TRUNC | O_NOFOLLOW},
    {OPEN_EXISTING, O_NOFOLLOW},
};

bool DispositionFlags(DWORD disposition, int* flags) {
  for (const Disposition& entry : kDispositions) {
    if (entry.disposition == disposition) {
      *flags = entry.flags;
      return true;
    }
  }
  return false;
}

int AccessFlags(DWORD access) {
  bool reads = (access & GENERIC_READ) != 0;
  bool writes = (access & GENERIC_WRITE) != 0;
  if (reads && writes) return O_RDWR;
  return writes ? O_WRONLY : O_RDONLY;
}

std::shared_ptr<FileObject> FindFile(HANDLE file) {
  std::shared_ptr<FileObject> object = FindHandle<FileObject>(file);
  if (object == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

// A handle for fd, which it owns from now on; fd is closed when none can be made.
HANDLE AddFileObject(int fd, const std::string& deleteOnClose) {
  std::shared_ptr<FileObject> file;
  try {
    file = std::make_shared<FileObject>(fd, deleteOnClose);
  } catch (const std::bad_alloc&) {
    close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = AddHandle(std::move(file));
  if (handle == nullptr) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

DWORD FailSeek(DWORD error) {
  SetLastError(error);
  return INVALID_SET_FILE_POINTER;
}

// The position a move would reach, found without moving, so that a refused
// move leaves the position as it was.
DWORD TargetPosition(int fd, int64_t distance, DWORD method, int64_t* target) {
  int64_t base = 0;
  struct stat status;
  if (method == FILE_CURRENT) {
    base = lseek(fd, 0, SEEK_CUR);
    if (base < 0) return Win32ErrorFromErrno(errno);
  } else if (method == FILE_END) {
    if (fstat(fd, &status) != 0) return Win32ErrorFromErrno(errno);
    base = status.st_size;
  }
  if (__builtin_add_overflow(base, distance, target)) return ERROR_INVALID_PARAMETER;
  return *target < 0 ? ERROR_NEGATIVE_SEEK : NO_ERROR;
}

}  // namespace

HANDLE AdoptFileDescriptor(int fd) { return AddFileObject(fd, std::string()); }

}  // namespace fiowin

using fiowin::FileObject;

extern "C" {

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD /*shareMode*/, void* /*security*/,
                   DWORD disposition, DWORD flags, HANDLE /*templateFile*/) {
  int openFlags = 0;
  if (path == nullptr || !fiowin::DispositionFlags(disposition, &openFlags)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  struct stat before;
  bool existed = disposition == CREATE_ALWAYS && lstat(path, &before) == 0;
  int fd = fiowin::OpenDescriptor(path, openFlags | fiowin::AccessFlags(access) | O_CLOEXEC, 0666);
  if (fd < 0) {
    fiowin::SetLastErrorFromErrno(errno);
    return INVALID_HANDLE_VALUE;
  }
  const std::string deleteOnClose =
      (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0 ? std::string(path) : std::string();
  HANDLE handle = fiowin::AddFileObject(fd, deleteOnClose);
  if (handle == INVALID_HANDLE_VALUE) return handle;
  // Windows reports that CREATE_ALWAYS replaced an existing file.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : NO_ERROR);
  return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes, LPDWORD bytesRead, void* overlapped) {
  if (bytesRead != nullptr) *bytesRead = 0;
  std::shared_ptr<FileObject> object = fiowin::FindFile(file);
  if (object == nullptr) return FALSE;
  if (bytesRead == nullptr || overlapped != nullptr || (buffer == nullptr && bytes > 0)) {
    return fiowin::Fail(ERROR_INVALID_PARAMETER);
  }
  size_t done = 0;
  bool read = fiowin::ReadFully(object->fd, buffer, bytes, &done);
  *bytesRead = static_cast<DWORD>(done);
  return read ? TRUE : fiowin::Fail(fiowin::Win32ErrorFromErrno(errno));
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes, LPDWORD bytesWritten, void* overlapped) {
  if (bytesWritten != nullptr) *bytesWritten = 0;
  std::shared_ptr<FileObject> object = fiowin::FindFile(file);
  if (object == nullptr) return FALSE;
  if (bytesWritten == nullptr || overlapped != nullptr || (buffer == nullptr && bytes > 0)) {
    return fiowin::Fail(ERROR_INVALID_PARAMETER);
  }
  size_t done = 0;
  bool written = fiowin::WriteFully(object->fd, buffer, bytes, &done);
  *bytesWritten = static_cast<DWORD>(done);
  return written ? TRUE : fiowin::Fail(fiowin::Win32ErrorFromErrno(errno));
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
  std::shared_ptr<FileObject> object = fiowin::FindFile(file);
  if (object == nullptr) return INVALID_SET_FILE_POINTER;
  if (method > FILE_END) return fiowin::FailSeek(ERROR_INVALID_PARAMETER);
  int64_t move = distance;
  if (distanceHigh != nullptr) {
    move =
        static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                             static_cast<uint32_t>(distance));
  }
  int64_t target = 0;
  DWORD error = fiowin::TargetPosition(object->fd, move, method, &target);
  if (error != NO_ERROR) return fiowin::FailSeek(error);
  // Without the high part, a position must fit the low part alone.
  if (distanceHigh == nullptr && target >= static_cast<int64_t>(INVALID_SET_FILE_POINTER)) {
    return fiowin::FailSeek(ERROR_INVALID_PARAMETER);
  }
  if (lseek(object->fd, target, SEEK_SET) < 0) {
    return fiowin::FailSeek(fiowin::Win32ErrorFromErrno(errno));
  }
  if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(target >> 32);
  DWORD low = static_cast<DWORD>(target);
  // The low part alone may equal the failure value; the last error tells them apart.
  if (low == INVALID_SET_FILE_POINTER) SetLastError(NO_ERROR);
  return low;
}

BOOL SetEndOfFile(HANDLE file) {
  std::shared_ptr<FileObject> object = fiowin::FindFile(file);
  if (object == nullptr) return FALSE;
  off_t position = lseek(object->fd, 0, SEEK_CUR);
  if (position < 0) return fiowin::Fail(fiowin::Win32ErrorFromErrno(errno));
  // The kernel would end the process with SIGXFSZ; Windows says the disk is full.
  if (!fiowin::FileSizeLimitAllows(position)) return fiowin::Fail(ERROR_DISK_FULL);
  if (ftruncate(object->fd, position) != 0) {
    return fiowin::Fail(fiowin::Win32ErrorFromErrno(errno));
  }
  return TRUE;
}

BOOL CloseHandle(HANDLE object) {
  if (fiowin::RemoveHandle<FileObject>(object) == nullptr && !fiowin::CloseWaitable(object))
    return fiowin::Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}

BOOL DeleteFileA(LPCSTR path) {
  if (path == nullptr) return fiowin::Fail(ERROR_INVALID_PARAMETER);
  if (unlink(path) != 0) return fiowin::Fail(fiowin::Win32ErrorFromErrno(errno));
  return TRUE;
}

DWORD GetFileAttributesA(LPCSTR path) {
  struct stat status;
  if (path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (stat(path, &status) != 0) {
    fiowin::SetLastErrorFromErrno(errno);
    return INVALID_FILE_ATTRIBUTES;
  }
  return S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

}  // extern "C"
