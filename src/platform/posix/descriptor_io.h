// Whole transfers on POSIX file descriptors: interrupted calls are resumed and
// partial transfers continued, as ReadFile and WriteFile behave on a disk file.
// A file never grows past the process's file-size limit (RLIMIT_FSIZE): where
// the kernel would end the process with SIGXFSZ, the call fails with EFBIG, as
// Windows fails a write that the disk cannot take.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace fiowin {

// Reads until bytes are read or the end of the file; done receives the count.
// false with errno set on a read error.
bool ReadFully(int fd, void* buffer, size_t bytes, size_t* done);

// Writes all bytes; done receives the count written. false with errno set when
// a write fails or the device takes nothing. A write whose end would pass the
// file-size limit writes nothing and fails with EFBIG.
bool WriteFully(int fd, const void* buffer, size_t bytes, size_t* done);

// Whether the file-size limit lets a regular file be length bytes long.
bool FileSizeLimitAllows(off_t length);

// Opens path as a file, retrying when interrupted. A directory is refused, as
// Windows refuses to open one as a file. -1 with errno set on failure.
int OpenDescriptor(const char* path, int flags, unsigned mode);

// Creates path as a new file for reading and writing, for its owner alone
// (0600), never through a symbolic link; -1 with errno set (EEXIST when
// anything has the name).
int CreatePrivateFile(const char* path);

}  // namespace fiowin
