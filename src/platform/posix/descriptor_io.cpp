#include "descriptor_io.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace fiowin {
namespace {

// Where a write of bytes to fd begins, or -1 when the file has no size to limit.
off_t WriteStart(int fd) {
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_APPEND) != 0) return status.st_size;
  return lseek(fd, 0, SEEK_CUR);
}

// The kernel cuts a write short at the limit and signals the next one; this
// refuses the whole write before any of it lands.
bool WriteFitsFileSizeLimit(int fd, size_t bytes) {
  if (bytes == 0) return true;
  const off_t start = WriteStart(fd);
  if (start < 0) return true;
  off_t end = 0;
  return !__builtin_add_overflow(start, bytes, &end) && FileSizeLimitAllows(end);
}

}  // namespace

bool ReadFully(int fd, void* buffer, size_t bytes, size_t* done) {
  char* next = static_cast<char*>(buffer);
  *done = 0;
  while (*done < bytes) {
    ssize_t got = read(fd, next + *done, bytes - *done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    *done += static_cast<size_t>(got);
  }
  return true;
}

bool WriteFully(int fd, const void* buffer, size_t bytes, size_t* done) {
  const char* next = static_cast<const char*>(buffer);
  *done = 0;
  if (!WriteFitsFileSizeLimit(fd, bytes)) {
    errno = EFBIG;
    return false;
  }
  while (*done < bytes) {
    ssize_t put = write(fd, next + *done, bytes - *done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    if (put == 0) {
      errno = ENOSPC;
      return false;
    }
    *done += static_cast<size_t>(put);
  }
  return true;
}

bool FileSizeLimitAllows(off_t length) {
  rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  return length >= 0 && static_cast<rlim_t>(length) <= limit.rlim_cur;
}

int OpenDescriptor(const char* path, int flags, unsigned mode) {
  int fd;
  do {
    fd = open(path, flags, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  struct stat status;
  if (fd >= 0 && fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    close(fd);
    errno = EISDIR;
    return -1;
  }
  return fd;
}

int CreatePrivateFile(const char* path) {
  // O_EXCL fails on any name that exists, a link included: nothing is ever
  // followed or replaced.
  return OpenDescriptor(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace fiowin
