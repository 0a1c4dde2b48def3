// Whole files the host reads and writes itself: netpbm inputs and outputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Both throw an unusable-input failure naming the file.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
// A file that cannot be written completely is removed.
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
