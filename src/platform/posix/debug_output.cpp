// The system debug output: appended to the file named by $FIO_DEBUG_OUTPUT
// ("-" for standard error); dropped when it is unset. The file is opened for
// each text, so that texts of several processes interleave whole.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "../win32.h"
#include "descriptor_io.h"
#include "unique_fd.h"

extern "C" {

void OutputDebugStringA(LPCSTR text) {
  const char* target = std::getenv("FIO_DEBUG_OUTPUT");
  if (text == nullptr || target == nullptr || *target == '\0') return;
  int savedErrno = errno;
  size_t done = 0;
  if (std::strcmp(target, "-") == 0) {
    fiowin::WriteFully(STDERR_FILENO, text, std::strlen(text), &done);
  } else {
    fiowin::UniqueFd fd(
        fiowin::OpenDescriptor(target, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (fd.get() >= 0) fiowin::WriteFully(fd.get(), text, std::strlen(text), &done);
  }
  errno = savedErrno;
}

}  // extern "C"
