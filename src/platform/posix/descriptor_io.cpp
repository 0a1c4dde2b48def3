#include "descriptor_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace fiowin {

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

}  // namespace fiowin
