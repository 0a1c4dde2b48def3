// fiohost read and rows against PIL's decode of the same files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <sstream>

#include "fiohost_sandbox.h"

namespace {

using FiohostReadTest = FiohostTest;

PnmImage ReadPam(const std::vector<uint8_t>& bytes) { return ParsePnm(bytes); }

struct Delivery {
  int top, flags;
  std::string channel, data;
};

// Splits each line at blanks without judging its form, which is IsDeliveryLine's task. The data
// field holds the CRC, or the row's bytes as hex digits when rows ran with --hex. Empty text gives
// no rows.
std::vector<Delivery> ParseRows(const std::string& text) {
  std::vector<Delivery> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    Delivery d;
    fields >> d.top >> d.flags >> d.channel >> d.data;
    rows.push_back(d);
  }
  return rows;
}

// An empty text fails too, so a field missing from a line is caught as well as a wrong character.
bool AllOf(const std::string& text, const char* characters) {
  return !text.empty() && text.find_first_not_of(characters) == std::string::npos;
}

// "top rowFlags channel crc": two decimal numbers, the channel, 8 lower-case hex digits.
bool IsDeliveryLine(const std::string& line) {
  std::istringstream fields(line);
  std::string top, flags, channel, crc, rest;
  fields >> top >> flags >> channel >> crc >> rest;
  // Extraction skips any run of blanks, so the fields alone cannot show how the line was spaced.
  // The final comparison rebuilds the line with single spaces and so refuses tabs, double spaces
  // and a trailing blank. A top of 0 passes but 07 does not, and a fifth field leaves rest
  // non-empty.
  return AllOf(top, "0123456789") && (top == "0" || top[0] != '0') && AllOf(flags, "0123456789") &&
         (channel == "color" || channel == "alpha") && crc.size() == 8 &&
         AllOf(crc, "0123456789abcdef") && rest.empty() &&
         line == top + " " + flags + " " + channel + " " + crc;
}

// Bytes of row y of one channel of an image: the colour samples, or the alpha.
std::vector<uint8_t> ChannelRow(const PnmImage& image, uint32_t y, bool alpha) {
  int channels = ChannelCount(image.kind);
  // Alpha is the last sample of a pixel: of the 4 channels of RGB with alpha, the first 3 are
  // colour.
  int colorChannels = HasAlphaChannel(image.kind) ? channels - 1 : channels;
  std::vector<uint8_t> row;
  for (uint32_t x = 0; x < image.width; ++x) {
    // The row number is widened before the product, which could otherwise wrap at 32 bits.
    const uint8_t* p = image.Pixel(size_t(y) * image.width + x);
    if (alpha) {
      row.push_back(p[channels - 1]);
    } else {
      row.insert(row.end(), p, p + colorChannels);
    }
  }
  return row;
}

std::string Crc(const std::vector<uint8_t>& bytes) {
  // Eight digits and the terminating null. Zero padding keeps small checksums at the 8 digits that
  // IsDeliveryLine demands.
  char text[9];
  std::snprintf(text, sizeof text, "%08lx",
                crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
  return text;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  char digits[3];
  for (uint8_t b : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", b);
    text += digits;
  }
  return text;
}

TEST_F(FiohostReadTest, ReadGivesWhatAnIndependentDecoderSees) {
  if (!HavePil()) GTEST_SKIP() << "python3 with PIL is needed";
  for (const char* name :
       {"basn0g01", "basn0g02", "basn0g04", "basn0g08", "basn0g16", "basn2c08", "basn2c16",
        "basn3p01", "basn3p02", "basn3p04", "basn3p08", "basn4a08", "basn4a16", "basn6a08",
        "basn6a16", "basi0g01", "basi0g02", "basi0g04", "basi0g16", "basi2c16", "basi3p02",
        "basi3p08", "basi4a16", "basi6a08", "s01i3p01", "s07i3p02", "s39i3p04", "tbbn0g04",
        "tbbn3p08", "tbrn2c08", "tp1n3p08", "g04n2c08", "f04n2c08"}) {
    SCOPED_TRACE(name);
    std::string png = Suite(std::string(name) + ".png");
    // Each name overwrites the same out.pam in the work folder, so it must be read back before the
    // next turn.
    RunOk({"read", png, "out.pam"});
    PnmImage read = ReadPam(ReadFile("out.pam"));
    PnmImage expected = DecodeWithPil(png);
    EXPECT_EQ(TupleTypeName(read.kind), TupleTypeName(expected.kind));
    EXPECT_EQ(read.width, expected.width);
    EXPECT_EQ(read.height, expected.height);
    EXPECT_TRUE(read.samples == expected.samples);
  }
}

TEST_F(FiohostReadTest, RowsPrintsEachDeliveryInOrder) {
  if (!HavePil()) GTEST_SKIP() << "python3 with PIL is needed";
  std::string png = Suite("basn6a08.png");
  PnmImage image = DecodeWithPil(png);
  std::string out = RunOk({"rows", png});
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(IsDeliveryLine(line)) << line;
  }
  std::vector<Delivery> rows = ParseRows(out);
  // The loop below indexes two deliveries per row, colour at 2y and alpha at 2y + 1, so a wrong
  // count has to end the test here.
  ASSERT_EQ(rows.size(), 2 * image.height);
  for (uint32_t y = 0; y < image.height; ++y) {
    SCOPED_TRACE(y);
    const Delivery& color = rows[2 * y];
    const Delivery& alpha = rows[2 * y + 1];
    // Bit 1 is set on every delivery, 4 marks the first row and 2 the last, and the colour and
    // alpha of a row share the value. With 32 rows that is 5 for row 0, 1 for rows 1 to 30 and 3
    // for row 31.
    int flags = 1 | (y == 0 ? 4 : 0) | (y + 1 == image.height ? 2 : 0);
    EXPECT_EQ(color.top, int(y));
    EXPECT_EQ(color.flags, flags);
    EXPECT_EQ(color.channel, "color");
    EXPECT_EQ(color.data, Crc(ChannelRow(image, y, false)));
    EXPECT_EQ(alpha.top, int(y));
    EXPECT_EQ(alpha.flags, flags);
    EXPECT_EQ(alpha.channel, "alpha");
    EXPECT_EQ(alpha.data, Crc(ChannelRow(image, y, true)));
  }
}

TEST_F(FiohostReadTest, RowsOfAnInterlacedImageComeOncePerPassAndEndFinished) {
  if (!HavePil()) GTEST_SKIP() << "python3 with PIL is needed";
  std::string png = Suite("basi0g08.png");
  PnmImage image = DecodeWithPil(png);
  std::vector<Delivery> rows = ParseRows(RunOk({"rows", png, "--hex"}));
  // Each of the seven passes delivers the full height, not just the rows to which it adds pixels.
  ASSERT_EQ(rows.size(), 7 * image.height);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].top, int(i % image.height));
    // First and last refer to the whole series, not to a pass. With 32 rows there are 224
    // deliveries: number 0 has flags 5, number 32 is row 0 again with flags 1, and number 223 has
    // flags 3.
    int flags = 1 | (i == 0 ? 4 : 0) | (i + 1 == rows.size() ? 2 : 0);
    EXPECT_EQ(rows[i].flags, flags) << i;
  }
  for (uint32_t y = 0; y < image.height; ++y) {
    // The last pass starts at index 6 * height, and its rows must equal the finished image. The
    // data of the earlier passes is not compared.
    EXPECT_EQ(rows[6 * image.height + y].data, Hex(ChannelRow(image, y, false))) << y;
  }
}

TEST_F(FiohostReadTest, RowsHexShowsTheRowsBytes) {
  if (!HavePil()) GTEST_SKIP() << "python3 with PIL is needed";
  // A 1-bit grey row is delivered packed, leftmost pixel in the high bit, 1 white.
  std::string png = Suite("basn0g01.png");
  PnmImage image = DecodeWithPil(png);
  std::vector<Delivery> rows = ParseRows(RunOk({"rows", png, "--hex"}));
  ASSERT_EQ(rows.size(), image.height);
  for (uint32_t y = 0; y < image.height; ++y) {
    // Rounds up to whole bytes: 32 pixels take 4 bytes, 17 would take 3.
    std::vector<uint8_t> packed((image.width + 7) / 8, 0);
    for (uint32_t x = 0; x < image.width; ++x) {
      // Pixel 10, for example, sets 0x80 >> 2 = 0x20 in byte 1.
      if (image.Pixel(size_t(y) * image.width + x)[0]) packed[x / 8] |= 0x80 >> (x % 8);
    }
    EXPECT_EQ(rows[y].data, Hex(packed)) << y;
  }
}

// The low three bits ask for colour, and bit 0 alone is enough to get it; the top bit asks for
// alpha. The mask may be hex or decimal, 2147483648 being 0x80000000. Asking for alpha that the
// image lacks, or for nothing, still succeeds and prints no rows.
TEST_F(FiohostReadTest, MaskChoosesTheChannels) {
  struct Case {
    const char* file;
    const char* mask;
    size_t colorRows, alphaRows;
  };
  // Both test images are 32 rows high.
  const Case cases[] = {
      {"basn6a08.png", "0x80000007", 32, 32}, {"basn6a08.png", "7", 32, 0},
      {"basn6a08.png", "1", 32, 0},           {"basn6a08.png", "0x80000000", 0, 32},
      {"basn6a08.png", "2147483648", 0, 32},  {"basn6a08.png", "0", 0, 0},
      {"basn2c08.png", "0x80000000", 0, 0},   {"basn2c08.png", "0xFFFFFFFF", 32, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.mask);
    std::vector<Delivery> rows = ParseRows(RunOk({"rows", Suite(c.file), "--mask", c.mask}));
    size_t color = 0, alpha = 0;
    // Picks the counter first and then increments it; a channel other than "color" counts as
    // alpha.
    for (const Delivery& d : rows) (d.channel == "color" ? color : alpha)++;
    EXPECT_EQ(color, c.colorRows);
    EXPECT_EQ(alpha, c.alphaRows);
  }
}

TEST_F(FiohostReadTest, ReadWritesBlackAndWhiteAtMaxvalOne) {
  RunOk({"read", Suite("basn0g01.png"), "bw.pam"});
  std::vector<uint8_t> pam = ReadFile("bw.pam");
  const std::string header =
      "P7\nWIDTH 32\nHEIGHT 32\nDEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE\nENDHDR\n";
  // One byte per pixel, although the PNG packs eight. The size is asserted first because the
  // prefix taken below would run past the end of a shorter file.
  ASSERT_EQ(pam.size(), header.size() + 32 * 32);
  EXPECT_EQ(std::string(pam.begin(), pam.begin() + header.size()), header);
  for (size_t i = header.size(); i < pam.size(); ++i) EXPECT_LE(pam[i], 1) << i;
}

TEST_F(FiohostReadTest, AnImageThatBreaksOffAfterSomeRowsIsRefused) {
  // Noise compresses badly: its image data spans many IDAT chunks.
  PnmImage noise;
  noise.kind = ImageKind::kRgb;
  noise.width = 100;
  noise.height = 100;
  uint32_t state = 1;
  for (size_t i = 0; i < noise.PixelCount() * 3; ++i) {
    // Unsigned arithmetic wraps at 32 bits, so each run makes the same noise; the first sample is
    // 65. The top byte is taken because the low bits of such a generator repeat after short
    // periods.
    state = state * 1103515245 + 12345;
    noise.samples.push_back(static_cast<uint8_t>(state >> 24));
  }
  WriteFile("noise.pam", FormatPam(noise));
  RunOk({"write", "noise.pam", "noise.png"});
  std::vector<uint8_t> png = ReadFile("noise.png");
  // Half the file ends inside the image data, after enough of it to decode some rows.
  WriteFile("broken.png", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2));

  // Run and not RunOk, as the command must fail; the rows decoded before the break are still
  // printed.
  std::vector<Delivery> rows = ParseRows(Run({"rows", "broken.png"}).out);
  ASSERT_GT(rows.size(), 0u);
  EXPECT_LT(rows.size(), noise.height);
  // The byte named is the length of the broken file. The row count comes from a separate inflation
  // in Python, with 300 bytes for a row of 100 RGB pixels, so the message is not checked against
  // fiohost's own counting.
  const std::string cut = "fiohost: broken.png: the file ends at byte " +
                          std::to_string(png.size() / 2) + " inside chunk IDAT, holding " +
                          std::to_string(RowsHeldInFile(Work("broken.png"), 300)) +
                          " of its 100 rows\n";
  ProcessResult read = Run({"read", "broken.png", "out.pam"});
  EXPECT_EQ(read.status, 1);
  EXPECT_EQ(read.err, cut);
  // The rows that did decode must not be left behind as a partial PAM.
  EXPECT_FALSE(std::filesystem::exists(Work("out.pam")));
  ProcessResult listed = Run({"rows", "broken.png"});
  EXPECT_EQ(listed.status, 1);
  EXPECT_EQ(listed.err, cut);
}

// The bits past the last pixel of a packed row are 0, whatever the heap held
// before: the same bytes under two different fillings of fresh memory, for a
// plain image (the decode row) and an interlaced one (the row store's slots).
TEST_F(FiohostReadTest, UnusedBitsOfPackedRowsAreZeroWhateverTheHeapHeld) {
  PnmImage bw;
  bw.kind = ImageKind::kBlackAndWhite;
  bw.width = 17;
  bw.height = 5;
  // Gives three 0s, then three 1s, and so on. As 17 is no multiple of 6 the pattern shifts from
  // row to row, and the lone pixel in the last byte is 1 in rows 0 and 1 and 0 in the others.
  for (size_t i = 0; i < bw.PixelCount(); ++i) bw.samples.push_back((i * 7 / 3) % 2);
  WriteFile("bw.pam", FormatPam(bw));
  RunOk({"write", "bw.pam", "plain.png", "--type", "bw1"});
  // The setting stays in force for later runs, so plain.png has to be written before it.
  RunOk({"settings", "Interlace=1"});
  RunOk({"write", "bw.pam", "interlaced.png", "--type", "bw1"});
  for (const char* file : {"plain.png", "interlaced.png"}) {
    SCOPED_TRACE(file);
    // 85 and 170 are 0x55 and 0xAA, each the complement of the other. A bit taken from unset heap
    // memory would therefore differ between the two runs.
    ProcessResult zeros = Run({"rows", file, "--hex"}, "MALLOC_PERTURB_=85");
    ProcessResult ones = Run({"rows", file, "--hex"}, "MALLOC_PERTURB_=170");
    ASSERT_EQ(zeros.status, 0) << zeros.err;
    ASSERT_EQ(ones.status, 0) << ones.err;
    EXPECT_EQ(zeros.out, ones.out);
    std::vector<Delivery> rows = ParseRows(zeros.out);
    ASSERT_FALSE(rows.empty());
    for (const Delivery& d : rows) {
      // 17 pixels need 3 bytes, hence 6 hex digits. The last two digits hold one pixel in the high
      // bit, and the mask 0x7F covers the 7 unused bits.
      ASSERT_EQ(d.data.size(), 6u);
      EXPECT_EQ(std::stoi(d.data.substr(4), nullptr, 16) & 0x7F, 0) << d.top << " " << d.data;
    }
  }
}

TEST_F(FiohostReadTest, ReadToADashWritesThePamToStandardOutput) {
  for (const char* name : {"basn6a08.png", "basi3p02.png"}) {
    SCOPED_TRACE(name);
    RunOk({"read", Suite(name), "file.pam"});
    ProcessResult piped = Run({"read", Suite(name), "-"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    std::vector<uint8_t> file = ReadFile("file.pam");
    EXPECT_TRUE(std::vector<uint8_t>(piped.out.begin(), piped.out.end()) == file);
    // The dash must not be taken for a file name.
    EXPECT_FALSE(std::filesystem::exists(Work("-")));
  }
}

TEST_F(FiohostReadTest, APamThatCannotBeWrittenWhollyIsRemoved) {
  // 100 x 100 RGB: 30000 bytes of rows, beyond the file size limit the shell sets.
  PnmImage image;
  image.kind = ImageKind::kRgb;
  image.width = image.height = 100;
  image.samples.assign(image.PixelCount() * 3, 77);
  WriteFile("in.pam", FormatPam(image));
  RunOk({"write", "in.pam", "grey.png"});
  // An ignored signal stays ignored in the program the shell starts. Without the trap, passing the
  // limit would kill fiohost by SIGXFSZ; with it the write fails and fiohost can report the error
  // and clean up.
  ProcessResult result = Run({"read", "grey.png", "out.pam"}, "trap '' XFSZ; ulimit -f 8;");
  // A failed write exits with 2, where the broken image above gives 1.
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "fiohost: out.pam: cannot write: the disk is full or the file too large\n");
  EXPECT_FALSE(std::filesystem::exists(Work("out.pam")));
}

}  // namespace
