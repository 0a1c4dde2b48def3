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
// What zlib's deflate takes for kWindowBits and kMemoryLevel, as zlib states
// it (the window and its hash chains, the hash table and the pending output),
// and 8 KiB for the state itself.
constexpr size_t kDeflateStateBytes =
    (size_t{1} << (kWindowBits + 2)) + (size_t{1} << (kMemoryLevel + 9)) + 8192;
// The length of every IDAT chunk but the last.
constexpr size_t kImageDataChunkLength = 8192;

inline int DeflateLevel(int32_t speed) { return speed != 0 ? kFasterLevel : kSmallerLevel; }
