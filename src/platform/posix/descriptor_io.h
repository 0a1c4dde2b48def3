// Whole transfers on POSIX file descriptors: interrupted calls are resumed and
// partial transfers continued, as ReadFile and WriteFile behave on a disk file.
#pragma once

#include <cstddef>

namespace fiowin {

// Reads until bytes are read or the end of the file; done receives the count.
// false with errno set on a read error.
bool ReadFully(int fd, void* buffer, size_t bytes, size_t* done);

// Writes all bytes; done receives the count written. false with errno set when
// a write fails or the device takes nothing.
bool WriteFully(int fd, const void* buffer, size_t bytes, size_t* done);

// Opens path as a file, retrying when interrupted. A directory is refused, as
// Windows refuses to open one as a file. -1 with errno set on failure.
int OpenDescriptor(const char* path, int flags, unsigned mode);

}  // namespace fiowin
