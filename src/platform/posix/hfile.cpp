// The HFILE functions on POSIX file descriptors: an HFILE is the descriptor.
// The share and attribute arguments have no POSIX counterpart and are ignored.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>

#include "../fault_injection.h"
#include "../win32.h"
#include "descriptor_io.h"
#include "last_error.h"

namespace fiowin {
namespace {

constexpr int kAccessModes[] = {O_RDONLY, O_WRONLY, O_RDWR};
constexpr int kSeekOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};

// The test hook's file and the offset that its reads must not pass.
std::atomic<HFILE> failingFile{HFILE_ERROR};
std::atomic<long long> failingPast{0};

bool ReadIsRefused(HFILE file, UINT bytes) {
  if (file == HFILE_ERROR || file != failingFile.load()) return false;
  const off_t position = lseek(file, 0, SEEK_CUR);
  return position >= 0 && position + static_cast<long long>(bytes) > failingPast.load();
}

HFILE FailWith(DWORD error) {
  SetLastError(error);
  return HFILE_ERROR;
}

HFILE OpenHfile(LPCSTR path, int flags) {
  if (path == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
  int fd = OpenDescriptor(path, flags | O_CLOEXEC, 0666);
  if (fd < 0) return FailWith(Win32ErrorFromErrno(errno));
  return fd;
}

// The new position, which must fit a LONG; otherwise the old one is restored.
LONG Seek(int fd, LONG offset, int whence) {
  off_t old = lseek(fd, 0, SEEK_CUR);
  if (old < 0) return FailWith(Win32ErrorFromErrno(errno));
  off_t position = lseek(fd, offset, whence);
  // Seeking before the start is the only EINVAL left once the origin is known.
  if (position < 0)
    return FailWith(errno == EINVAL ? ERROR_NEGATIVE_SEEK : Win32ErrorFromErrno(errno));
  if (position > LONG_MAX) {
    lseek(fd, old, SEEK_SET);
    return FailWith(ERROR_INVALID_PARAMETER);
  }
  return static_cast<LONG>(position);
}

}  // namespace
}  // namespace fiowin

extern "C" {

HFILE _lopen(LPCSTR path, int mode) {
  int access = mode & 3;
  if (access >= 3) return fiowin::FailWith(ERROR_INVALID_PARAMETER);
  return fiowin::OpenHfile(path, fiowin::kAccessModes[access]);
}

HFILE _lcreat(LPCSTR path, int /*attributes*/) {
  return fiowin::OpenHfile(path, O_RDWR | O_CREAT | O_TRUNC);
}

UINT _lread(HFILE file, LPVOID buffer, UINT bytes) {
  if (buffer == nullptr && bytes > 0) return fiowin::FailWith(ERROR_INVALID_PARAMETER);
  if (fiowin::ReadIsRefused(file, bytes)) return fiowin::FailWith(ERROR_READ_FAULT);
  size_t done = 0;
  if (!fiowin::ReadFully(file, buffer, bytes, &done)) {
    return fiowin::FailWith(fiowin::Win32ErrorFromErrno(errno));
  }
  return static_cast<UINT>(done);
}

UINT _lwrite(HFILE file, LPCCH buffer, UINT bytes) {
  if (buffer == nullptr && bytes > 0) return fiowin::FailWith(ERROR_INVALID_PARAMETER);
  size_t done = 0;
  if (!fiowin::WriteFully(file, buffer, bytes, &done)) {
    return fiowin::FailWith(fiowin::Win32ErrorFromErrno(errno));
  }
  return static_cast<UINT>(done);
}

LONG _llseek(HFILE file, LONG offset, int origin) {
  if (origin < 0 || origin > 2) return fiowin::FailWith(ERROR_INVALID_PARAMETER);
  return fiowin::Seek(file, offset, fiowin::kSeekOrigins[origin]);
}

HFILE _lclose(HFILE file) {
  // Linux releases the descriptor even when close is interrupted: no retry.
  if (close(file) != 0 && errno != EINTR) {
    return fiowin::FailWith(fiowin::Win32ErrorFromErrno(errno));
  }
  return 0;
}

void FioFailFileReadsPast(int file, long long offset) {
  fiowin::failingPast = offset;
  fiowin::failingFile = file;
}

}  // extern "C"
