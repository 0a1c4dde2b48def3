// What a resource script defines, as the compiler keeps it for the output.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/resource_format.h"

namespace fiorc {

struct StringResource {
  uint16_t id = 0;
  uint16_t language = 0;
  std::string text;
};

struct VersionResource {
  uint16_t id = 0;
  uint16_t language = 0;
  std::vector<std::pair<std::string, std::string>> strings;  // StringFileInfo values
};

struct DialogResource {
  uint16_t id = 0;
  uint16_t language = 0;
  fio::res::DialogTemplate dialog;
};

struct ResourceScript {
  std::vector<StringResource> strings;
  std::vector<VersionResource> versions;
  std::vector<DialogResource> dialogs;
};

}  // namespace fiorc
