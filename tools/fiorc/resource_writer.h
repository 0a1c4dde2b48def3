// Writes compiled resources in the format of platform/posix/resource_format.h.
#pragma once

#include <string>
#include <vector>

#include "resource_script.h"

namespace fiorc {

std::vector<unsigned char> WriteResources(const ResourceScript& script);

// A C++ source that defines the bytes as FioModuleResources and their count
// as FioModuleResourcesSize, for linking into a module.
std::string WriteEmbeddingSource(const std::vector<unsigned char>& resources);

}  // namespace fiorc
