// The host's own look at a PNG file, on both targets: the fault it names and
// whether the image data can carry the rows the header promises.
#include "host/module/png_file_check.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "support/png_builder.h"

namespace {

// 8 rows of 8 grey pixels, each with filter byte 0.
PngBytes GreyRows(uint32_t height = 8) { return ZeroImageData(8, height, 8, 0); }

PngBytes FirstBytes(const PngBytes& bytes, size_t count) {
  return {bytes.begin(), bytes.begin() + count};
}

struct FaultCase {
  const char* name;
  PngBytes png;
  std::string fault;  // empty: none found
};

TEST(PngFileFault, NamesTheFirstFaultInTheFilesOrder) {
  const PngBytes grey = CPngBuilder().Ihdr(8, 8, 8, 0).Idat(GreyRows()).Iend().Bytes();
  CPngBuilder split;
  split.Ihdr(8, 8, 8, 0, 1).SplitIdat(ZeroImageData(8, 8, 8, 0, true), 3).Iend();
  const PngBytes rows = GreyRows();
  const PngBytes unended =
      CPngBuilder().Ihdr(8, 8, 8, 0).Chunk("IDAT", DeflateWithoutEnd(rows)).Bytes();
  // The final block, empty, and the check value of the rows.
  const PngBytes streamEnd =
      JoinBytes({{0x03, 0x00}, BigEndian32(uint32_t(adler32(1, rows.data(), uInt(rows.size()))))});
  const FaultCase cases[] = {
      {"a sound file", grey, ""},
      {"image data split into chunks of 3 bytes", split.Bytes(), ""},
      {"a header's CRC",
       CPngBuilder().ChunkWithWrongCrc("IHDR", IhdrData(8, 8, 8, 0)).Idat(GreyRows()).Bytes(),
       "CRC error in chunk IHDR at byte 8"},
      {"a length beyond PNG's",
       CPngBuilder().Ihdr(8, 8, 8, 0).ChunkWithLength("IDAT", 0x80000000u, {}).Bytes(),
       "chunk IDAT at byte 33 claims 2147483648 bytes, more than PNG allows"},
      {"a cut in the image data", FirstBytes(grey, 45),
       "the file ends at byte 45 inside chunk IDAT, holding 0 of its 8 rows"},
      // The rows came whole; the stream's check value and the chunk's CRC are cut.
      {"a cut after the rows", FirstBytes(grey, grey.size() - 20),
       "the file ends at byte " + std::to_string(grey.size() - 20) + " inside chunk IDAT"},
      {"rows missing from an interlaced image",
       CPngBuilder().Ihdr(8, 8, 8, 0, 1).Idat(PngBytes(30)).Iend().Bytes(),
       "its image data holds only 1 of the 4 rows of pass 6 of 7"},
      {"a damaged deflate stream",
       CPngBuilder().Ihdr(8, 8, 8, 0).Chunk("IDAT", {0x78, 0x9c, 0xff}).Iend().Bytes(),
       "its compressed image data is damaged (invalid block type)"},
      {"a header of the wrong length",
       CPngBuilder().Chunk("IHDR", PngBytes(12)).Idat(GreyRows()).Iend().Bytes(),
       "its IHDR chunk holds 12 bytes, not 13"},
      {"a row more than the header's",
       CPngBuilder().Ihdr(8, 8, 8, 0).Idat(GreyRows(9)).Iend().Bytes(),
       "the image data goes on after its last row"},
      // A palette in a grey image is ignored: the fault comes after it.
      {"a grey image's palette, then a row too many",
       CPngBuilder().Ihdr(8, 8, 8, 0).Chunk("PLTE", {0, 0, 0}).Idat(GreyRows(9)).Iend().Bytes(),
       "the image data goes on after its last row"},
      {"a stream without its end", CPngBuilder(false).Raw(unended).Iend().Bytes(),
       "the image data's stream does not end"},
      {"a row too many in a stream without its end",
       CPngBuilder().Ihdr(8, 8, 8, 0).Chunk("IDAT", DeflateWithoutEnd(GreyRows(9))).Iend().Bytes(),
       "the image data goes on after its last row"},
      {"a cut after the rows, before the stream's end", unended,
       "the file ends at byte " + std::to_string(unended.size()) +
           ", before the image data's stream ends"},
      {"the stream's end in a chunk of its own",
       CPngBuilder(false).Raw(unended).Chunk("IDAT", streamEnd).Iend().Bytes(), ""},
      {"bytes after the stream's end in its chunk",
       CPngBuilder().Ihdr(8, 8, 8, 0).Chunk("IDAT", JoinBytes({Deflate(rows), {0}})).Iend().Bytes(),
       "the image data goes on after its stream ends"},
      // The module reads no further than the chunk that the stream ends in.
      {"a chunk of data after the stream's end",
       CPngBuilder().Ihdr(8, 8, 8, 0).Idat(rows).Chunk("IDAT", {1, 2, 3}).Iend().Bytes(), ""},
      {"a compression method", CPngBuilder().Chunk("IHDR", IhdrData(8, 8, 8, 0, 0, 1)).Bytes(),
       "its compression method 1 is not one PNG has"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    CTempPngFile file(c.png);
    EXPECT_EQ(FindPngFileFault(file.Path()).value_or(""), c.fault);
  }
  EXPECT_EQ(FindPngFileFault("no such file.png"), std::nullopt);
}

struct CarryCase {
  const char* name;
  PngBytes png;
  bool carries;
};

TEST(ImageDataCanHoldRows, WantsAFirstRowAndDataEnoughForTheRest) {
  // A first row of zeros, then the zlib stream ends: 1032 times the data's
  // length is the most its rows may need.
  const PngBytes firstRow = Deflate(PngBytes(8 * 3 + 1));
  auto rgb = [&](uint32_t height, size_t padding) {
    PngBytes data = firstRow;
    data.insert(data.end(), padding, 0);
    return CPngBuilder().Ihdr(8, height, 8, 2).Chunk("IDAT", data).Iend().Bytes();
  };
  const uint64_t bound = firstRow.size() * 1032;
  CPngBuilder split;
  split.Ihdr(8, 8, 8, 0).SplitIdat(GreyRows(), 1).Iend();
  const CarryCase cases[] = {
      {"a sound file", CPngBuilder().Ihdr(8, 8, 8, 0).Idat(GreyRows()).Iend().Bytes(), true},
      {"a first row over chunks of a byte", split.Bytes(), true},
      {"no image data", CPngBuilder().Ihdr(8, 8, 8, 0).Chunk("IDAT", {}).Iend().Bytes(), false},
      {"data that is no deflate stream",
       CPngBuilder().Ihdr(8, 8, 8, 0).Chunk("IDAT", PngBytes(100000)).Iend().Bytes(), false},
      {"rows within deflate's reach", rgb(uint32_t(bound / 25), 0), true},
      {"rows beyond deflate's reach", rgb(uint32_t(bound / 25) + 1, 0), false},
      {"rows within reach of the padded data", rgb(uint32_t(bound / 25) + 1, 1), true},
      {"a huge header over one row", rgb(0x7FFFFFFF, 0), false},
      // What the module refuses itself is left to it.
      {"no PNG signature", PngBytes{'G', 'I', 'F', '8'}, true},
      {"a header PNG does not allow",
       CPngBuilder().Ihdr(0, 8, 8, 0).Chunk("IDAT", {}).Iend().Bytes(), true},
  };
  for (const CarryCase& c : cases) {
    SCOPED_TRACE(c.name);
    CTempPngFile file(c.png);
    EXPECT_EQ(ImageDataCanHoldRows(file.Path()), c.carries);
  }
  EXPECT_TRUE(ImageDataCanHoldRows("no such file.png"));
}

}  // namespace
