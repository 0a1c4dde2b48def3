// The chunk follower sees the same chunks however the bytes are cut into reads.
#include "codec/chunk_sequence.h"

#include <gtest/gtest.h>

#include <string>

#include "support/png_builder.h"

namespace {

// The fault named while feeding file in pieces of at most piece bytes, or "".
std::string FollowInPieces(const PngBytes& file, size_t piece, uint64_t fileBytes = UINT64_MAX) {
  CChunkSequence sequence;
  sequence.LimitToFileBytes(fileBytes);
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

struct FileEndCase {
  const char* name;
  PngBytes file;
  size_t keptBytes;  // the file is cut to this length
  std::string fault;
};

std::vector<FileEndCase> FileEndCases() {
  const PngBytes image = ZeroImageData(2, 2, 8, 6);
  const PngBytes file =
      CPngBuilder().Ihdr(2, 2, 8, 6).Chunk("tEXt", PngBytes(20, 'a')).Idat(image).Bytes();
  const size_t textEnd = 8 + 25 + 32;  // signature, IHDR, tEXt with its CRC
  return {
      {"whole_file", file, file.size(), ""},
      {"cut_in_the_last_crc_byte_before_image_data", file, textEnd - 1,
       "chunk runs past the end of the file"},
      {"cut_in_the_text_header", file, textEnd - 32 + 4, ""},
      {"cut_right_after_the_text", file, textEnd, ""},
      // The image data streams through libpng in pieces; its length is not the follower's.
      {"cut_in_the_image_data", file, file.size() - 13, ""},
  };
}

// A chunk before the image data that claims more bytes than the file holds
// is refused at its header, before its body is asked for.
TEST(ChunkSequenceTest, RefusesAChunkThatRunsPastTheEndOfTheFile) {
  for (const FileEndCase& c : FileEndCases()) {
    const PngBytes kept(c.file.begin(), c.file.begin() + c.keptBytes);
    for (size_t piece : {size_t{1}, size_t{8}, kept.size()}) {
      EXPECT_EQ(FollowInPieces(kept, piece, kept.size()), c.fault)
          << c.name << " in pieces of " << piece;
    }
  }
}

TEST(ChunkSequenceTest, ChecksTheLengthAgainstTheBytesLeftAfterTheHeader) {
  const PngBytes file = CPngBuilder().Ihdr(1, 1, 8, 0).Chunk("tEXt", PngBytes(3, 'a')).Bytes();
  EXPECT_EQ(FollowInPieces(file, file.size(), file.size()), "");
  EXPECT_EQ(FollowInPieces(file, file.size(), file.size() - 1),
            "chunk runs past the end of the file");
  // A claimed length near 2^32 does not wrap.
  PngBytes huge = file;
  const size_t lengthAt = 8 + 25;
  for (size_t i = 0; i < 4; ++i) huge[lengthAt + i] = 0xFF;
  EXPECT_EQ(FollowInPieces(huge, huge.size(), huge.size()), "chunk runs past the end of the file");
}

}  // namespace
