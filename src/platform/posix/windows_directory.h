// The Windows directory, home of WIN.INI and of the private profile files named
// without a directory: $FIO_WINDIR when set, else $XDG_CONFIG_HOME/fio, else
// ~/.config/fio.
#pragma once

#include <optional>
#include <string>

namespace fiowin {

// The directory without a trailing '/'; nothing when no home can be found.
std::optional<std::string> WindowsDirectory();

// Creates path and its missing parents (mode 0700); false with errno set.
bool MakeDirectories(const std::string& path);

}  // namespace fiowin
