// File handles made inside libfiowin from descriptors it opened itself.
#pragma once

#include "../win32.h"

namespace fiowin {

// A file handle that owns fd from now on; INVALID_HANDLE_VALUE with the last
// error set, fd closed, when no handle can be made.
HANDLE AdoptFileDescriptor(int fd);

}  // namespace fiowin
