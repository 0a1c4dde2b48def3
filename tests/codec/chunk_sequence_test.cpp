// The chunk follower sees the same chunks however the bytes are cut into reads.
#include "codec/chunk_sequence.h"

#include <gtest/gtest.h>

#include <png.h>

#include <string>

#include "support/png_builder.h"

namespace {

// The fault named while feeding file in pieces of at most piece bytes, or "".
std::string FollowInPieces(const PngBytes& file, size_t piece,
                           uint64_t maxChunkLength = UINT64_MAX) {
  CChunkSequence sequence;
  sequence.LimitChunkLength(maxChunkLength);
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

// A chunk before the image data whose length passes the limit is refused at
// its header, before its body is asked for; the image data streams through
// libpng in pieces and is not the follower's to limit.
TEST(ChunkSequenceTest, RefusesAChunkLongerThanTheLimitAtItsHeader) {
  const PngBytes image = ZeroImageData(2, 2, 8, 6);
  struct Case {
    const char* name;
    PngBytes file;
    uint64_t limit;
    std::string fault;
  };
  const Case cases[] = {
      {"text_at_the_limit",
       CPngBuilder().Ihdr(2, 2, 8, 6).Chunk("tEXt", PngBytes(20, 'a')).Idat(image).Bytes(), 20, ""},
      {"text_over_the_limit",
       CPngBuilder().Ihdr(2, 2, 8, 6).Chunk("tEXt", PngBytes(21, 'a')).Idat(image).Bytes(), 20,
       "chunk data is too large"},
      {"image_data_over_the_limit", CPngBuilder().Ihdr(2, 2, 8, 6).Idat(image).Bytes(), 13, ""},
  };
  for (const Case& c : cases) {
    // Cut right after the header of the chunk in question: its body is never needed.
    const PngBytes cut(c.file.begin(), c.file.begin() + 8 + 25 + 8);
    for (size_t piece : {size_t{1}, size_t{8}, cut.size()}) {
      EXPECT_EQ(FollowInPieces(cut, piece, c.limit), c.fault)
          << c.name << " in pieces of " << piece;
    }
  }
}

TEST(ChunkSequenceTest, AClaimedLengthNear4GiBIsRefusedUnderAnyLimit) {
  PngBytes file = CPngBuilder().Ihdr(1, 1, 8, 0).Chunk("tEXt", PngBytes(3, 'a')).Bytes();
  for (size_t i = 0; i < 4; ++i) file[8 + 25 + i] = 0xFF;
  EXPECT_EQ(FollowInPieces(file, file.size(), 8000000), "chunk data is too large");
  EXPECT_EQ(FollowInPieces(file, file.size(), PNG_UINT_31_MAX), "chunk data is too large");
}

}  // namespace
