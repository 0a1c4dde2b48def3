/*
 * Holds one error code per thread and translates errno values into Win32 codes through a table.
 * SetLastErrorFromErrno joins the two, while Win32ErrorFromErrno only translates and stores
 * nothing. A stored code stays until the same thread calls SetLastError again, so success does not
 * clear it by itself.
 */
#include "last_error.h"

#include <cerrno>

namespace fiowin {
namespace {

thread_local DWORD lastError = NO_ERROR;

struct ErrnoMapping {
  int error;
  DWORD win32;
};

constexpr ErrnoMapping kErrnoMappings[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_ACCESS_DENIED},
    {ELOOP, ERROR_ACCESS_DENIED},
    {EEXIST, ERROR_FILE_EXISTS},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {EFBIG, ERROR_DISK_FULL},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ESPIPE, ERROR_INVALID_PARAMETER},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
};

}  // namespace

DWORD Win32ErrorFromErrno(int error) {
  for (const ErrnoMapping& mapping : kErrnoMappings) {
    if (mapping.error == error) return mapping.win32;
  }
  // Reached by any errno without a row, 0 included, so translate only after a call has really
  // failed.
  return ERROR_GEN_FAILURE;
}

void SetLastErrorFromErrno(int error) { SetLastError(Win32ErrorFromErrno(error)); }

}  // namespace fiowin

extern "C" {

DWORD GetLastError(void) { return fiowin::lastError; }

void SetLastError(DWORD code) { fiowin::lastError = code; }

}  // extern "C"
