#include "image_data/crc32_sum.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// The lengths cross the 16- and 64-byte folds and leave every remainder.
struct CrcCase {
  size_t offset;
  size_t length;
  uint32_t start;
};

constexpr CrcCase kCrcCases[] = {
    {0, 0, 0},
    {0, 1, 0},
    {3, 15, 0},
    {0, 16, 0x12345678},
    {1, 63, 0},
    {0, 64, 0},
    {5, 64, 0xFFFFFFFF},
    {0, 65, 0},
    {7, 79, 0xDEADBEEF},
    {0, 80, 0},
    {11, 127, 0},
    {0, 128, 0x0BADF00D},
    {13, 191, 0},
    {0, 8192, 0},
    {2, 8193, 0x80000001},
    {9, (1 << 20) + 13, 0},
};

TEST(Crc32SumTest, GivesZlibsCrcs) {
  std::mt19937 random(5);
  std::vector<uint8_t> bytes((1 << 20) + 64);
  for (const CrcCase& c : kCrcCases) {
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    const uint8_t* data = bytes.data() + c.offset;
    EXPECT_EQ(UpdateCrc32(c.start, data, c.length),
              static_cast<uint32_t>(crc32_z(c.start, data, c.length)))
        << "offset " << c.offset << ", " << c.length << " bytes from " << c.start;
  }
}

// Bytes all 0 and all 0xFF, and a CRC continued over pieces as a chunk's
// reads come: its type, then its data 8192 bytes at a time.
TEST(Crc32SumTest, ContinuesOverPiecesOfUniformBytes) {
  for (const uint8_t fill : {uint8_t{0}, uint8_t{0xFF}}) {
    std::vector<uint8_t> bytes(30004, fill);
    uint32_t crc = UpdateCrc32(0, bytes.data(), 4);
    for (size_t at = 4; at < bytes.size(); at += 8192) {
      crc = UpdateCrc32(crc, bytes.data() + at, std::min<size_t>(8192, bytes.size() - at));
    }
    EXPECT_EQ(crc, static_cast<uint32_t>(crc32_z(0, bytes.data(), bytes.size()))) << int{fill};
  }
}

}  // namespace
