#include "image_data/adler32_sum.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Bytes of 0xFF make every partial sum as large as it can be; the lengths
// cross the 16-byte blocks and the rounds between which the modulus is taken.
struct SumCase {
  size_t offset;
  size_t length;
  bool allOnes;
  uint32_t start;
};

constexpr SumCase kSumCases[] = {
    {0, 0, false, 1},
    {0, 1, true, 1},
    {3, 15, false, 1},
    {0, 16, true, 1},
    {1, 17, false, 1},
    {0, 5551, true, 1},
    {0, 5552, true, 1},
    {7, 5553, true, 1},
    {0, 5552, true, 0xFFF0FFF0},
    {5, 11161, false, 0x1234ABCD % 65521},
    {0, 1 << 20, true, 0xFFF0FFF0},
    {9, (1 << 20) + 13, false, 1},
    {15, 12001, false, 0x0000FFF0},
};

TEST(Adler32SumTest, GivesZlibsSums) {
  std::mt19937 random(7);
  std::vector<uint8_t> bytes((1 << 20) + 64);
  for (const SumCase& c : kSumCases) {
    for (uint8_t& b : bytes) b = c.allOnes ? 0xFF : static_cast<uint8_t>(random());
    const uint8_t* data = bytes.data() + c.offset;
    const uint32_t expected = static_cast<uint32_t>(adler32_z(c.start, data, c.length));
    EXPECT_EQ(UpdateAdler32(c.start, data, c.length), expected)
        << "offset " << c.offset << ", " << c.length << " bytes from " << c.start;
  }
}

// A sum continued over pieces of any sizes, as the rows of a stream come, is
// the sum of the whole.
TEST(Adler32SumTest, ContinuesOverPieces) {
  std::mt19937 random(11);
  std::vector<uint8_t> bytes(200000);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  constexpr size_t kPieceSizes[] = {1, 3, 16, 255, 5552, 5553, 12001, 40000};
  uint32_t sum = 1;
  size_t at = 0;
  for (size_t i = 0; at < bytes.size(); ++i) {
    const size_t size = std::min(kPieceSizes[i % std::size(kPieceSizes)], bytes.size() - at);
    sum = UpdateAdler32(sum, bytes.data() + at, size);
    at += size;
  }
  EXPECT_EQ(sum, static_cast<uint32_t>(adler32_z(1, bytes.data(), bytes.size())));
}

}  // namespace
