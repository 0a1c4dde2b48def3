// What fiohost says of a PNG file the module refuses: its real fault, in the
// same words in every command that reads it.
#include <gtest/gtest.h>

#include <filesystem>

#include "fiohost_sandbox.h"
#include "support/png_builder.h"

namespace {

namespace fs = std::filesystem;

// Rows of 8 grey pixels, each row filter type 0 unless told; 8 unless told.
std::vector<uint8_t> GreyRows(uint8_t filterOfRow3 = 0, int height = 8) {
  // A row is its filter type byte followed by 8 samples, so it takes 9 bytes, and the usual 8 rows
  // take 72.
  std::vector<uint8_t> rows;
  for (int y = 0; y < height; ++y) {
    // Rows count from 0 here, so y == 3 is the row that the messages call row 4.
    rows.push_back(y == 3 ? filterOfRow3 : 0);
    // The largest sample is 7 × 30 + 8 = 218 when there are nine rows, so the sum fits a byte.
    for (int x = 0; x < 8; ++x) rows.push_back(uint8_t(x * 30 + y));
  }
  return rows;
}

// The arguments of Ihdr are width, height, bit depth and colour type, with the interlace method as
// an optional fifth; colour type 0 is grey.
PngBytes GreyPng() { return CPngBuilder().Ihdr(8, 8, 8, 0).Idat(GreyRows()).Iend().Bytes(); }

std::vector<uint8_t> FirstBytes(const std::vector<uint8_t>& bytes, size_t count) {
  // The count must not exceed the size of the input, because the iterators are not checked.
  return {bytes.begin(), bytes.begin() + count};
}

// The offset of the first chunk of a type, at its length.
size_t ChunkAt(const std::vector<uint8_t>& png, const std::string& type) {
  // The walk begins after the 8 bytes of the signature. The condition makes sure that the length
  // and the type of a chunk, 8 bytes together, can be read.
  for (size_t at = 8; at + 8 <= png.size();) {
    if (std::string(png.begin() + at + 4, png.begin() + at + 8) == type) return at;
    // A chunk takes 12 bytes besides its data: length, type and CRC of 4 bytes each. The length is
    // stored with its highest byte first. IHDR at 8 holds 13 bytes, so the next chunk is at 8 + 12
    // + 13 = 33.
    at += 12 + ((size_t{png[at]} << 24) | (size_t{png[at + 1]} << 16) | (size_t{png[at + 2]} << 8) |
                png[at + 3]);
  }
  // The failure is recorded but the test goes on, so the 0 returned here is no usable chunk
  // offset.
  ADD_FAILURE() << "no chunk " << type;
  return 0;
}

using FiohostFaultsTest = FiohostTest;

// PngSuite's files that no decoder may read, each with what is wrong with it.
TEST_F(FiohostFaultsTest, EachBrokenPngSuiteFileIsNamedWithItsFault) {
  const std::string textMode = "its PNG signature was changed by a transfer in text mode";
  const std::string noSignature = "not a PNG file: it does not begin with the PNG signature";
  const struct {
    const char* name;
    std::string fault;
  } cases[] = {
      {"xc1n0g08.png", "its colour type 1 is not one PNG has"},
      {"xc9n2c08.png", "its colour type 9 is not one PNG has"},
      {"xcrn0g04.png", textMode},
      {"xcsn0g01.png", "CRC error in chunk IDAT at byte 49"},
      {"xd0n2c08.png", "its bit depth 0 is not one PNG has for colour type 2 (RGB)"},
      {"xd3n2c08.png", "its bit depth 3 is not one PNG has for colour type 2 (RGB)"},
      {"xd9n2c08.png", "its bit depth 99 is not one PNG has for colour type 2 (RGB)"},
      {"xdtn0g01.png", "it has no image data (no IDAT chunk)"},
      {"xhdn0g08.png", "CRC error in chunk IHDR at byte 8"},
      {"xlfn0g04.png", textMode},
      {"xs1n0g01.png", textMode},
      {"xs2n0g01.png", noSignature},
      {"xs4n0g01.png", noSignature},
      {"xs7n0g01.png", textMode},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Copying the file into the working directory lets the commands use its bare name, which is
    // also the name the message must show.
    fs::copy_file(Suite(c.name), Work(c.name));
    // xcsn0g01's header is sound: inspection passes, the read meets the fault.
    const bool inspectable = std::string(c.name) == "xcsn0g01.png";
    // The first entry spells out its type so that the compiler can deduce a list of string
    // vectors; the others follow it.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"info", c.name},
                                                 {"read", c.name, "o.pam"},
                                                 {"rows", c.name},
                                                 {"convert", c.name, "o.png"},
                                                 {"props", c.name}}) {
      SCOPED_TRACE(args[0]);
      // These two commands only inspect the file, so they succeed on this one and there is no
      // message to compare.
      if (inspectable && (args[0] == "info" || args[0] == "props")) continue;
      ProcessResult result = Run(args);
      EXPECT_EQ(result.status, 1);
      // The rows command alone may have printed something before it met the fault.
      if (args[0] != "rows") {
        EXPECT_EQ(result.out, "");
      }
      // Comparing the whole error output also rules out a second message and any difference in
      // wording between the commands.
      EXPECT_EQ(result.err, "fiohost: " + std::string(c.name) + ": " + c.fault + "\n");
    }
  }
  // Every case uses the same output names, so one look after the loop shows that no failed command
  // left a file.
  EXPECT_FALSE(fs::exists(Work("o.pam")));
  EXPECT_FALSE(fs::exists(Work("o.png")));
}

// Files cut, flipped or made too large: the read or the inspection that
// fails names the place and the cause.
TEST_F(FiohostFaultsTest, ACutFlippedOrOversizedFileIsNamedWithItsFault) {
  const std::vector<uint8_t> grey = GreyPng();
  // One row more than the height of 8 in the header, for the cases where the data goes on too
  // long.
  const std::vector<uint8_t> nineRows = GreyRows(0, 9);
  // The deflate stream lacks its end and the file lacks IEND. The table uses it twice: with IEND
  // added the stream itself is at fault, and as it stands the file is reported as cut. The builder
  // is then started with false, since these bytes already begin with a signature.
  const PngBytes unended =
      CPngBuilder().Ihdr(8, 8, 8, 0).Chunk("IDAT", DeflateWithoutEnd(GreyRows())).Bytes();
  const size_t idat = ChunkAt(grey, "IDAT");
  const size_t iend = ChunkAt(grey, "IEND");
  std::vector<uint8_t> flipped = grey;
  // The data starts 8 bytes after the chunk does and is iend - idat - 12 bytes long, so this flips
  // one bit in its middle. The stored CRC stays as it was and no longer matches.
  flipped[idat + 8 + (iend - idat - 12) / 2] ^= 0x10;
  // A flip that the CRC was made to match: the damage is in the deflated data.
  std::vector<uint8_t> flippedWithCrc =
      CPngBuilder().Ihdr(8, 8, 8, 0).Chunk("IDAT", {0x78, 0x9c, 0xff, 0xff, 0xff}).Iend().Bytes();
  // In short.png 30 bytes hold three rows of 9 and a rest of 3. In interlaced.png passes 1 to 4 of
  // an 8 by 8 image take 2 + 2 + 3 + 6 = 13 of the 20 bytes. Pass 5 has two rows of 5 bytes, and
  // the 7 bytes left fill only one of them. In data.png the cut at idat + 20 falls 12 bytes into
  // the chunk's data, before a single row is complete.
  const struct {
    const char* name;
    std::vector<uint8_t> png;
    // The expected text ends up between the file name and a line break, so it must be the complete
    // message. Offsets that depend on the compressed size are computed and not written out.
    std::string fault;
    // True where the header and the chunks before the image data are sound, so that only reading
    // the rows meets the fault.
    bool inspectable;
  } cases[] = {
      {"empty.png", {}, "the file is empty", false},
      {"signature.png", FirstBytes(grey, 5), "the file ends at byte 5 inside the PNG signature",
       false},
      {"header.png", FirstBytes(grey, 20), "the file ends at byte 20 inside chunk IHDR", false},
      {"before-data.png", FirstBytes(grey, idat),
       "the file ends at byte " + std::to_string(idat) + ", before any image data", false},
      {"data.png", FirstBytes(grey, idat + 20),
       "the file ends at byte " + std::to_string(idat + 20) +
           " inside chunk IDAT, holding 0 of its 8 rows",
       true},
      {"flipped.png", flipped, "CRC error in chunk IDAT at byte " + std::to_string(idat), true},
      {"damaged.png", flippedWithCrc, "its compressed image data is damaged (invalid block type)",
       true},
      {"filter.png", CPngBuilder().Ihdr(8, 8, 8, 0).Idat(GreyRows(7)).Iend().Bytes(),
       "row 4 of 8 has filter type 7, which PNG does not have", true},
      {"short.png", CPngBuilder().Ihdr(8, 8, 8, 0).Idat(FirstBytes(GreyRows(), 30)).Iend().Bytes(),
       "its image data holds only 3 of its 8 rows", true},
      {"interlaced.png",
       CPngBuilder().Ihdr(8, 8, 8, 0, 1).Idat(std::vector<uint8_t>(20)).Iend().Bytes(),
       "its image data holds only 1 of the 2 rows of pass 5 of 7", true},
      {"long.png", CPngBuilder().Ihdr(8, 8, 8, 0).Idat(nineRows).Iend().Bytes(),
       "the image data goes on after its last row", true},
      // The module ignores a palette in a grey image; the rows' fault comes after it.
      {"grey-palette-long.png",
       CPngBuilder().Ihdr(8, 8, 8, 0).Chunk("PLTE", {0, 0, 0}).Idat(nineRows).Iend().Bytes(),
       "the image data goes on after its last row", true},
      {"endless.png", CPngBuilder(false).Raw(unended).Iend().Bytes(),
       "the image data's stream does not end", true},
      {"endless-cut.png", unended,
       "the file ends at byte " + std::to_string(unended.size()) +
           ", before the image data's stream ends",
       true},
      {"after-end.png",
       CPngBuilder()
           .Ihdr(8, 8, 8, 0)
           .Chunk("IDAT", JoinBytes({Deflate(GreyRows()), {0, 0}}))
           .Iend()
           .Bytes(),
       "the image data goes on after its stream ends", true},
      {"no-palette.png", CPngBuilder().Ihdr(8, 8, 8, 3).Idat(GreyRows()).Iend().Bytes(),
       "its palette image has no PLTE chunk before its image data", false},
      {"no-type.png", CPngBuilder().Ihdr(8, 8, 8, 0).Chunk("a1b2", {}).Iend().Bytes(),
       "the chunk at byte 33 has a type that is not four letters (0x61316232)", false},
      {"second-header.png",
       CPngBuilder().Ihdr(8, 8, 8, 0).Ihdr(8, 8, 8, 0).Idat(GreyRows()).Iend().Bytes(),
       "it has a second IHDR chunk, at byte 33", false},
      {"first-chunk.png", CPngBuilder().Chunk("gAMA", {0, 1, 0x86, 0xa0}).Iend().Bytes(),
       "its first chunk is gAMA, not IHDR", false},
      {"alpha-trns.png",
       CPngBuilder().Ihdr(8, 8, 8, 4).Chunk("tRNS", {0, 0}).Idat(GreyRows()).Iend().Bytes(),
       "it has a tRNS chunk, which an image with an alpha channel may not have", false},
      {"late-gamma.png",
       CPngBuilder()
           .Ihdr(8, 8, 8, 3)
           .Chunk("PLTE", std::vector<uint8_t>(12))
           .Chunk("gAMA", {0, 1, 0x86, 0xa0})
           .Idat(GreyRows())
           .Iend()
           .Bytes(),
       "its gAMA chunk comes after PLTE, which it must precede", false},
      {"palette-length.png",
       CPngBuilder().Ihdr(8, 8, 8, 3).Chunk("PLTE", std::vector<uint8_t>(10)).Iend().Bytes(),
       "its PLTE chunk holds 10 bytes, not 1 to 256 colours of 3 bytes", false},
      {"critical.png",
       CPngBuilder().Ihdr(8, 8, 8, 0).Chunk("ABCD", {1}).Idat(GreyRows()).Iend().Bytes(),
       "it has a critical chunk ABCD that PNG does not define", false},
      {"wide.png", CPngBuilder().Ihdr(536870905, 1, 8, 6).Idat({0}).Iend().Bytes(),
       "its width of 536870905 pixels is too large for a 32-bit module, which reads at most "
       "536870904",
       false},
      {"widest.png", CPngBuilder().Ihdr(2147483647, 2147483647, 16, 6).Iend().Bytes(),
       "its width of 2147483647 pixels is too large for a 32-bit module, which reads at most "
       "536870904",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(c.name, c.png);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"info", c.name},
                                                 {"read", c.name, "o.pam"},
                                                 {"rows", c.name},
                                                 {"convert", c.name, "o.png"}}) {
      SCOPED_TRACE(args[0]);
      // For such a file info has nothing to report, while the three commands that read the rows
      // must still fail.
      if (c.inspectable && args[0] == "info") continue;
      ProcessResult result = Run(args);
      // A fault in the file gives status 1, even where the file is empty or cut inside its
      // signature.
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, "fiohost: " + std::string(c.name) + ": " + c.fault + "\n");
    }
  }
  // The reading commands may fail only after several good rows, and even then no output file may
  // remain.
  EXPECT_FALSE(fs::exists(Work("o.pam")));
  EXPECT_FALSE(fs::exists(Work("o.png")));
}

}  // namespace
