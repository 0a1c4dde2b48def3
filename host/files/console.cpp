#include "host/files/console.h"

#include "host/host_failure.h"
#include "host/files/file_errors.h"

#ifdef _WIN32
#include <io.h>

#include <cstdlib>
#else
#include <unistd.h>

#include <cerrno>

#include "platform/posix/last_error.h"
#endif

#ifdef _WIN32

// An HFILE is a file handle cut to 32 bits, as a Win32 handle always fits.
HFILE StandardOutputFile() {
  return static_cast<HFILE>(reinterpret_cast<INT_PTR>(GetStdHandle(STD_OUTPUT_HANDLE)));
}
HFILE StandardInputFile() {
  return static_cast<HFILE>(reinterpret_cast<INT_PTR>(GetStdHandle(STD_INPUT_HANDLE)));
}

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

bool IsTerminalFile(HFILE file) {
  DWORD mode = 0;
  return GetConsoleMode(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(file)), &mode) != 0;
}

// The C runtime keeps the system's error of its last failed call.
DWORD LastStreamError() { return static_cast<DWORD>(_doserrno); }
void ForgetStreamError() { _doserrno = 0; }

#else

// An HFILE is a file descriptor.
HFILE StandardOutputFile() { return STDOUT_FILENO; }
HFILE StandardInputFile() { return STDIN_FILENO; }

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

bool IsTerminalFile(HFILE file) { return isatty(file) == 1; }

DWORD LastStreamError() { return errno != 0 ? fiowin::Win32ErrorFromErrno(errno) : NO_ERROR; }
void ForgetStreamError() { errno = 0; }

#endif

void CheckStandardOutput() {
  // A write that failed before has left its reason; a flush that fails now gives its own.
  DWORD error = LastStreamError();
  ForgetStreamError();
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return;
  if (LastStreamError() != NO_ERROR) error = LastStreamError();
  throw CHostFailure(kExitUnusable,
                     "standard output: cannot write: " +
                         DescribeFileError(error != NO_ERROR ? error : ERROR_GEN_FAILURE));
}
