// The Windows directory, home of WIN.INI and of the private profile files named
// without a directory: $FIO_WINDIR when set, else $XDG_CONFIG_HOME/fio, else
// ~/.config/fio.
#pragma once

#include <optional>
#include <string>

#include "../win32.h"

namespace fiowin {

// The directory without a trailing '/'; nothing when no home can be found.
std::optional<std::string> WindowsDirectory();

// Makes the Windows directory ready before a profile is written into it: the
// default one is created with its missing parents (mode 0700); one that
// FIO_WINDIR names must exist, so that a mistyped name never becomes a new
// chain of folders. NO_ERROR, or the error to report.
DWORD PrepareWindowsDirectory(const std::string& path);

}  // namespace fiowin
