// The CRC-32 of the image data's chunks, zlib's values: on processors with
// carry-less multiplication 64 bytes are folded at a time, where zlib's own
// CRC goes through its tables (3 % of the reading worker's time on photographs).
#pragma once

#include <cstddef>
#include <cstdint>

// crc continued over count bytes; start from 0.
uint32_t UpdateCrc32(uint32_t crc, const uint8_t* bytes, size_t count);
