// Deflate parameters of every file written; only the level follows the speed choice.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kFasterLevel = 1;
constexpr int kSmallerLevel = 9;
constexpr int kDeflateMethod = 8;
constexpr int kWindowBits = 14;
constexpr int kMemoryLevel = 7;
constexpr int kDefaultStrategy = 0;
// The length of every IDAT chunk but the last.
constexpr size_t kImageDataChunkLength = 8192;

inline int DeflateLevel(int32_t speed) { return speed != 0 ? kFasterLevel : kSmallerLevel; }
