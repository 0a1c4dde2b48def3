// Making a directory the process's current one (GetCurrentDirectoryA lives
// with the module file names).
#include <unistd.h>

#include <cerrno>

#include "../win32.h"

extern "C" {

BOOL SetCurrentDirectoryA(LPCSTR path) {
  if (path == nullptr || *path == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (chdir(path) == 0) return TRUE;
  SetLastError(errno == ENOENT    ? ERROR_FILE_NOT_FOUND
               : errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                  : ERROR_ACCESS_DENIED);
  return FALSE;
}

}  // extern "C"
