#include "host/console.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#ifdef _WIN32

// An HFILE is a file handle cut to 32 bits, as a Win32 handle always fits.
HFILE StandardOutputFile() {
  return static_cast<HFILE>(reinterpret_cast<INT_PTR>(GetStdHandle(STD_OUTPUT_HANDLE)));
}

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

#else

// An HFILE is a file descriptor.
HFILE StandardOutputFile() { return STDOUT_FILENO; }

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

#endif
