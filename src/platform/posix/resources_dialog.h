// Dialog templates of modules, decoded for the dialog manager.
#pragma once

#include <cstddef>
#include <optional>

#include "resource_format.h"

namespace fio::res {

// Decodes the RES_DIALOG record that FioFindDialogTemplate finds; nullopt when
// it is truncated or has bytes left over.
std::optional<DialogTemplate> DecodeDialogTemplate(const void* bytes, size_t size);

}  // namespace fio::res
