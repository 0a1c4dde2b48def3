// The validated index of one module's compiled resources (libfiowin inside).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "../win32.h"
#include "resource_format.h"

namespace fio::res {

struct ResourceBytes {
  const unsigned char* data = nullptr;
  size_t size = 0;
};

class ResourceTable {
 public:
  // Checks the header and every entry against size; nullopt when anything
  // lies outside the bytes. The bytes must outlive the table.
  static std::optional<ResourceTable> Parse(const unsigned char* bytes, size_t size);

  std::optional<ResourceBytes> Find(ResourceType type, uint32_t id) const;

 private:
  std::map<std::pair<uint16_t, uint32_t>, ResourceBytes> entries_;
};

enum class LookupResult { kFound, kNoModule, kNoResource };

// One resource of a registered or loaded module, from the module registry.
// The bytes stay valid until the module is freed or unregistered.
LookupResult FindModuleResource(HINSTANCE instance, ResourceType type, uint32_t id,
                                ResourceBytes& found);

}  // namespace fio::res
