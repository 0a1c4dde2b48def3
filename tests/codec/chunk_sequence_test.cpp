// The chunk follower sees the same chunks however the bytes are cut into reads.
#include "codec/chunk_sequence.h"

#include <gtest/gtest.h>

#include <string>

#include "support/png_builder.h"

namespace {

// The fault named while feeding file in pieces of at most piece bytes, or "".
std::string FollowInPieces(const PngBytes& file, size_t piece) {
  CChunkSequence sequence;
  for (size_t offset = 0; offset < file.size(); offset += piece) {
    const size_t count = std::min(piece, file.size() - offset);
    if (const char* fault = sequence.Follow(file.data() + offset, count)) return fault;
  }
  return "";
}

struct SequenceCase {
  const char* name;
  PngBytes file;
  std::string fault;
};

const PngBytes kPalette(12, 1);

std::vector<SequenceCase> Cases() {
  const PngBytes image = ZeroImageData(2, 2, 8, 6);
  return {
      {"in_order",
       CPngBuilder()
           .Ihdr(2, 2, 8, 3)
           .Chunk("gAMA", BigEndian32(1))
           .Chunk("PLTE", kPalette)
           .Chunk("hIST", PngBytes(8, 0))
           .Chunk("tRNS", {0})
           .Idat(image)
           .Bytes(),
       ""},
      {"gAMA_after_PLTE",
       CPngBuilder().Ihdr(2, 2, 8, 3).Chunk("PLTE", kPalette).Chunk("gAMA", BigEndian32(1)).Bytes(),
       "gAMA after PLTE"},
      {"hIST_first", CPngBuilder().Ihdr(2, 2, 8, 3).Chunk("hIST", PngBytes(8, 0)).Bytes(),
       "hIST before PLTE"},
      {"tRNS_rgb_alpha", CPngBuilder().Ihdr(2, 2, 8, 6).Chunk("tRNS", PngBytes(6, 0)).Bytes(),
       "tRNS with an alpha channel"},
      {"PLTE_of_4_bytes", CPngBuilder().Ihdr(2, 2, 8, 2).Chunk("PLTE", PngBytes(4, 0)).Bytes(),
       "PLTE length"},
      // Nothing from the first IDAT on is the follower's business.
      {"after_image_data",
       CPngBuilder().Ihdr(2, 2, 8, 6).Idat(image).Chunk("tRNS", PngBytes(6, 0)).Bytes(), ""},
  };
}

TEST(ChunkSequenceTest, NamesTheSameFaultForEveryReadSize) {
  for (const SequenceCase& c : Cases()) {
    for (size_t piece : {size_t{1}, size_t{3}, size_t{8}, size_t{13}, c.file.size()}) {
      EXPECT_EQ(FollowInPieces(c.file, piece), c.fault) << c.name << " in pieces of " << piece;
    }
  }
}

}  // namespace
