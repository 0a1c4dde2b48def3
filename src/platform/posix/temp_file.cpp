// The module's temporary file on POSIX: created exclusively in the directory
// that GetTempPathA names, and its name removed at once, so that the file
// lives only as long as its handle, whatever ends the process.
#include "platform/temp_file.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "../temp_file_name.h"
#include "descriptor_io.h"
#include "file_handles.h"
#include "last_error.h"

namespace {

// Creates name and removes the name again with every signal that can be held
// off held off, so that no signal ends the process between the two while the
// name exists. -1 with errno set when either fails.
int CreateUnnamedFile(const char* name) {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  int fd = fiowin::CreatePrivateFile(name);
  if (fd >= 0 && unlink(name) != 0) {
    const int error = errno;
    close(fd);
    fd = -1;
    errno = error;
  }
  const int error = errno;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = error;
  return fd;
}

fioplatform::TempNameAttempt CreateFileOfNumber(const std::string& directory, LPCSTR prefix,
                                                UINT number, LPSTR name, DWORD size, int* file) {
  const std::string path = directory + fioplatform::TempFileName(prefix, number);
  if (path.size() >= size) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return fioplatform::TempNameAttempt::kFailed;
  }
  const int fd = CreateUnnamedFile(path.c_str());
  if (fd < 0 && errno == EEXIST) return fioplatform::TempNameAttempt::kTaken;
  if (fd < 0) {
    // The directory itself is missing when the new name's parent is.
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : fiowin::Win32ErrorFromErrno(errno));
    return fioplatform::TempNameAttempt::kFailed;
  }
  *file = fd;
  path.copy(name, path.size());
  name[path.size()] = '\0';
  return fioplatform::TempNameAttempt::kCreated;
}

// The file's descriptor, or -1 with the last error set and name empty.
int CreateTempDescriptor(LPCSTR prefix, LPSTR name, DWORD size) {
  if (name == nullptr || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  name[0] = '\0';
  char directory[MAX_PATH];
  const DWORD length = FioGetTempDirectory(directory, sizeof directory);
  // A failure has set its own error.
  if (length == 0) return -1;
  if (length >= sizeof directory) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return -1;
  }
  int fd = -1;
  try {
    fioplatform::CreateUnderFirstFreeNumber([&](UINT number) {
      return CreateFileOfNumber(directory, prefix, number, name, size, &fd);
    });
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return fd;
}

}  // namespace

extern "C" HANDLE FioCreateTempFile(LPCSTR prefix, LPSTR name, DWORD size) {
  const int fd = CreateTempDescriptor(prefix, name, size);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  HANDLE file = fiowin::AdoptFileDescriptor(fd);
  if (file == INVALID_HANDLE_VALUE) name[0] = '\0';
  return file;
}

// An HFILE is the descriptor itself.
extern "C" HFILE FioCreateTempHfile(LPCSTR prefix, LPSTR name, DWORD size) {
  const int fd = CreateTempDescriptor(prefix, name, size);
  return fd < 0 ? HFILE_ERROR : fd;
}

extern "C" DWORD FioGetTempDirectory(LPSTR buffer, DWORD size) {
  return GetTempPathA(size, buffer);
}
