/*
 * Checks reading PNM and PAM files into images and writing PAM back. Bytes and PamHeader compose
 * files in memory. ParsePnm takes such a file whole, while Trickle feeds it in small pieces to a
 * CByteStream, from which CPnmReader takes the header and then hands out rows. A file cut short
 * must give the same problem by either path.
 */
#include "host/images/pam_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_failure.h"

namespace {

// The raster is a list of its own because a literal turned into a std::string ends at its first
// zero byte, and rasters do contain zeros.
std::vector<uint8_t> Bytes(const std::string& header, std::vector<uint8_t> raster = {}) {
  std::vector<uint8_t> file(header.begin(), header.end());
  file.insert(file.end(), raster.begin(), raster.end());
  return file;
}

// The output of FormatPam is compared with this text byte for byte, so the order and spacing of
// the lines matter. The first line must stay three characters long for the case that replaces it
// through substr(3).
std::string PamHeader(int w, int h, int depth, int maxval, const char* type) {
  return "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) + "\nDEPTH " +
         std::to_string(depth) + "\nMAXVAL " + std::to_string(maxval) + "\nTUPLTYPE " + type +
         "\nENDHDR\n";
}

// The problem ParsePnm reports, or "" when it accepts the file.
std::string ProblemOf(const std::vector<uint8_t>& file) {
  try {
    ParsePnm(file);
    return "";
  } catch (const CInputProblem& problem) {
    return problem.what();
  }
}

TEST(ParsePnm, ReadsEachType) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    ImageKind kind;
    uint32_t width, height;
    std::vector<uint8_t> samples;
  };
  // In the P4 case 0b10100000 is inverted to 0, 1, 0, and the five padding bits are dropped even
  // when set, as in 0b01011111. A PAM bitmap has 1 for white already and is kept. Without
  // TUPLTYPE, MAXVAL 1 means a bitmap at depth 1, but at depth 4 the samples are scaled to 0 and
  // 255.
  const Case cases[] = {
      // P4: 1 is black, rows padded to whole bytes; the image keeps 1 for white.
      {"P4",
       Bytes("P4\n3 2\n", {0b10100000, 0b01011111}),
       ImageKind::kBlackAndWhite,
       3,
       2,
       {0, 1, 0, 1, 0, 1}},
      {"P5", Bytes("P5 2 1 255\n", {7, 250}), ImageKind::kGrayscale, 2, 1, {7, 250}},
      {"P6", Bytes("P6\n1 1\n255\n", {1, 2, 3}), ImageKind::kRgb, 1, 1, {1, 2, 3}},
      {"P7 BLACKANDWHITE",
       Bytes(PamHeader(2, 1, 1, 1, "BLACKANDWHITE"), {1, 0}),
       ImageKind::kBlackAndWhite,
       2,
       1,
       {1, 0}},
      {"P7 GRAYSCALE",
       Bytes(PamHeader(1, 2, 1, 255, "GRAYSCALE"), {9, 8}),
       ImageKind::kGrayscale,
       1,
       2,
       {9, 8}},
      {"P7 GRAYSCALE_ALPHA",
       Bytes(PamHeader(1, 1, 2, 255, "GRAYSCALE_ALPHA"), {9, 128}),
       ImageKind::kGrayscaleAlpha,
       1,
       1,
       {9, 128}},
      {"P7 RGB",
       Bytes(PamHeader(1, 1, 3, 255, "RGB"), {4, 5, 6}),
       ImageKind::kRgb,
       1,
       1,
       {4, 5, 6}},
      {"P7 RGB_ALPHA",
       Bytes(PamHeader(1, 1, 4, 255, "RGB_ALPHA"), {4, 5, 6, 0}),
       ImageKind::kRgbAlpha,
       1,
       1,
       {4, 5, 6, 0}},
      {"comments in the header",
       Bytes("P5 # size\n2 # w\n1\n# maxval\n255\n", {1, 2}),
       ImageKind::kGrayscale,
       2,
       1,
       {1, 2}},
      {"PAM comment lines",
       Bytes("P7\n# made by hand\n" + PamHeader(1, 1, 1, 255, "GRAYSCALE").substr(3), {77}),
       ImageKind::kGrayscale,
       1,
       1,
       {77}},
      // Without TUPLTYPE the kind comes from DEPTH and MAXVAL, as netpbm takes it.
      {"PAM depth 1 maxval 1 without TUPLTYPE",
       Bytes("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 1\nENDHDR\n", {1, 0}),
       ImageKind::kBlackAndWhite,
       2,
       1,
       {1, 0}},
      {"PAM depth 1 without TUPLTYPE",
       Bytes("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nENDHDR\n", {7}),
       ImageKind::kGrayscale,
       1,
       1,
       {7}},
      {"PAM depth 2 without TUPLTYPE",
       Bytes("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nENDHDR\n", {7, 8}),
       ImageKind::kGrayscaleAlpha,
       1,
       1,
       {7, 8}},
      {"PAM depth 3 without TUPLTYPE",
       Bytes("P7\nMAXVAL 255\nDEPTH 3\nHEIGHT 1\nWIDTH 1\nENDHDR\n", {1, 2, 3}),
       ImageKind::kRgb,
       1,
       1,
       {1, 2, 3}},
      {"PAM depth 4 maxval 1 without TUPLTYPE",
       Bytes("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 1\nENDHDR\n", {1, 0, 1, 1}),
       ImageKind::kRgbAlpha,
       1,
       1,
       {255, 0, 255, 255}},
      {"trailing data is ignored",
       Bytes("P5 1 1 255\n", {5, 99, 99}),
       ImageKind::kGrayscale,
       1,
       1,
       {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PnmImage image = ParsePnm(c.file);
    EXPECT_EQ(image.kind, c.kind);
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.samples, c.samples);
  }
}

TEST(ParsePnm, ScalesOtherMaxvalsToEightBits) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::vector<uint8_t> samples;
  };
  // The expected values are (v * 255 + maxval / 2) / maxval, rounded to nearest: 7 of 15 gives
  // (1785 + 7) / 15 = 119, and 128 of 256 gives (32640 + 128) / 256 = 128. From maxval 256 up a
  // sample takes two bytes, high byte first.
  const Case cases[] = {
      {"maxval 15", Bytes("P5 4 1 15\n", {0, 7, 8, 15}), {0, 119, 136, 255}},
      {"maxval 1 grey is not a bitmap", Bytes("P5 2 1 1\n", {0, 1}), {0, 255}},
      {"maxval 256 takes two bytes", Bytes("P5 2 1 256\n", {0x01, 0x00, 0x00, 0x80}), {255, 128}},
      {"maxval 65535",
       Bytes("P6 1 1 65535\n", {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x7F}),
       {255, 128, 0}},
      {"PAM alpha scales too", Bytes(PamHeader(1, 1, 2, 3, "GRAYSCALE_ALPHA"), {1, 3}), {85, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParsePnm(c.file).samples, c.samples);
  }
}

TEST(ParsePnm, RefusesBadHeaders) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    const char* problem;  // a part of the message
  };
  // The headers with a duplicate or unknown line have no ENDHDR either, so the line itself must be
  // reported before the missing end. 4294967296 is the first width a uint32_t cannot hold.
  const Case cases[] = {
      {"empty", Bytes(""), "not a PAM or PNM"},
      {"PNG", Bytes("\x89PNG\r\n"), "not a PAM or PNM"},
      {"plain PGM", Bytes("P2 1 1 255\n7\n"), "unsupported netpbm type P2"},
      {"P8", Bytes("P8 1 1 255\n"), "unsupported netpbm type P8"},
      {"zero width", Bytes("P5 0 1 255\n", {}), "bad width"},
      {"negative height", Bytes("P5 1 -1 255\n", {1}), "bad height"},
      {"width beyond 32 bits", Bytes("P5 4294967296 1 255\n", {1}), "bad width"},
      {"maxval 0", Bytes("P5 1 1 0\n", {0}), "bad maxval"},
      {"maxval 65536", Bytes("P5 1 1 65536\n", {0, 0}), "bad maxval"},
      {"no whitespace before the raster", Bytes("P5 1 1 255"), "header ends"},
      {"PAM without ENDHDR", Bytes("P7\nWIDTH 1\nHEIGHT 1\n"), "ENDHDR"},
      {"PAM without MAXVAL", Bytes("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nENDHDR\n", {0}),
       "lacks one of WIDTH, HEIGHT, DEPTH and MAXVAL"},
      {"PAM unknown TUPLTYPE", Bytes(PamHeader(1, 1, 1, 255, "CMYK"), {0}), "unsupported TUPLTYPE"},
      {"PAM black and white with alpha",
       Bytes(PamHeader(1, 1, 2, 1, "BLACKANDWHITE_ALPHA"), {1, 1}),
       "unsupported TUPLTYPE 'BLACKANDWHITE_ALPHA': convert it to GRAYSCALE_ALPHA, which holds the "
       "same samples (changing its TUPLTYPE line is enough)"},
      {"PAM depth mismatch", Bytes(PamHeader(1, 1, 3, 255, "RGB_ALPHA"), {0, 0, 0, 0}),
       "does not fit"},
      {"PAM BLACKANDWHITE at 255", Bytes(PamHeader(1, 1, 1, 255, "BLACKANDWHITE"), {0}),
       "MAXVAL 1"},
      {"PAM duplicate WIDTH", Bytes("P7\nWIDTH 1\nWIDTH 2\n"), "given twice"},
      {"PAM unknown line", Bytes("P7\nCOLOURS 3\n"), "unknown header line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For an accepted file ProblemOf gives "", in which no expected part can be found, so that
    // fails here as well.
    EXPECT_NE(ProblemOf(c.file).find(c.problem), std::string::npos) << ProblemOf(c.file);
  }
}

TEST(ParsePnm, RefusesTruncatedAndOutOfRangeRasters) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    const char* problem;  // "" for accepted
  };
  // Nine bitmap pixels take two bytes, padding included. 65536 x 65536 x 3 = 12884901888 bytes
  // passes 32 bits but can be counted, so that file is merely truncated. 2147483647 x 2147483647 x
  // 6 is about 2.8e19, beyond the 1.8e19 of 64 bits, and has to be refused before it wraps to a
  // smaller size.
  const Case cases[] = {
      {"P5 exact", Bytes("P5 2 2 255\n", {1, 2, 3, 4}), ""},
      {"P5 one byte short", Bytes("P5 2 2 255\n", {1, 2, 3}), "truncated"},
      {"P5 16-bit one byte short", Bytes("P5 1 1 1000\n", {1}), "truncated"},
      {"P4 exact with padding", Bytes("P4 9 1\n", {0, 0}), ""},
      {"P4 padding byte missing", Bytes("P4 9 1\n", {0}), "truncated"},
      {"P6 no raster", Bytes("P6 1 1 255\n"), "truncated"},
      {"large size, small file", Bytes("P6 65536 65536 255\n", {1, 2, 3}), "truncated"},
      {"size beyond 64 bits", Bytes("P6 2147483647 2147483647 65535\n", {1, 2, 3}), "too large"},
      {"sample above maxval", Bytes("P5 1 1 10\n", {11}), "exceeds MAXVAL"},
      {"bitmap sample above 1", Bytes(PamHeader(1, 1, 1, 1, "BLACKANDWHITE"), {2}),
       "exceeds MAXVAL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string problem = ProblemOf(c.file);
    // Searching for "" succeeds in any string, so the accepted cases need a comparison of their
    // own.
    if (*c.problem == '\0') {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
  }
}

// A source that hands out a file in pieces of 1 to 7 bytes, as a pipe may.
ByteSource Trickle(const std::vector<uint8_t>& file) {
  // The lambda refers to file, which must outlive the source, but owns offset and turn, hence
  // mutable. Piece sizes run from 1 to 7 and start over, cut to the space offered and the bytes
  // left, so 0 for a nonzero size means the end of the file.
  return [&file, offset = size_t{0}, turn = size_t{0}](uint8_t* data, size_t size) mutable {
    const size_t part = std::min({size, file.size() - offset, 1 + turn++ % 7});
    if (part != 0) std::memcpy(data, file.data() + offset, part);
    offset += part;
    return part;
  };
}

// Every row of the file through a CPnmReader fed in pieces; the problem, or "".
std::string ReadInRows(const std::vector<uint8_t>& file, std::vector<uint8_t>* samples) {
  try {
    CByteStream stream(Trickle(file));
    CPnmReader reader(stream);
    // The filler 0xEE helps a sample that ReadRow left unwritten to stand out. The row size and
    // height are known as soon as the reader is constructed, before a row is read.
    samples->assign(reader.RowSamples() * reader.Height(), 0xEE);
    for (size_t y = 0; y < reader.Height(); ++y) {
      reader.ReadRow(samples->data() + y * reader.RowSamples());
    }
    return "";
  } catch (const CInputProblem& problem) {
    return problem.what();
  }
}

// Rows longer than the pieces the reader takes them in: two-byte samples and
// packed bits split across pieces, bytes read straight into the row.
TEST(CPnmReader, ReadsRowsLongerThanItsPiecesFromATrickle) {
  struct Case {
    const char* name;
    std::string header;
    size_t rasterBytes;
    uint32_t byteValues;  // the raster's bytes run through 0 to byteValues - 1
    // Works out the samples from the complete raster, as a check on the reader that sees it in
    // pieces. Being a plain function pointer, it accepts only lambdas without captures.
    std::vector<uint8_t> (*expected)(const std::vector<uint8_t>& raster);
  };
  // The byte counts follow from the headers: 40000 two-byte samples are 80000 bytes a row, and
  // 600001 bits are (600001 + 7) / 8 = 75001 bytes, the last holding a single pixel. The maxval 3
  // case keeps its bytes within 0 to 3, since a larger sample would be refused.
  const Case cases[] = {
      {"P5 16-bit, rows of 80000 bytes", "P5 40000 2 65535\n", 160000, 256,
       [](const std::vector<uint8_t>& raster) {
         std::vector<uint8_t> samples;
         for (size_t i = 0; i < raster.size(); i += 2) {
           samples.push_back(uint8_t(((raster[i] << 8 | raster[i + 1]) * 255 + 32767) / 65535));
         }
         return samples;
       }},
      {"P4, rows of 75001 bytes", "P4 600001 2\n", 2 * 75001, 256,
       [](const std::vector<uint8_t>& raster) {
         std::vector<uint8_t> samples;
         for (size_t y = 0; y < 2; ++y) {
           for (size_t x = 0; x < 600001; ++x) {
             // A row starts on a whole byte, hence y * 75001. The leftmost pixel is the top bit,
             // and a set bit is black, so it yields 0.
             samples.push_back(((raster[y * 75001 + x / 8] >> (7 - x % 8)) & 1) ? 0 : 1);
           }
         }
         return samples;
       }},
      {"P6 maxval 255, rows of 90000 bytes", "P6 30000 3 255\n", 270000, 256,
       [](const std::vector<uint8_t>& raster) { return raster; }},
      {"PAM maxval 3", PamHeader(70000, 1, 2, 3, "GRAYSCALE_ALPHA"), 140000, 4,
       [](const std::vector<uint8_t>& raster) {
         std::vector<uint8_t> samples;
         // Adding 1, half of 3 rounded down, rounds to nearest: 0, 1, 2 and 3 become 0, 85, 170
         // and 255.
         for (uint8_t v : raster) samples.push_back(uint8_t((v * 255 + 1) / 3));
         return samples;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> raster(c.rasterBytes);
    // The product alone repeats at least every 256 bytes; i / 977 slowly shifts the pattern, so
    // that a piece put in the wrong place can show.
    for (size_t i = 0; i < raster.size(); ++i)
      raster[i] = uint8_t((i * 131 + i / 977) % c.byteValues);
    std::vector<uint8_t> samples;
    EXPECT_EQ(ReadInRows(Bytes(c.header, raster), &samples), "");
    EXPECT_TRUE(samples == c.expected(raster));
  }
}

// A file cut anywhere in its raster, inside a row or inside a piece of one,
// is named as truncated with the bytes it has, never read in part.
TEST(CPnmReader, NamesAFileCutAnywhereInItsRasterAsTruncated) {
  struct Case {
    const char* name;
    std::string header;
    size_t rasterBytes;
  };
  const Case cases[] = {
      {"P6 maxval 255", "P6 5 3 255\n", 45},
      {"P5 16-bit", "P5 3 2 1000\n", 12},
      {"P4", "P4 9 2\n", 4},
      {"P5 16-bit, rows of 140000 bytes", "P5 70000 2 65535\n", 280000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Bytes of 1 keep the samples in range: a two-byte one is 0x0101 = 257, below the MAXVAL of
    // 1000, which leaves truncation as the sole problem.
    std::vector<uint8_t> raster(c.rasterBytes, 1);
    // Short rasters are cut at each byte. The long one is cut every 4999 bytes, an odd step, so
    // cuts fall both between and inside two-byte samples.
    const size_t step = c.rasterBytes > 1000 ? 4999 : 1;
    for (size_t cut = 0; cut < c.rasterBytes; cut += step) {
      SCOPED_TRACE(cut);
      std::vector<uint8_t> file = Bytes(c.header, {raster.begin(), raster.begin() + cut});
      std::vector<uint8_t> samples;
      const std::string expected = "truncated: the raster needs " + std::to_string(c.rasterBytes) +
                                   " bytes, the file has " + std::to_string(cut);
      EXPECT_EQ(ReadInRows(file, &samples), expected);
      EXPECT_EQ(ProblemOf(file), expected);
    }
  }
}

// What a caller finds wrong with an image is told only after the raster:
// a short file first, then a sample beyond MAXVAL, then the caller's problem.
TEST(CPnmReader, RefusesAfterTheRasterWithTheFilesOwnProblemFirst) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    size_t rowsRead;
    std::string problem;
  };
  const std::string header = "P5 2 3 200\n";
  // RefuseAfterRaster has to go through the rows still unread to learn which problem comes first:
  // 201 exceeds 200 in row 2 when only row 0 was read. In the last case 201 precedes the end of
  // the file, yet the short raster must be named, so a bad sample cannot be reported until the
  // length is known.
  const Case cases[] = {
      {"whole file, nothing read", Bytes(header, {1, 2, 3, 4, 5, 6}), 0, "the caller's"},
      {"whole file, a row read", Bytes(header, {1, 2, 3, 4, 5, 6}), 1, "the caller's"},
      {"whole file, every row read", Bytes(header, {1, 2, 3, 4, 5, 6}), 3, "the caller's"},
      {"short", Bytes(header, {1, 2, 3, 4, 5}), 1,
       "truncated: the raster needs 6 bytes, the file has 5"},
      {"a sample beyond MAXVAL in a row not read", Bytes(header, {1, 2, 3, 4, 201, 6}), 1,
       "sample exceeds MAXVAL"},
      {"a sample beyond MAXVAL and short", Bytes(header, {1, 2, 201, 4, 5}), 1,
       "truncated: the raster needs 6 bytes, the file has 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CByteStream stream(Trickle(c.file));
    CPnmReader reader(stream);
    // Room for one row of two grey samples, matching the width in header; a wider header needs a
    // larger buffer.
    uint8_t row[2];
    for (size_t y = 0; y < c.rowsRead; ++y) reader.ReadRow(row);
    try {
      reader.RefuseAfterRaster("the caller's");
    } catch (const CInputProblem& problem) {
      EXPECT_EQ(problem.what(), c.problem);
    }
  }
}

TEST(CByteStream, PeeksWithoutTakingAndReadsAcrossItsBuffer) {
  std::vector<uint8_t> file(3 * CByteStream::kBufferBytes + 5);
  for (size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(i * 7 + i / 256);
  CByteStream stream(Trickle(file));
  // The first piece from the source is a single byte, so Peek must ask again until it has 8. They
  // stay in the stream, and PeekByte still gives the first one.
  std::span<const uint8_t> start = stream.Peek(8);
  ASSERT_EQ(start.size(), 8u);
  EXPECT_TRUE(std::equal(start.begin(), start.end(), file.begin()));
  EXPECT_EQ(stream.PeekByte(), file[0]);
  stream.SkipByte();
  // Sizes below, at and above a direct read and the buffer, then past the end.
  std::vector<uint8_t> read;
  for (size_t size : {size_t{3}, CByteStream::kDirectReadBytes - 1, CByteStream::kDirectReadBytes,
                      CByteStream::kBufferBytes + 17, CByteStream::kBufferBytes * 3}) {
    std::vector<uint8_t> part(size, 0xEE);
    // The last size asks for more than is left, so Read returns a short count and the resize drops
    // the filler.
    part.resize(stream.Read(part.data(), size));
    read.insert(read.end(), part.begin(), part.end());
    // The 1 is the byte passed over by SkipByte; bytes that were only peeked at do not count as
    // taken.
    EXPECT_EQ(stream.Taken(), 1 + read.size());
  }
  EXPECT_TRUE(read == std::vector<uint8_t>(file.begin() + 1, file.end()));
  EXPECT_EQ(stream.PeekByte(), -1);
  EXPECT_EQ(stream.Peek(4).size(), 0u);
}

TEST(CByteStream, SkipsToTheEndFromAnywhere) {
  std::vector<uint8_t> file(2 * CByteStream::kBufferBytes + 3, 5);
  // Starts with nothing read, after one byte, beyond one buffer, and at the end, where there is
  // nothing to skip. Skipped bytes count as taken.
  for (size_t first : {size_t{0}, size_t{1}, CByteStream::kBufferBytes + 1, file.size()}) {
    SCOPED_TRACE(first);
    CByteStream stream(Trickle(file));
    std::vector<uint8_t> part(first);
    ASSERT_EQ(stream.Read(part.data(), first), first);
    stream.SkipToEnd();
    EXPECT_EQ(stream.Taken(), file.size());
    EXPECT_EQ(stream.PeekByte(), -1);
  }
}

TEST(FormatPam, WritesAHeaderThatReadsBack) {
  PnmImage image;
  image.kind = ImageKind::kRgbAlpha;
  image.width = 2;
  image.height = 1;
  image.samples = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint8_t> file = FormatPam(image);
  // Two pixels of four samples make a raster of 8 bytes, so all that precedes the last 8 is the
  // header.
  std::string header(file.begin(), file.end() - 8);
  EXPECT_EQ(header, PamHeader(2, 1, 4, 255, "RGB_ALPHA"));
  PnmImage back = ParsePnm(file);
  EXPECT_EQ(back.kind, image.kind);
  EXPECT_EQ(back.samples, image.samples);
}

TEST(FormatPam, BlackAndWhiteHasMaxvalOne) {
  PnmImage image;
  image.kind = ImageKind::kBlackAndWhite;
  image.width = 3;
  image.height = 1;
  image.samples = {1, 0, 1};
  std::vector<uint8_t> file = FormatPam(image);
  // A bitmap is written unpacked, one byte per pixel, so 3 bytes follow the header. With MAXVAL 1
  // the samples 0 and 1 come back unscaled.
  EXPECT_EQ(std::string(file.begin(), file.end() - 3), PamHeader(3, 1, 1, 1, "BLACKANDWHITE"));
  EXPECT_EQ(ParsePnm(file).samples, image.samples);
}

}  // namespace
