// The read context: image header checks, the row buffer size, where reading
// stops, strict image data and exhausted memory.
#include <gtest/gtest.h>

#include "codec/header_limits.h"
#include "codec_test_files.h"
#include "platform/fault_injection.h"

namespace {

// The largest width or height that PNG allows, 2^31 - 1. Being unsigned, it can be stepped one
// past the limit in the cases below without overflow.
constexpr uint32_t kMaxDimension = 0x7FFFFFFF;

// Wraps any IHDR data in an otherwise plausible file, so that the header alone decides the
// outcome. The palette keeps the colour type 3 case from failing for want of one. The 2 x 2 image
// data need not match the header, because ReadsInfo stops before any row is decoded.
PngBytes FileWithHeader(const PngBytes& ihdrData) {
  return CPngBuilder()
      .Chunk("IHDR", ihdrData)
      .Chunk("PLTE", PngBytes(12, 1))
      .Idat(ZeroImageData(2, 2, 8, 2))
      .Iend()
      .Bytes();
}

struct HeaderCase {
  const char* name;
  PngBytes ihdrData;
  bool accepted;
};

// Resizing cuts or zero-pads a valid 13-byte header: 12 drops the interlace byte, 14 adds a zero.
// The remaining fields stay valid, so only the length can cause the refusal.
PngBytes HeaderOfLength(size_t length) {
  PngBytes data = IhdrData(kTestWidth, kTestHeight, 8, 2);
  data.resize(length);
  return data;
}

// The optional last arguments of IhdrData are interlace, compression and filter method, in that
// order. The limits are tried from both sides, so a check that is off by one shows up as a wrong
// answer in one of a pair.
const HeaderCase kHeaderCases[] = {
    {"rgb8", IhdrData(kTestWidth, kTestHeight, 8, 2), true},
    {"width_0", IhdrData(0, kTestHeight, 8, 2), false},
    {"height_0", IhdrData(kTestWidth, 0, 8, 2), false},
    // The width that a 32-bit libpng can give rows, on every target alike.
    {"width_most_rows_address", IhdrData(kMaxImageWidth, 1, 8, 2), true},
    {"width_past_rows_address", IhdrData(kMaxImageWidth + 1, 1, 8, 2), false},
    {"width_2_31_minus_1", IhdrData(kMaxDimension, 1, 8, 2), false},
    {"height_2_31_minus_1", IhdrData(1, kMaxDimension, 8, 2), true},
    {"width_2_31", IhdrData(kMaxDimension + 1, 1, 8, 2), false},
    {"height_2_31", IhdrData(1, kMaxDimension + 1, 8, 2), false},
    {"depth_3", IhdrData(kTestWidth, kTestHeight, 3, 0), false},
    {"depth_32", IhdrData(kTestWidth, kTestHeight, 32, 0), false},
    {"color_type_1", IhdrData(kTestWidth, kTestHeight, 8, 1), false},
    {"color_type_5", IhdrData(kTestWidth, kTestHeight, 8, 5), false},
    {"color_type_7", IhdrData(kTestWidth, kTestHeight, 8, 7), false},
    {"palette_depth_16", IhdrData(kTestWidth, kTestHeight, 16, 3), false},
    {"rgb_depth_4", IhdrData(kTestWidth, kTestHeight, 4, 2), false},
    {"grey_alpha_depth_2", IhdrData(kTestWidth, kTestHeight, 2, 4), false},
    {"rgb_alpha_depth_1", IhdrData(kTestWidth, kTestHeight, 1, 6), false},
    {"interlace_1", IhdrData(kTestWidth, kTestHeight, 8, 2, 1), true},
    {"interlace_2", IhdrData(kTestWidth, kTestHeight, 8, 2, 2), false},
    {"compression_1", IhdrData(kTestWidth, kTestHeight, 8, 2, 0, 1), false},
    {"filter_1", IhdrData(kTestWidth, kTestHeight, 8, 2, 0, 0, 1), false},
    {"length_12", HeaderOfLength(12), false},
    {"length_14", HeaderOfLength(14), false},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages instead of its raw bytes.
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class HeaderTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTest, IsAcceptedOrRefused) {
  EXPECT_EQ(ReadsInfo(FileWithHeader(GetParam().ihdrData)), GetParam().accepted);
  // A refusal leaves the read as an exception that Succeeds catches; a count of zero shows that
  // the exception was released as well.
  EXPECT_EQ(CException::LiveObjects(), 0);
}

// GoogleTest needs these names to be unique and made of letters, digits and underscores only,
// which binds the name of every case added to the table.
INSTANTIATE_TEST_SUITE_P(Ihdr, HeaderTest, testing::ValuesIn(kHeaderCases),
                         [](const testing::TestParamInfo<HeaderCase>& info) {
                           return std::string(info.param.name);
                         });

// Sizing the rows allocates nothing, so that the reader can refuse rows it
// cannot hold before libpng allocates and clears its own two; a size beyond
// the address space is refused there already. Rows start only once sized.
TEST(ReadContextTest, SizesRowsWithoutAllocating) {
  struct Case {
    uint32_t width;
    int bitDepth;
    int colorType;
    int interlace;
    // D is the bits per pixel. The values below divide the width by 8 without rounding up, which
    // agrees with the formula only for multiples of 8. The last case gives (2^28 - 64) / 8 x 64 +
    // 8 + 1 = 2147483145, which still fits a 32-bit size.
    uint64_t rowBytes;  // ((width + 7) / 8) x D + (D + 7) / 8 + 1
  } cases[] = {
      {kMaxImageWidth, 8, 0, 0, uint64_t{kMaxImageWidth / 8} * 8 + 2},
      {kMaxImageWidth, 8, 2, 0, uint64_t{kMaxImageWidth / 8} * 24 + 4},
      {kMaxImageWidth, 16, 6, 1, uint64_t{kMaxImageWidth / 8} * 64 + 9},
      {kMaxImageWidth, 16, 0, 0, uint64_t{kMaxImageWidth / 8} * 16 + 3},
      {(1u << 28) - 64, 16, 6, 1, ((uint64_t{1} << 28) - 64) * 8 + 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    // The data of a single pixel is enough behind these huge headers, since the test never reads a
    // row.
    CTempPngFile file(CPngBuilder()
                          .Ihdr(c.width, 1, c.bitDepth, c.colorType, c.interlace)
                          .Idat(ZeroImageData(1, 1, 8, 0))
                          .Iend()
                          .Bytes());
    CHostFile host(file.Path());
    CPngReadContext codec(host.Get());
    codec.ReadInfo();
    codec.RequestInterlaceHandling();
    // Counted before both calls, so the comparison below covers the refused start as well as the
    // sizing.
    const long before = FioAllocationCount();
    // Starting before sizing must throw, yet leave the context usable, because the same one is
    // sized next.
    EXPECT_FALSE(Succeeds([&] { codec.StartRows(); }));
    const bool sized = Succeeds([&] { codec.SizeRows(); });
    EXPECT_EQ(FioAllocationCount(), before);
    // With a 64-bit SIZE_MAX every case is sized; with a 32-bit one, rows above 4294967295 bytes
    // must be refused, and then there is no row size to compare.
    EXPECT_EQ(sized, c.rowBytes <= SIZE_MAX);
    if (sized) {
      EXPECT_EQ(codec.RowBytes(), c.rowBytes);
    }
    // Two rows of libpng's own, each with 48 bytes on top. The sum is made in 64 bits, so it is
    // checked even for rows this target cannot size.
    EXPECT_EQ(CPngReadContext::LibpngRowMemory(c.rowBytes), 2 * (c.rowBytes + 48));
  }
  // Adding 48 here would wrap to 7, and doubling that would report 14 bytes. The result must stick
  // at the maximum instead, or a caller would take an impossible row for a tiny one.
  EXPECT_EQ(CPngReadContext::LibpngRowMemory(UINT64_MAX - 40), UINT64_MAX);
  EXPECT_EQ(CException::LiveObjects(), 0);
}

// The header claims 2^31 - 1 rows but the data holds two. Only the width sets the buffer size, so
// the height costs no memory: two rows read normally and the third throws.
TEST(ReadContextTest, TallImageFailsWhereItsDataEnds) {
  CTempPngFile file(
      CPngBuilder().Ihdr(1, kMaxDimension, 8, 0).Idat(ZeroImageData(1, 2, 8, 0)).Iend().Bytes());
  CHostFile host(file.Path());
  CPngReadContext codec(host.Get());
  codec.ReadInfo();
  codec.SizeRows();
  codec.StartRows();
  CHeapBuffer row(codec.RowBytes());
  EXPECT_TRUE(Succeeds([&] { codec.ReadRow(row.Data()); }));
  EXPECT_TRUE(Succeeds([&] { codec.ReadRow(row.Data()); }));
  EXPECT_FALSE(Succeeds([&] { codec.ReadRow(row.Data()); }));
}

struct RowBytesCase {
  int colorType;
  int bitDepth;
  uint32_t width;
  bool packing;
  SIZE_T rowBytes;  // ((width + 7) / 8) x D + (D + 7) / 8 + 1, worked out by hand
};

// D is the file's own depth even when 16-bit samples are stripped, so one 16-bit RGB pixel takes
// 48 + 6 + 1 = 55. Packing raises D to 8: ten 1-bit pixels take 2 x 8 + 1 + 1 = 18 with it, and 2
// x 1 + 1 + 1 = 4 without.
const RowBytesCase kRowBytesCases[] = {
    {2, 8, 10, false, 52},         {2, 16, 1, false, 1 * 48 + 6 + 1},
    {6, 16, 1, false, 64 + 8 + 1}, {0, 1, 10, true, 18},
    {0, 1, 10, false, 4},          {3, 4, 17, true, 26},
    {3, 2, 8, false, 4},           {0, 8, 9, false, 18},
    {4, 8, 8, false, 19},          {6, 8, 16, false, 69},
};

TEST(ReadContextTest, RowBytesFollowTheFileBitsPerPixel) {
  for (const RowBytesCase& c : kRowBytesCases) {
    // Three bytes for each of the 2^depth entries, so 48 for depth 4. The vector is built in every
    // case but written only for colour type 3; depth 16 has no palette, hence the shift of 0.
    const PngBytes palette(3 << (c.bitDepth > 8 ? 0 : c.bitDepth), 7);
    CPngBuilder builder;
    builder.Ihdr(c.width, 2, c.bitDepth, c.colorType);
    if (c.colorType == 3) builder.Chunk("PLTE", palette);
    builder.Idat(ZeroImageData(c.width, 2, c.bitDepth, c.colorType)).Iend();
    CTempPngFile file(builder.Bytes());
    CHostFile host(file.Path());
    CPngReadContext codec(host.Get());
    codec.ReadInfo();
    if (c.packing) codec.RequestPacking();
    if (c.bitDepth == 16) codec.RequestStrip16();
    // The transformations have to be requested before this call, because packing changes the size
    // it works out.
    codec.SizeRows();
    codec.StartRows();
    EXPECT_EQ(codec.RowBytes(), c.rowBytes) << c.colorType << "/" << c.bitDepth << "/" << c.width;
    // The buffer holds the transformed row exactly as sized; the sanitizer sees any overrun.
    CHeapBuffer row(codec.RowBytes());
    codec.ReadRow(row.Data());
    codec.ReadRow(row.Data());
  }
}

// Sets idatOffset, which must not be null, to where the IDAT chunk's length field starts: the size
// of the file built so far.
PngBytes HeaderChunksFile(size_t* idatOffset) {
  CPngBuilder builder;
  builder.Ihdr(kTestWidth, kTestHeight, 8, 3)
      .Chunk("gAMA", BigEndian32(45455))
      .Chunk("PLTE", PngBytes(12, 3))
      .Chunk("tRNS", {0, 0})
      .Chunk("tEXt", TextChunkData("Author", "someone"));
  *idatOffset = builder.Bytes().size();
  builder.Idat(ZeroImageData(kTestWidth, kTestHeight, 8, 3)).Iend();
  return builder.Bytes();
}

TEST(ReadContextTest, FailsWhenTheFileEndsBeforeTheImageData) {
  size_t idatOffset = 0;
  const PngBytes file = HeaderChunksFile(&idatOffset);
  // A chunk header is 4 bytes of length and 4 of type. Reading the info needs the whole first IDAT
  // header and nothing beyond it, so every shorter prefix must fail and this length must pass.
  const size_t afterIdatHeader = idatOffset + 8;
  for (size_t length = 0; length < afterIdatHeader; ++length) {
    EXPECT_FALSE(ReadsInfo(PngBytes(file.begin(), file.begin() + length))) << length;
  }
  EXPECT_TRUE(ReadsInfo(PngBytes(file.begin(), file.begin() + afterIdatHeader)));
  EXPECT_EQ(CException::LiveObjects(), 0);
}

TEST(ReadContextTest, InfoStopsAfterTheFirstImageDataHeader) {
  size_t idatOffset = 0;
  CTempPngFile file(HeaderChunksFile(&idatOffset));
  CHostFile host(file.Path());
  CPngReadContext codec(host.Get());
  codec.ReadInfo();
  // The host's file position shows that nothing was read ahead: it stands at the first byte of
  // compressed data.
  EXPECT_EQ(host.Position(), static_cast<LONG>(idatOffset + 8));
}

TEST(ReadContextTest, RefusesEveryDamagedSignatureByte) {
  size_t idatOffset = 0;
  const PngBytes file = HeaderChunksFile(&idatOffset);
  for (size_t i = 0; i < 8; ++i) {
    PngBytes damaged = file;
    // Flipping one bit changes the byte whatever its value, so each round damages exactly one
    // signature byte.
    damaged[i] ^= 0x20;
    EXPECT_FALSE(ReadsInfo(damaged)) << i;
  }
}

const PngBytes kImage = ZeroImageData(kTestWidth, kTestHeight, 8, 2);

// Adds only the signature and IHDR itself. The callback supplies everything after them, including
// IEND if a case wants one.
PngBytes WithImageChunks(const std::function<void(CPngBuilder&)>& addImageData) {
  CPngBuilder builder;
  builder.Ihdr(kTestWidth, kTestHeight, 8, 2);
  addImageData(builder);
  return builder.Bytes();
}

TEST(ReadContextTest, IgnoresWhatFollowsTheLastImageData) {
  EXPECT_TRUE(ReadsWholeImage(WithImageChunks([](CPngBuilder& b) { b.Idat(kImage); })));
  EXPECT_TRUE(ReadsWholeImage(
      WithImageChunks([](CPngBuilder& b) { b.Idat(kImage).Raw(TextBytes("garbage!")); })));
  // Six bytes of an eight-byte chunk header: a reader that looked for the next chunk would run
  // into the end of the file here.
  EXPECT_TRUE(ReadsWholeImage(WithImageChunks([](CPngBuilder& b) {
    b.Idat(kImage).Raw({0, 0, 0, 0, 'I', 'E'});
  })));
  EXPECT_TRUE(ReadsWholeImage(
      WithImageChunks([](CPngBuilder& b) { b.Idat(kImage).ChunkWithWrongCrc("IEND", {}); })));
  EXPECT_TRUE(ReadsWholeImage(WithImageChunks([](CPngBuilder& b) { b.SplitIdat(kImage, 3); })));
}

TEST(ReadContextTest, ReadsNothingAfterTheLastImageDataChunk) {
  CPngBuilder builder;
  builder.Ihdr(kTestWidth, kTestHeight, 8, 2).SplitIdat(kImage, 5);
  // Taken before IEND is added, so this is the offset just past the last IDAT's CRC. The final
  // ReadRow must consume that CRC but not touch the header that follows.
  const size_t end = builder.Bytes().size();
  builder.Iend();
  CTempPngFile file(builder.Bytes());
  CHostFile host(file.Path());
  CPngReadContext codec(host.Get());
  codec.ReadInfo();
  codec.SizeRows();
  codec.StartRows();
  CHeapBuffer row(codec.RowBytes());
  for (uint32_t y = 0; y < kTestHeight; ++y) codec.ReadRow(row.Data());
  EXPECT_EQ(host.Position(), static_cast<LONG>(end));
}

TEST(ReadContextTest, ImageDataStaysStrict) {
  PngBytes extraRow = kImage;
  // A fourth row for a three-row image: one filter byte and 5 x 3 sample bytes, 16 in all.
  extraRow.insert(extraRow.end(), kImage.begin(), kImage.begin() + 1 + kTestWidth * 3);
  // Three bytes short, so the last row lacks its final pixel.
  const PngBytes shortImage(kImage.begin(), kImage.end() - 3);
  PngBytes compressed = Deflate(kImage);

  // In order: bytes after the zlib stream in its chunk, a row too many, a row cut short, a wrong
  // CRC on the only chunk, a wrong CRC on the second of two, a foreign chunk between two IDATs,
  // and data that is no zlib stream.
  const std::function<void(CPngBuilder&)> kBroken[] = {
      [&](CPngBuilder& b) {
        b.Chunk("IDAT", JoinBytes({compressed, {1, 2}}));
      },
      [&](CPngBuilder& b) { b.Idat(extraRow); },
      [&](CPngBuilder& b) { b.Idat(shortImage); },
      [&](CPngBuilder& b) { b.ChunkWithWrongCrc("IDAT", compressed); },
      [&](CPngBuilder& b) {
        b.Chunk("IDAT", PngBytes(compressed.begin(), compressed.begin() + 4))
            .ChunkWithWrongCrc("IDAT", PngBytes(compressed.begin() + 4, compressed.end()));
      },
      [&](CPngBuilder& b) {
        b.Chunk("IDAT", PngBytes(compressed.begin(), compressed.begin() + 4))
            .Chunk("prIv", {1})
            .Chunk("IDAT", PngBytes(compressed.begin() + 4, compressed.end()));
      },
      [&](CPngBuilder& b) { b.Chunk("IDAT", PngBytes(compressed.size(), 0x55)); },
  };
  int index = 0;
  for (const auto& broken : kBroken) {
    EXPECT_FALSE(ReadsWholeImage(WithImageChunks(broken))) << index++;
  }
  EXPECT_EQ(CException::LiveObjects(), 0);
}

// Every allocation of a read, made to fail in turn, fails the read; the
// sanitizer build shows that nothing leaks on the way out.
TEST(ReadContextTest, FailsCleanlyAtEveryAllocation) {
  CPngBuilder builder;
  // The chunks are chosen to take the read through palette, text, compressed text and unknown
  // chunk handling, so that allocations made there are failed too.
  builder.Ihdr(kTestWidth, kTestHeight, 8, 3)
      .Chunk("PLTE", PngBytes(12, 3))
      .Chunk("tEXt", TextChunkData("Author", "someone"))
      .Chunk("zTXt", JoinBytes({TextBytes("Title"), {0, 0}, Deflate(TextBytes("x"))}))
      .Chunk("prIv", {1, 2})
      .Idat(ZeroImageData(kTestWidth, kTestHeight, 8, 3))
      .Iend();
  CTempPngFile file(builder.Bytes());
  // Opens the file and builds a new context on every call, so each run repeats the same
  // allocations and the nth one means the same step each time.
  auto read = [&] {
    CHostFile host(file.Path());
    return Succeeds([&] {
      CPngReadContext codec(host.Get());
      codec.ReadInfo();
      codec.SizeRows();
      codec.StartRows();
      CHeapBuffer row(codec.RowBytes());
      for (uint32_t y = 0; y < kTestHeight; ++y) codec.ReadRow(row.Data());
    });
  };
  const long start = FioAllocationCount();
  ASSERT_TRUE(read());
  const long allocations = FioAllocationCount() - start;
  // Guards the loop below: if the counter saw next to nothing, the test would pass without having
  // failed any real allocation.
  ASSERT_GT(allocations, 3);
  for (long nth = 1; nth <= allocations; ++nth) {
    FioFailNthAllocation(nth);
    const bool succeeded = read();
    // Cleared straight after the read, so that a pending failure cannot strike the checks or the
    // next round.
    FioFailNthAllocation(0);
    EXPECT_FALSE(succeeded) << nth;
    EXPECT_EQ(CException::LiveObjects(), 0);
  }
}

}  // namespace
