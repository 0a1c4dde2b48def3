// fiohost write, convert and settings: PNG files written through the module,
// checked with pngcheck and decoded again by PIL.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "fiohost_sandbox.h"

namespace {

namespace fs = std::filesystem;

using FiohostWriteTest = FiohostTest;

// Calls pixel once for each position, row by row from the top left, and appends what it returns.
// The function must return exactly as many samples as kind has channels, since nothing here checks
// it: an RGB image of 4 x 4 needs 16 calls of three samples. The parameter is a plain function
// pointer, so a lambda passed here must not capture.
PnmImage Synthesize(ImageKind kind, uint32_t width, uint32_t height,
                    std::vector<uint8_t> (*pixel)(uint32_t x, uint32_t y)) {
  PnmImage image;
  image.kind = kind;
  image.width = width;
  image.height = height;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      std::vector<uint8_t> p = pixel(x, y);
      image.samples.insert(image.samples.end(), p.begin(), p.end());
    }
  }
  return image;
}

// Sixteen colours, so that every type but the grey ones can take the image.
std::vector<uint8_t> SixteenColors(uint32_t x, uint32_t y) {
  // The index runs from 0 to 15 and moves by one per column and three per row, so a row of 16 or
  // more pixels holds all the colours. Index 1 gives 17, 242, 71. Green never falls below 60 (255
  // - 15 * 13), which keeps 10, 20, 30 free for use as a transparent colour.
  uint32_t i = (x + 3 * y) % 16;
  return {uint8_t(i * 17), uint8_t(255 - i * 13), uint8_t((i * 71) % 256)};
}
// The value wraps at 256: in a 19 x 5 image the last pixel is 18 * 13 + 4 * 7 = 262, stored as 6.
std::vector<uint8_t> GreyRamp(uint32_t x, uint32_t y) { return {uint8_t((x * 13 + y * 7) % 256)}; }
// Grey depends on the column and alpha on the row, so swapped channels or swapped axes show up. In
// the 7 x 12 image alpha falls from 255 to 35.
std::vector<uint8_t> GreyWithAlpha(uint32_t x, uint32_t y) {
  return {uint8_t(x * 11), uint8_t(255 - y * 20)};
}
// Each channel follows a different formula, so a change in channel order cannot go unnoticed. The
// top left pixel has alpha 0, and in the 13 x 6 image the last one has (12 + 5) * 8 = 136. Larger
// images wrap through the casts.
std::vector<uint8_t> ColorWithAlpha(uint32_t x, uint32_t y) {
  return {uint8_t(x * 9), uint8_t(y * 17), uint8_t(x ^ y), uint8_t((x + y) * 8)};
}
// Gives the samples 0 (black) and 1 (white) of a one-bit image, in cells two pixels wide and one
// row high: row 0 starts 0, 0, 1, 1 and row 1 starts 1, 1, 0, 0.
std::vector<uint8_t> Checker(uint32_t x, uint32_t y) { return {uint8_t((x / 2 + y) % 2)}; }

// One pixel of any input kind in a common form of 8 bits per channel, so that ExpectedReadBack
// needs no case for each kind.
struct Pixel {
  uint8_t red, green, blue, alpha;
};

// Widens a pixel to colour with alpha. Grey is repeated in the three colours, a black-and-white
// sample of 0 or 1 becomes 0 or 255, and a kind without alpha counts as opaque. Samples are taken
// as 8-bit, so an image with a smaller maximum would need scaling first.
Pixel PixelOf(const PnmImage& image, size_t i) {
  const uint8_t* p = image.Pixel(i);
  switch (image.kind) {
    case ImageKind::kBlackAndWhite:
      return {uint8_t(p[0] * 255), uint8_t(p[0] * 255), uint8_t(p[0] * 255), 255};
    case ImageKind::kGrayscale:
      return {p[0], p[0], p[0], 255};
    case ImageKind::kGrayscaleAlpha:
      return {p[0], p[0], p[0], p[1]};
    case ImageKind::kRgb:
      return {p[0], p[1], p[2], 255};
    case ImageKind::kRgbAlpha:
      return {p[0], p[1], p[2], p[3]};
  }
  return {};
}

// What a PNG written as type shows when it is decoded again.
PnmImage ExpectedReadBack(const PnmImage& input, const std::string& type, bool keepAlpha) {
  // Both are needed: the input must have an alpha channel and the options must not drop it.
  // Otherwise the expected image has no alpha samples at all, rather than opaque ones.
  bool alpha = keepAlpha && HasAlphaChannel(input.kind);
  PnmImage out;
  out.width = input.width;
  out.height = input.height;
  if (type == "gray8") {
    out.kind = alpha ? ImageKind::kGrayscaleAlpha : ImageKind::kGrayscale;
  } else if (type == "bw1") {
    out.kind = ImageKind::kBlackAndWhite;
  } else {
    // The remaining types are rgb24, rgb16 and the indexed ones. A palette is expected back as the
    // colours it stands for, so an indexed file is compared as RGB.
    out.kind = alpha ? ImageKind::kRgbAlpha : ImageKind::kRgb;
  }
  for (size_t i = 0; i < input.PixelCount(); ++i) {
    Pixel p = PixelOf(input, i);
    // Five bits of each channel survive, green included, and the low three come back as zeros
    // rather than as a copy of the high bits: 255 reads back as 248 and 17 as 16.
    if (type == "rgb16") {
      p.red &= 0xF8;
      p.green &= 0xF8;
      p.blue &= 0xF8;
    }
    if (type == "gray8") {
      // Red stands for the grey value, which holds only while the inputs written as gray8 or bw1
      // are themselves grey, as those in the test's table are. A colour input would need its
      // conversion to grey worked out here.
      out.samples.push_back(p.red);
    } else if (type == "bw1") {
      // The threshold lies in the middle of the range: 127 turns black and 128 turns white.
      out.samples.push_back(p.red >= 128 ? 1 : 0);
    } else {
      out.samples.insert(out.samples.end(), {p.red, p.green, p.blue});
    }
    // Alpha follows the colour samples of its own pixel, the order in which PixelOf reads them,
    // and is not reduced for rgb16.
    if (alpha) out.samples.push_back(p.alpha);
  }
  return out;
}

struct Ihdr {
  int depth, colorType, interlace;
};
// The offsets count from the start of the file: 8 bytes of signature, 4 of length, 4 of chunk
// type, then width and height with 4 each, which puts the depth at 24. Bytes 26 and 27 are the
// compression and filter methods. The file must have at least 29 bytes, as nothing checks its
// size.
Ihdr ReadIhdr(const std::vector<uint8_t>& png) { return {png[24], png[25], png[28]}; }

// Splits the "name: value" lines that info prints into a map. The first colon ends the name, so a
// value may hold colons itself, and of two lines with the same name the last one counts. Each line
// is expected to have a colon.
std::map<std::string, std::string> InfoFields(const std::string& text) {
  std::map<std::string, std::string> fields;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    size_t colon = line.find(':');
    // The value starts two characters after the colon, past the space. A line that ends at its
    // colon gives an empty value, and the test keeps substr from starting beyond the end.
    fields[line.substr(0, colon)] = colon + 1 < line.size() ? line.substr(colon + 2) : "";
  }
  return fields;
}

// Each case is checked in three ways: pngcheck accepts the file, its header has the expected
// colour type and depth, and PIL decodes the samples that ExpectedReadBack computes without the
// module. Widths such as 11, 13 and 19 leave unused bits at the end of one-bit rows, where a
// packing error would show.
TEST_F(FiohostWriteTest, EachTypeWritesAValidPngThatReadsBack) {
  if (!HavePil()) GTEST_SKIP() << "python3 with PIL is needed";
  const PnmImage colors = Synthesize(ImageKind::kRgb, 20, 9, SixteenColors);
  const PnmImage grey = Synthesize(ImageKind::kGrayscale, 19, 5, GreyRamp);
  const PnmImage greyAlpha = Synthesize(ImageKind::kGrayscaleAlpha, 7, 12, GreyWithAlpha);
  const PnmImage rgba = Synthesize(ImageKind::kRgbAlpha, 13, 6, ColorWithAlpha);
  const PnmImage bw = Synthesize(ImageKind::kBlackAndWhite, 11, 3, Checker);
  struct Case {
    const char* input;
    // A reference to one of the images above, which must outlive the table.
    const PnmImage& image;
    std::vector<std::string> options;
    const char* type;  // the type the options choose
    int colorType, depth;
  };
  // Colour type 0 is grey, 2 RGB, 3 palette, 4 grey with alpha and 6 RGB with alpha. A kept alpha
  // channel changes the colour type and not the type's name, so rgb24 appears with both 2 and 6.
  // The images for index8 have fewer than 256 pixels and those for index4 sixteen colours, so a
  // palette can hold them exactly.
  const Case cases[] = {
      {"colors", colors, {}, "rgb24", 2, 8},
      {"colors", colors, {"--type", "rgb16"}, "rgb16", 2, 8},
      {"colors", colors, {"--type", "index8"}, "index8", 3, 8},
      {"colors", colors, {"--type", "index4"}, "index4", 3, 4},
      {"grey", grey, {}, "gray8", 0, 8},
      {"grey", grey, {"--type", "rgb24"}, "rgb24", 2, 8},
      {"grey", grey, {"--type", "bw1"}, "bw1", 0, 1},
      {"grey", grey, {"--type", "index8"}, "index8", 3, 8},
      {"bw", bw, {}, "bw1", 0, 1},
      {"bw", bw, {"--type", "gray8"}, "gray8", 0, 8},
      {"greyAlpha", greyAlpha, {}, "gray8", 4, 8},
      {"greyAlpha", greyAlpha, {"--no-alpha"}, "gray8", 0, 8},
      {"rgba", rgba, {}, "rgb24", 6, 8},
      {"rgba", rgba, {"--type", "rgb16"}, "rgb16", 6, 8},
      {"rgba", rgba, {"--no-alpha", "--type", "index8"}, "index8", 3, 8},
  };
  for (const Case& c : cases) {
    // Only the option lists with --no-alpha have one or three entries here, so the length is
    // enough to build the label. A new case with an option list of another shape needs another
    // test; the label serves the failure message only.
    std::string label = std::string(c.input) + " as " + c.type +
                        (c.options.size() == 1 || c.options.size() == 3 ? " without alpha" : "");
    SCOPED_TRACE(label);
    WriteFile("in.pam", FormatPam(c.image));
    std::vector<std::string> args = {"write", "in.pam", "out.png"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunOk(args);
    // Ends the test at once, because ReadIhdr below reads fixed offsets and needs a valid file.
    ASSERT_TRUE(PassesPngcheck(Work("out.png")));
    Ihdr ihdr = ReadIhdr(ReadFile("out.png"));
    EXPECT_EQ(ihdr.colorType, c.colorType);
    EXPECT_EQ(ihdr.depth, c.depth);
    bool keepAlpha = std::find(c.options.begin(), c.options.end(), "--no-alpha") == c.options.end();
    PnmImage expected = ExpectedReadBack(c.image, c.type, keepAlpha);
    PnmImage back = DecodeWithPil(Work("out.png"));
    // Compares the names as text, so that a mismatch is reported as GRAYSCALE against RGB, say,
    // and not as two numbers.
    EXPECT_STREQ(TupleTypeName(back.kind), TupleTypeName(expected.kind));
    EXPECT_TRUE(back.samples == expected.samples);
  }
}

TEST_F(FiohostWriteTest, ReadsEveryNetpbmInputKind) {
  if (!HavePil()) GTEST_SKIP() << "python3 with PIL is needed";
  // Joins a text header and a binary raster into one file. The header is a string without zero
  // bytes, while the raster may hold any byte.
  auto bytes = [](std::string header, std::vector<uint8_t> raster) {
    std::vector<uint8_t> file(header.begin(), header.end());
    file.insert(file.end(), raster.begin(), raster.end());
    return file;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    const char* tupleType;
    std::vector<uint8_t> samples;  // as PIL decodes the written PNG
  };
  // Samples are scaled to 0 to 255 and rounded. With maxval 3 each step is 85; with maxval 15, 5
  // becomes 85 and 10 becomes 170. A maxval above 255 takes two bytes, high byte first: 0x03E8 is
  // 1000 and gives 255, 0x01F4 is 500 and gives 127.5, rounded to 128. In P4 the ten pixels fill
  // one byte and the top two bits of the next; the other six are padding.
  const Case cases[] = {
      // P4 stores 1 for black; PNG grey stores 1 for white.
      {"P4",
       bytes("P4 10 1\n", {0b11001100, 0b01000000}),
       "BLACKANDWHITE",
       {0, 0, 1, 1, 0, 0, 1, 1, 1, 0}},
      {"P5 maxval 3", bytes("P5 4 1 3\n", {0, 1, 2, 3}), "GRAYSCALE", {0, 85, 170, 255}},
      {"P5 maxval 1000", bytes("P5 2 1 1000\n", {0x03, 0xE8, 0x01, 0xF4}), "GRAYSCALE", {255, 128}},
      {"P6", bytes("P6 1 1 255\n", {10, 20, 30}), "RGB", {10, 20, 30}},
      {"P7",
       bytes("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 15\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
             {15, 0, 5, 10}),
       "RGB_ALPHA",
       {255, 0, 85, 170}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("in.pnm", c.file);
    RunOk({"write", "in.pnm", "out.png"});
    PnmImage back = DecodeWithPil(Work("out.png"));
    EXPECT_STREQ(TupleTypeName(back.kind), c.tupleType);
    EXPECT_EQ(back.samples, c.samples);
  }
}

TEST_F(FiohostWriteTest, TransparentColourAndResolutionReachTheFile) {
  const PnmImage grey = Synthesize(ImageKind::kGrayscale, 4, 4, GreyRamp);
  const PnmImage colors = Synthesize(ImageKind::kRgb, 4, 4, SixteenColors);
  const PnmImage checker = Synthesize(ImageKind::kBlackAndWhite, 4, 4, Checker);
  struct Case {
    const char* name;
    const PnmImage& image;
    std::vector<std::string> options;
    std::string transparent;  // the colour the file reports, as r,g,b
    int dpiX, dpiY;
  };
  // The option takes hexadecimal digits: 0a141e is 10, 20, 30. A grey image has one sample for the
  // colour, so 102030 (16, 32, 48) becomes its mean, 32, reported in all three fields. One --dpi
  // number sets both directions, two set x and then y, and without the option 72 is expected.
  const Case cases[] = {
      {"rgb", colors, {"--transparent", "0a141e"}, "10,20,30", 72, 72},
      {"grey keeps the mean", grey, {"--transparent", "102030", "--dpi", "96"}, "32,32,32", 96, 96},
      // The one-bit samples: 0 black, 1 white.
      {"black and white: white", checker, {"--transparent", "FFFFFF"}, "1,1,1", 72, 72},
      {"black and white: black", checker, {"--transparent", "000000"}, "0,0,0", 72, 72},
      {"grey as black and white",
       grey,
       {"--type", "bw1", "--transparent", "ffffff"},
       "1,1,1",
       72,
       72},
      {"two resolutions", colors, {"--dpi", "150,300"}, "", 150, 300},
      {"600 dpi", grey, {"--dpi", "600"}, "", 600, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("in.pam", FormatPam(c.image));
    std::vector<std::string> args = {"write", "in.pam", "out.png"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunOk(args);
    EXPECT_TRUE(PassesPngcheck(Work("out.png")));
    std::map<std::string, std::string> info = InfoFields(RunOk({"info", "out.png"}));
    if (c.transparent.empty()) {
      EXPECT_EQ(info["transparentColorValid"], "0");
    } else {
      EXPECT_EQ(info["transparentColorValid"], "1");
      EXPECT_EQ(
          info["transparentRed"] + "," + info["transparentGreen"] + "," + info["transparentBlue"],
          c.transparent);
    }
    // The resolution reads back as it was written.
    for (auto [field, dpi] : {std::pair{"xResolution", c.dpiX}, std::pair{"yResolution", c.dpiY}}) {
      // The field starts with the resolution times 10000, so 96 dpi reads 960000; whatever follows
      // the first space is ignored. PNG's pHYs chunk counts whole pixels per metre, where 72 dpi
      // becomes 2835, or about 72.009 dpi, so this exact comparison asks for more than a plain
      // conversion back would give.
      EXPECT_EQ(info[field].substr(0, info[field].find(' ')), std::to_string(dpi * 10000)) << field;
    }
  }
}

// Another reader (PIL) finds the transparent colour that was set and makes
// exactly the pixels of that colour transparent; pngcheck reads the background
// back as the colour of the settings.
TEST_F(FiohostWriteTest, OtherReadersSeeTheTransparentColourAndTheBackground) {
  if (!HavePil()) GTEST_SKIP() << "python3 with PIL is needed";
  // Must come before the writes, which take the background from the settings. The three values
  // differ, so that a swapped channel is noticed.
  RunOk({"settings", "BkgndRed=40", "BkgndGreen=50", "BkgndBlue=60"});
  // Places the transparent colour on every third diagonal. SixteenColors cannot produce 10, 20, 30
  // by itself, so exactly these pixels must turn transparent.
  const PnmImage colors = Synthesize(ImageKind::kRgb, 4, 4, [](uint32_t x, uint32_t y) {
    return (x + y) % 3 == 0 ? std::vector<uint8_t>{10, 20, 30} : SixteenColors(x, y);
  });
  // The same diagonals hold 20, the mean of 10, 20 and 30, and the other pixels hold 100 to 103,
  // so no other pixel can match.
  const PnmImage grey = Synthesize(ImageKind::kGrayscale, 4, 4, [](uint32_t x, uint32_t y) {
    return std::vector<uint8_t>{uint8_t((x + y) % 3 == 0 ? 20 : 100 + x)};
  });
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "image = Image.open(sys.argv[1])\n"
      "alpha = image.convert('RGBA').getchannel('A').tobytes()\n"
      "print(image.info.get('transparency'), ''.join('t' if a == 0 else 'o' for a in alpha))\n";
  struct Case {
    const char* name;
    const PnmImage& image;
    std::string transparency;  // as PIL prints it
    std::string background;    // as pngcheck prints the bKGD samples
  };
  // The background 40, 50, 60 is 0x28, 0x32, 0x3c, printed as 16-bit samples. The grey file has a
  // single sample, 50 or 0x32, the mean of the three.
  const Case cases[] = {
      {"rgb", colors, "(10, 20, 30)", "red = 0x0028, green = 0x0032, blue = 0x003c"},
      {"grey", grey, "20", "gray = 0x0032"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("in.pam", FormatPam(c.image));
    RunOk({"write", "in.pam", "out.png", "--transparent", "0a141e"});
    // The same rule as in the two images, in the order in which the script prints the pixels: the
    // first row is "toot" and the second "ooto".
    std::string mask;
    for (uint32_t y = 0; y < 4; ++y) {
      for (uint32_t x = 0; x < 4; ++x) mask += (x + y) % 3 == 0 ? 't' : 'o';
    }
    EXPECT_EQ(RunPython(script, {Work("out.png")}), c.transparency + " " + mask + "\n");
    const std::string report = PngcheckReport(Work("out.png"));
    const size_t bKGD = report.find("chunk bKGD");
    ASSERT_NE(bKGD, std::string::npos) << report;
    // pngcheck prints the values on the line after the chunk's heading, so only that line is
    // searched; a match in another chunk's report would prove nothing.
    const size_t values = report.find('\n', bKGD) + 1;
    EXPECT_NE(report.substr(values, report.find('\n', values) - values).find(c.background),
              std::string::npos)
        << report;
  }
}

TEST_F(FiohostWriteTest, ConvertKeepsTheTransparentColourForOtherReaders) {
  if (!HavePil()) GTEST_SKIP() << "python3 with PIL is needed";
  // Prints the number of transparent pixels and then every alpha value in hexadecimal, so that
  // equal output means equal alpha for each pixel and not just equal counts.
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "image = Image.open(sys.argv[1])\n"
      "alpha = image.convert('RGBA').getchannel('A').tobytes()\n"
      "print(alpha.count(0), alpha.hex())\n";
  for (const char* name : {"tbrn2c08.png", "tbbn2c16.png"}) {
    SCOPED_TRACE(name);
    RunOk({"convert", Suite(name), "out.png"});
    const std::string original = RunPython(script, {Suite(name)});
    // A search from the end limited to position 0 is a test for a prefix. Output that starts with
    // "0 " would mean no transparent pixel, and the comparison below would then pass for a file
    // that lost its transparency.
    EXPECT_NE(original.rfind("0 ", 0), 0u) << "the original has transparent pixels";
    EXPECT_EQ(RunPython(script, {Work("out.png")}), original);
  }
}

TEST_F(FiohostWriteTest, AWriteTheOutputCannotTakeLeavesNoFile) {
  // Noise compresses badly, so the file outgrows the limit the shell sets.
  PnmImage noise;
  noise.kind = ImageKind::kRgb;
  noise.width = 200;
  noise.height = 200;
  // The fixed seed gives the same 120000 samples in each run, so the size of the file does not
  // vary from run to run.
  std::mt19937 random(7);
  for (size_t i = 0; i < noise.PixelCount() * 3; ++i) noise.samples.push_back(uint8_t(random()));
  WriteFile("noise.pam", FormatPam(noise));
  // A process that outgrows its file size limit gets SIGXFSZ, which would end it before it could
  // report anything. The empty trap makes the shell ignore the signal, the child inherits that,
  // and the write fails with an error instead. The limit of 8 blocks is a few KB, far below what
  // 120000 bytes of noise compress to.
  ProcessResult result = Run({"write", "noise.pam", "big.png"}, "trap '' XFSZ; ulimit -f 8;");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "fiohost: big.png: cannot write: the disk is full or the file too large\n");
  EXPECT_FALSE(fs::exists(Work("big.png")));
}

TEST_F(FiohostWriteTest, ConvertKeepsTheImageAndItsDescription) {
  for (const char* name :
       {"basn0g01", "basn0g02", "basn0g16", "basn2c08", "basn3p04", "basn3p08", "basn4a16",
        "basn6a08", "basi3p02", "basi6a16", "tbbn3p08", "tbrn2c08", "tbbn0g04", "tp1n3p08"}) {
    SCOPED_TRACE(name);
    std::string png = Suite(std::string(name) + ".png");
    RunOk({"convert", png, "out.png"});
    EXPECT_TRUE(PassesPngcheck(Work("out.png")));
    // Both files go through the same reader, so this compares the original and the copy as fiohost
    // sees them, whatever colour type or interlacing the copy has.
    RunOk({"read", png, "original.pam"});
    RunOk({"read", "out.png", "converted.pam"});
    EXPECT_TRUE(ReadFile("original.pam") == ReadFile("converted.pam"));
    std::map<std::string, std::string> before = InfoFields(RunOk({"info", png}));
    std::map<std::string, std::string> after = InfoFields(RunOk({"info", "out.png"}));
    // These names must match info's spelling: looking up a name that is missing from both maps
    // gives two empty strings, which compare equal.
    for (const char* field : {"width", "height", "dataType", "bitsPerPixel", "hasAlpha", "palette",
                              "transparentColorValid", "transparentRed", "transparentGreen",
                              "transparentBlue", "xResolution", "yResolution"}) {
      EXPECT_EQ(before[field], after[field]) << field;
    }
  }
}

TEST_F(FiohostWriteTest, SettingsShowDefaultsThenWhatWasSet) {
  const std::string file = "file: " + (WindowsDirectory() / "Tamso32.INI").string();
  const std::string defaults =
      file +
      " (not written yet)\nInterlace: 0 (default)\nDescription: (default)\nSpeed: 0 (default)\n"
      "BkgndRed: 0 (default)\nBkgndGreen: 0 (default)\nBkgndBlue: 0 (default)\n"
      "Threads: 0 (default)\n";
  // Has to run before any setting is stored, since the first line still says that the file is not
  // written yet.
  EXPECT_EQ(RunOk({"settings"}), defaults);
  const std::string set = file +
                          "\nInterlace: 1\nDescription: A test = fine\nSpeed: 0 (default)\n"
                          "BkgndRed: 0 (default)\nBkgndGreen: 0 (default)\nBkgndBlue: 255\n"
                          "Threads: 3\n";
  // Key names are taken in any case and shown in their own spelling, as interlace=1 shows. Only
  // the first "=" separates key and value, so the description keeps its own. Keys that were not
  // given stay marked as defaults.
  EXPECT_EQ(
      RunOk({"settings", "interlace=1", "Description=A test = fine", "BkgndBlue=255", "Threads=3"}),
      set);
  EXPECT_EQ(RunOk({"settings"}), set);
  EXPECT_TRUE(fs::exists(WindowsDirectory() / "Tamso32.INI"));

  // The module reads them: the file is interlaced and carries the description.
  WriteFile("in.pam", FormatPam(Synthesize(ImageKind::kGrayscale, 9, 9, GreyRamp)));
  RunOk({"write", "in.pam", "out.png"});
  EXPECT_EQ(ReadIhdr(ReadFile("out.png")).interlace, 1);
  std::map<std::string, std::string> info = InfoFields(RunOk({"info", "out.png"}));
  EXPECT_EQ(info["descriptionText"], "A test = fine");
  EXPECT_EQ(info["interlaced"], "1");
}

// "-" is standard input, read to its end, as outputs take "-" as standard output.
TEST_F(FiohostWriteTest, WriteTakesStandardInput) {
  WriteFile("in.pam", FormatPam(Synthesize(ImageKind::kRgb, 300, 200, SixteenColors)));
  RunOk({"write", "in.pam", "file.png"});
  // The prefix puts fiohost at the end of a pipeline, and a shell reports the status of the last
  // command, so the status is that of fiohost and not of cat.
  const ProcessResult piped = Run({"write", "-", "piped.png"}, "cat in.pam |");
  ASSERT_EQ(piped.status, 0) << piped.err;
  RunOk({"read", "file.png", "file.pam"});
  RunOk({"read", "piped.png", "piped.pam"});
  EXPECT_TRUE(ReadFile("piped.pam") == ReadFile("file.pam"));
  EXPECT_TRUE(ReadFile("piped.pam") == ReadFile("in.pam"));
  // What follows the image in the pipe is read too, so that its writer, with
  // more to write than the pipe holds, finishes.
  const ProcessResult followed =
      Run({"write", "-", "followed.png"},
          "(cat in.pam in.pam && head -c 300000 /dev/zero && echo all >written) |");
  ASSERT_EQ(followed.status, 0) << followed.err;
  // The file appears only if cat and head wrote everything without being cut off by a closed pipe.
  // The subshell holds the pipe open until it has created the file, so a run that reads to the end
  // cannot finish before the file is there.
  EXPECT_TRUE(fs::exists(Work("written")));
  // The pipe held the image twice and then zeros; only the first image may count.
  RunOk({"read", "followed.png", "followed.pam"});
  EXPECT_TRUE(ReadFile("followed.pam") == ReadFile("in.pam"));
}

// The input is read a row at a time, from a file or a pipe; whatever its image
// cannot be is told only after the whole raster was read, so that a short or
// malformed file is named as such first, and no output is left.
TEST_F(FiohostWriteTest, AShortOrMalformedInputIsNamedBeforeWhatItsImageCannotBe) {
  const std::vector<uint8_t> rgb = FormatPam(Synthesize(ImageKind::kRgb, 300, 200, SixteenColors));
  const std::vector<uint8_t> rgba =
      FormatPam(Synthesize(ImageKind::kRgbAlpha, 300, 200, ColorWithAlpha));
  // The raster is the last part of a PAM file, so the header's length is the file's size less
  // 180000 or 240000 bytes.
  const size_t rgbHeader = rgb.size() - 300 * 200 * 3, rgbaHeader = rgba.size() - 300 * 200 * 4;
  // Cut inside row 50.
  WriteFile("cut.pam", {rgb.begin(), rgb.begin() + rgbHeader + 300 * 3 * 50 + 451});
  // Keeps 50 rows of 1200 bytes and 451 more, which is 60451 bytes of raster. 451 is not a
  // multiple of four, so the cut also falls inside a pixel.
  WriteFile("cut-alpha.pam", {rgba.begin(), rgba.begin() + rgbaHeader + 300 * 4 * 50 + 451});
  WriteFile("alpha.pam", rgba);
  // Colour from the first pixel on, and one sample beyond MAXVAL in the last row.
  std::vector<uint8_t> rgbRaster(300 * 200 * 3, 200);
  // The first pixel becomes 7, 200, 200, a colour that gray8 cannot hold, while the sample above
  // MAXVAL comes near the very end. A run that judged the image at its first pixel would give the
  // wrong message.
  rgbRaster[0] = 7;
  rgbRaster[rgbRaster.size() - 5] = 201;
  const std::string p6 = "P6 300 200 200\n";
  std::vector<uint8_t> beyond(p6.begin(), p6.end());
  beyond.insert(beyond.end(), rgbRaster.begin(), rgbRaster.end());
  WriteFile("beyond.ppm", beyond);
  // Drops the last three bytes, but the 201 stands five from the end and stays in the file.
  // Truncation must therefore win over both the bad sample and the colour.
  WriteFile("beyond-cut.ppm", {beyond.begin(), beyond.end() - 3});
  // Rows of more than this machine's memory, and ten bytes of them.
  const std::string huge = "P6 2000000000 100 255\n0123456789";
  // A row needs 6000000000 bytes, more than 32 bits can count, and the whole raster 600000000000.
  // The digits after the header are the ten bytes that the message reports.
  WriteFile("huge.ppm", {huge.begin(), huge.end()});

  struct Case {
    std::vector<std::string> options;
    const char* input;
    std::string problem;
  };
  // The byte counts in the messages leave out the header. The same options with cut-alpha.pam and
  // alpha.pam show the order: the missing bytes are named first, and the alpha channel only once
  // the raster is complete.
  const Case cases[] = {
      {{}, "cut.pam", "truncated: the raster needs 180000 bytes, the file has 45451"},
      {{"--type", "gray8"},
       "cut.pam",
       "truncated: the raster needs 180000 bytes, the file has 45451"},
      {{"--type", "index8"},
       "cut-alpha.pam",
       "truncated: the raster needs 240000 bytes, the file has 60451"},
      {{"--type", "index8"},
       "alpha.pam",
       "index8 cannot carry the image's alpha channel; add --no-alpha to drop it"},
      {{}, "beyond.ppm", "sample exceeds MAXVAL"},
      {{"--type", "gray8"}, "beyond.ppm", "sample exceeds MAXVAL"},
      {{"--type", "gray8"},
       "beyond-cut.ppm",
       "truncated: the raster needs 180000 bytes, the file has 179997"},
      {{"--type", "index8"},
       "beyond-cut.ppm",
       "truncated: the raster needs 180000 bytes, the file has 179997"},
      {{}, "huge.ppm", "truncated: the raster needs 600000000000 bytes, the file has 10"},
  };
  for (const Case& c : cases) {
    for (bool piped : {false, true}) {
      // The label takes the second option, so a case must have either no options or at least two.
      SCOPED_TRACE(std::string(c.input) + (c.options.empty() ? "" : " " + c.options[1]) +
                   (piped ? " through a pipe" : ""));
      std::vector<std::string> args = {"write", piped ? "-" : c.input, "o.png"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      ProcessResult result = Run(args, piped ? "cat " + std::string(c.input) + " |" : "");
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.err, "fiohost: " + std::string(piped ? "standard input" : c.input) + ": " +
                                c.problem + "\n");
      EXPECT_FALSE(fs::exists(Work("o.png")));
    }
  }
}

// A hand-edited file: each value is shown as the file has it, and beside it
// what the module makes of it when that differs; the module does as shown.
TEST_F(FiohostWriteTest, SettingsShowWhatTheModuleUsesOfAHandEditedValue) {
  const std::string description(300, 'd');
  // Numbers beyond a colour's range keep their low byte: 999 is 3 * 256 + 231, and -1 gives 255.
  // Any nonzero Interlace counts as 1, text that is no number as 0, and 12 threads as 0. The
  // description is 50 characters longer than the module takes.
  const std::string text =
      "[PNG]\nInterlace=7\nSpeed=abc\nBkgndRed=999\nBkgndGreen=01\n"
      "BkgndBlue=-1\nThreads=12\nDescription=" +
      description + "\n";
  const std::string settings = (WindowsDirectory() / "Tamso32.INI").string();
  WriteFile(settings, std::vector<uint8_t>(text.begin(), text.end()));
  const std::string shown = RunOk({"settings"});
  for (const std::string& line : std::vector<std::string>{
           "Interlace: 7 (the module uses 1)\n", "Speed: abc (the module uses 0)\n",
           "BkgndRed: 999 (the module uses 231)\n", "BkgndGreen: 01 (the module uses 1)\n",
           "BkgndBlue: -1 (the module uses 255)\n", "Threads: 12 (the module uses 0)\n",
           "Description: " + description + " (the module uses its first 250 characters)\n"}) {
    EXPECT_NE(shown.find(line), std::string::npos) << line << " in\n" << shown;
  }
  WriteFile("in.pam", FormatPam(Synthesize(ImageKind::kRgb, 4, 4, SixteenColors)));
  RunOk({"write", "in.pam", "out.png"});
  EXPECT_EQ(ReadIhdr(ReadFile("out.png")).interlace, 1);
  const std::string report = PngcheckReport(Work("out.png"));
  // The background in the file is 231, 1, 255, the values that settings announced and not those
  // that stand in the text.
  EXPECT_NE(report.find("red = 0x00e7, green = 0x0001, blue = 0x00ff"), std::string::npos)
      << report;
  EXPECT_EQ(InfoFields(RunOk({"info", "out.png"}))["descriptionText"], description.substr(0, 250));
}

// A run that has the module loaded while another process saves a setting
// leaves that setting as saved: its input is a FIFO, so the run waits with the
// module loaded until the test has changed the setting and then feeds it.
TEST_F(FiohostWriteTest, ASettingSavedWhileAnotherRunHasTheModuleLoadedIsKept) {
  RunOk({"settings", "Description=old", "Interlace=1"});
  ASSERT_EQ(mkfifo(Work("fifo.png").c_str(), 0600), 0);
  int status = -1;
  // The run needs a thread of its own because std::system returns only when the command ends, and
  // the command waits for data that this thread has yet to write.
  std::thread loaded([&] {
    status = std::system(("cd " + ShellQuote(Work("")) + " && " + ShellQuote(FIOHOST_PATH) +
                          " info fifo.png >info.out 2>info.err")
                             .c_str());
  });
  // The FIFO takes a writer once the run opens it, after it loaded the module.
  int fifo = -1;
  // Opening a FIFO for writing without blocking fails until a reader has it open, so success tells
  // that the run has reached its input. The loop gives up after 1000 tries of 10 ms, about ten
  // seconds, where a blocking open would hang if the run ended early.
  for (int tries = 0; fifo < 0 && tries < 1000; ++tries) {
    fifo = open(Work("fifo.png").c_str(), O_WRONLY | O_NONBLOCK);
    if (fifo < 0) usleep(10000);
  }
  if (fifo >= 0) {
    RunOk({"settings", "Description=new"});
    std::vector<uint8_t> png = ReadFile(Suite("basn2c08.png"));
    // Turns blocking mode back on, so that write waits for room in the FIFO instead of stopping
    // after part of the image. The close that follows gives the run its end of file.
    fcntl(fifo, F_SETFL, 0);
    EXPECT_EQ(write(fifo, png.data(), png.size()), static_cast<ssize_t>(png.size()));
    close(fifo);
  }
  // The join must come before the assertion: ASSERT_GE returns from the function, and destroying a
  // thread that was not joined ends the whole test program. It also makes status ready to read.
  loaded.join();
  ASSERT_GE(fifo, 0) << "the run never opened its input";
  std::vector<uint8_t> err = ReadFile("info.err");
  EXPECT_EQ(status, 0) << std::string(err.begin(), err.end());
  std::string shown = RunOk({"settings"});
  // "old" here would mean that the first run wrote its own earlier copy back when it ended.
  // Interlace is checked too, so that saving one key is seen to leave the others alone.
  EXPECT_NE(shown.find("Description: new\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Interlace: 1\n"), std::string::npos) << shown;
}

TEST_F(FiohostWriteTest, SettingsRefuseBadValuesAndChangeNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Each case puts a valid Speed=1 before the bad argument. The missing settings file afterwards
  // shows that all arguments are checked before the first is stored. The position in the UTF-8
  // message counts from 1: the bad byte follows the three letters "caf".
  const Case cases[] = {
      {{"Speed=1", "BkgndRed=256"}, "fiohost: settings: BkgndRed takes 0 to 255, not '256'\n"},
      {{"Speed=1", "Interlace=yes"}, "fiohost: settings: Interlace takes 0 or 1, not 'yes'\n"},
      // The Save Options dialog sets only 0 or 1.
      {{"Speed=1", "Interlace=2"}, "fiohost: settings: Interlace takes 0 or 1, not '2'\n"},
      {{"Speed=1", "Speed=9"}, "fiohost: settings: Speed takes 0 or 1, not '9'\n"},
      {{"Speed=1", "Speed=-1"}, "fiohost: settings: Speed takes 0 or 1, not '-1'\n"},
      {{"Speed=1", "Description=snow \xe2\x98\x83"},
       "fiohost: settings: Description: '\xe2\x98\x83' (U+2603) has no code in the module's "
       "code page, Windows-1252\n"},
      {{"Speed=1", "Description=caf\xe9"},
       "fiohost: settings: Description: byte 0xe9 at position 4 is not UTF-8 text\n"},
      {{"Speed=1", "Description=" + std::string(251, 'x')},
       "fiohost: settings: Description takes at most 250 characters\n"},
      {{"Speed=1", "Speed"}, "fiohost: settings: expected KEY=VALUE, not 'Speed'\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"settings"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult result = Run(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, c.message);
    EXPECT_FALSE(fs::exists(WindowsDirectory() / "Tamso32.INI"));
  }
  // 250 characters of the code page fit, however many bytes they take in UTF-8.
  std::string longest;
  // Each of these characters takes two bytes in UTF-8 and one in Windows-1252, so the text has 500
  // bytes as typed and 250 as stored.
  for (int i = 0; i < 250; ++i) longest += "\xc3\xa9";
  EXPECT_NE(RunOk({"settings", "Description=" + longest}).find("Description: " + longest + "\n"),
            std::string::npos);
}

// The module's texts are Windows-1252 bytes: what the user types in UTF-8 is
// stored and written in 1252, and shown in UTF-8 again.
TEST_F(FiohostWriteTest, TextsTravelInTheModulesCodePage) {
  struct Case {
    const char* typed;   // UTF-8, as a terminal sends it
    std::string stored;  // 1252, as the settings file holds it
    std::string chunk;   // the Description's chunk, from its type on
  };
  // A zero byte ends the keyword in a text chunk. It is added as a string of length one because a
  // literal would end at it.
  const std::string header = "Description" + std::string(1, '\0');
  // In iTXt the keyword is followed by the compression flag, the compression method, and an empty
  // language tag and translated keyword with a zero byte each, which makes four zeros before the
  // text. The letter é has the same code in Latin-1 and Windows-1252, so tEXt can carry it
  // unchanged.
  const Case cases[] = {
      {"caf\xc3\xa9", "caf\xe9", "tEXt" + header + "caf\xe9"},
      // The 1252 block 0x80 to 0x9F: the euro sign, the dagger, the trade mark sign,
      // which Latin-1 lacks: iTXt in UTF-8.
      {"\xe2\x82\xac 5 \xe2\x80\xa0 \xe2\x84\xa2", "\x80 5 \x86 \x99",
       "iTXt" + header + std::string(4, '\0') + "\xe2\x82\xac 5 \xe2\x80\xa0 \xe2\x84\xa2"},
  };
  WriteFile("in.pam", FormatPam(Synthesize(ImageKind::kGrayscale, 3, 3, GreyRamp)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_NE(RunOk({"settings", std::string("Description=") + c.typed})
                  .find(std::string("\nDescription: ") + c.typed + "\n"),
              std::string::npos);
    std::vector<uint8_t> ini = ReadFile((WindowsDirectory() / "Tamso32.INI").string());
    EXPECT_NE(std::string(ini.begin(), ini.end()).find("Description=" + c.stored + "\n"),
              std::string::npos);
    RunOk({"write", "in.pam", "out.png"});
    std::vector<uint8_t> png = ReadFile("out.png");
    // The range constructor keeps the zero bytes of the file, so the search can match across them.
    // The expected text starts at the chunk's type, which leaves its length and CRC out of the
    // comparison.
    EXPECT_NE(std::string(png.begin(), png.end()).find(c.chunk), std::string::npos);
    std::map<std::string, std::string> info = InfoFields(RunOk({"info", "out.png"}));
    EXPECT_EQ(info["descriptionText"], c.typed);
    std::string json = RunOk({"info", "out.png", "--json"});
    EXPECT_NE(json.find(std::string("\"descriptionText\": \"") + c.typed + "\""),
              std::string::npos);
  }
}

// Typed text is UTF-8 in a UTF-8 locale, and in the C locale too, where a
// terminal still sends UTF-8.
TEST_F(FiohostWriteTest, TypedTextIsUtf8InTheCLocaleAsInAUtf8One) {
  for (const char* locale : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    // There is no semicolon after the assignments, so the shell applies them to the fiohost
    // command alone.
    ProcessResult result = Run({"settings", "Description=caf\xc3\xa9"},
                               std::string("LC_ALL=") + locale + " LANG=" + locale);
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<uint8_t> ini = ReadFile((WindowsDirectory() / "Tamso32.INI").string());
    EXPECT_NE(std::string(ini.begin(), ini.end()).find("Description=caf\xe9\n"), std::string::npos);
  }
}

// The file without its tIME chunk, which holds the second it was written in.
std::vector<uint8_t> WithoutTimeChunk(const std::vector<uint8_t>& png) {
  constexpr size_t kSignature = 8;
  constexpr size_t kFraming = 12;  // length, type and CRC
  std::vector<uint8_t> kept(png.begin(), png.begin() + std::min(png.size(), kSignature));
  // Walks the chunks by their lengths and copies all but tIME. The loop needs 12 bytes for a
  // chunk's framing, and end is clipped to the file, so a cut file cannot lead beyond its end. A
  // tIME chunk holds 7 bytes of data, so 19 bytes are left out.
  for (size_t at = kSignature; at + kFraming <= png.size();) {
    const size_t length = (size_t{png[at]} << 24) | (size_t{png[at + 1]} << 16) |
                          (size_t{png[at + 2]} << 8) | png[at + 3];
    const size_t end = std::min(png.size(), at + kFraming + length);
    if (std::string(png.begin() + at + 4, png.begin() + at + 8) != "tIME") {
      kept.insert(kept.end(), png.begin() + at, png.begin() + end);
    }
    at = end;
  }
  return kept;
}

TEST_F(FiohostWriteTest, ConvertAndWriteSendTheirPngToStandardOutputForADash) {
  RunOk({"convert", Suite("basn2c08.png"), "file.png"});
  ProcessResult piped = Run({"convert", Suite("basn2c08.png"), "-"});
  EXPECT_EQ(piped.status, 0) << piped.err;
  std::vector<uint8_t> file = ReadFile("file.png");
  std::vector<uint8_t> written(piped.out.begin(), piped.out.end());
  EXPECT_GT(written.size(), 8u);
  // The two conversions may fall into different seconds, which alone would make the files differ.
  EXPECT_TRUE(WithoutTimeChunk(written) == WithoutTimeChunk(file));
  // The dash must not be taken as the name of a file in the work directory.
  EXPECT_FALSE(fs::exists(Work("-")));
}

}  // namespace
