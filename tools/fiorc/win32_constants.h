// The Win32 names a script may use in expressions (window, dialog and control
// styles, dialog command ids, languages), as the system headers define them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fiorc {

std::optional<uint32_t> FindWin32Constant(const std::string& name);

}  // namespace fiorc
