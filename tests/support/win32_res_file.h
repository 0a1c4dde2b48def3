// A reader of the standard 32-bit resource file (.res) that windres and the
// system's resource compiler write: its dialog templates, decoded into the
// same form as fiorc's, so that the two compilers' output can be compared.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/posix/resource_format.h"

namespace fio::test {

// The dialog templates of a .res file by numeric name. Throws
// std::runtime_error naming the file when it is not a well-formed .res file.
std::map<uint16_t, fio::res::DialogTemplate> ReadResDialogs(const std::string& path);

// Decodes one DLGTEMPLATE or DLGTEMPLATEEX; throws std::runtime_error when
// it is truncated.
fio::res::DialogTemplate DecodeResDialog(const std::vector<uint8_t>& data);

}  // namespace fio::test
