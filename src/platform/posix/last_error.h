// The calling thread's last error, set from POSIX errno values where a system
// call failed.
#pragma once

#include "../win32.h"

namespace fiowin {

DWORD Win32ErrorFromErrno(int error);
void SetLastErrorFromErrno(int error);

}  // namespace fiowin
