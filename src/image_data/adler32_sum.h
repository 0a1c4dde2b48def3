// The Adler-32 of inflated image data, zlib's values computed 16 bytes at a
// time: zlib's own sum takes a byte at a time, and on a photograph it was a
// ninth of the reading worker's time.
#pragma once

#include <cstddef>
#include <cstdint>

// adler continued over count bytes; start from 1.
uint32_t UpdateAdler32(uint32_t adler, const uint8_t* bytes, size_t count);
