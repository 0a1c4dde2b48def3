// The regional settings of section "intl" that WIN.INI does not hold, taken
// from the POSIX locale of the environment: "iMeasure" from LC_MEASUREMENT and
// "sThousand" from LC_NUMERIC, converted from the locale's character set into
// code page 1252, the module's. In the C or POSIX locale there are none, so
// the caller's default applies.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fiowin {

std::optional<std::string> RegionalSetting(std::string_view section, std::string_view key);

}  // namespace fiowin
