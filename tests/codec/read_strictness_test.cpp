// Which files the codec refuses before the image data and which broken
// ancillary chunks it skips: one crafted file per row, each a single fault.
#include <gtest/gtest.h>

#include "codec_test_files.h"

namespace {

// The test compares only whether the whole image was read, so kFails does not tell which chunk or
// which step refused the file.
enum class Verdict { kFails, kReads };

// One chunk as a row of the table describes it. AddChunk turns it into a builder call, and
// wrongCrc decides which one.
struct TestChunk {
  // The case of the letters carries meaning in PNG: an upper-case first letter marks a critical
  // chunk. That is why the unknown "QUUX" must stop the reader while the unknown "prIv" is
  // skipped.
  std::string type;
  PngBytes data;
  // The default lets C() fill in just the first two members.
  bool wrongCrc = false;
};

// Short on purpose, as the table calls it in nearly every row. The CRC flag keeps its default of
// false.
TestChunk C(std::string type, PngBytes data) { return {std::move(type), std::move(data)}; }
TestChunk WrongCrc(std::string type, PngBytes data) {
  return {std::move(type), std::move(data), true};
}

// The count comes first. Repeat(10, 0) is ten bytes, no multiple of the three that a palette entry
// takes; Repeat(771, 1) is 257 whole entries, one more than a PNG palette may have.
PngBytes Repeat(size_t count, uint8_t value) { return PngBytes(count, value); }

// Other rows depend on the four entries: a tRNS of 5 bytes is one too long, a hIST needs 4 * 2 = 8
// bytes so that 6 are too few, and a bKGD index must lie in 0..3, which 200 does not.
const PngBytes kPalette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};  // four entries
// gAMA holds the gamma times 100000, so this is 0.45455.
const PngBytes kGamma = BigEndian32(45455);
// White point, red, green and blue, each as x and y times 100000: 31270 is 0.3127. Eight values of
// four bytes make 32 bytes, which the row with 31 bytes misses by one.
const PngBytes kChromaticities =
    JoinBytes({BigEndian32(31270), BigEndian32(32900), BigEndian32(64000), BigEndian32(33000),
               BigEndian32(30000), BigEndian32(60000), BigEndian32(15000), BigEndian32(6000)});
const PngBytes kText = TextChunkData("Title", "x");
// The first zero ends the keyword and the second is the compression method, where 0 means deflate.
// The row zTXt_unknown_method changes just that second byte to 1.
const PngBytes kCompressedText = JoinBytes({TextBytes("Title"), {0, 0}, Deflate(TextBytes("x"))});
// Two 32-bit densities and a unit byte, 9 bytes in all; unit 1 means pixels per metre. The row
// with 8 bytes is one short.
const PngBytes kPhysical = JoinBytes({BigEndian32(2835), BigEndian32(2835), {1}});
// Laid out like pHYs, 4 + 4 + 1 bytes, with unit 0 for pixels.
const PngBytes kOffsets = JoinBytes({BigEndian32(1), BigEndian32(1), {0}});
// The year takes two bytes, high byte first: 0x07E8 is 2024. Month, day, hour, minute and second
// follow with one byte each, so the month that tIME_month_13 spoils is the third byte.
const PngBytes kTime = {0x07, 0xE8, 1, 2, 3, 4, 5};
// One 16-bit sample for each of red, green and blue. bKGD has the same layout in an RGB image, so
// bKGD_before_IHDR uses these bytes too.
const PngBytes kRgbTransparency = JoinBytes({BigEndian16(1), BigEndian16(2), BigEndian16(3)});

// An embedded profile of 200 bytes whose own header claims 300.
PngBytes ProfileWithWrongLength() {
  PngBytes profile = Repeat(200, 0);
  const PngBytes length = BigEndian32(300);
  // An ICC profile starts with its own size as a big-endian 32-bit number. The copy overwrites the
  // first four bytes and inserts nothing, so the profile stays 200 bytes long.
  std::copy(length.begin(), length.end(), profile.begin());
  // Profile name, its terminating zero, compression method 0, then the deflated profile. This
  // wrapping is well formed, so the fault lies inside the profile.
  return JoinBytes({TextBytes("icc"), {0, 0}, Deflate(profile)});
}

// A profile of the right length without the ICC signature.
PngBytes ProfileWithoutSignature() {
  // The bytes stay zero apart from the size, also at offset 36, where an ICC profile carries
  // "acsp".
  PngBytes profile = Repeat(200, 0);
  // The size agrees with the real length here, which leaves the signature as the point where this
  // profile differs from ProfileWithWrongLength.
  const PngBytes length = BigEndian32(200);
  std::copy(length.begin(), length.end(), profile.begin());
  return JoinBytes({TextBytes("icc"), {0, 0}, Deflate(profile)});
}

// One file and its expected outcome. BuildFile writes the two lists in the order given, so the
// order of the chunks in a row is their order in the file.
struct StrictnessCase {
  // Becomes the last part of the test's name, so it must be unique and consist of letters, digits
  // and underscores.
  const char* name;
  // Goes into both IHDR and the image data, which therefore agree in every row.
  int colorType;  // of an 8-bit image
  std::vector<TestChunk> beforeIhdr;
  std::vector<TestChunk> afterIhdr;  // the chunks between IHDR and the image data
  Verdict verdict;
};

// The rows that read check that a chunk does no harm, not what became of its content. Similar
// faults can differ in verdict: a second PLTE fails but a second gAMA reads, and gAMA after PLTE
// fails but tRNS before PLTE reads. A whole PLTE in a grey image is skipped, yet one of 10 bytes
// fails there as well. The constants used here must stay above the table, because objects in one
// source file are initialized in the order of their definitions.
const StrictnessCase kCases[] = {
    // Well-formed files of each colour type.
    {"grey", 0, {}, {}, Verdict::kReads},
    {"rgb", 2, {}, {C("gAMA", kGamma), C("tEXt", kText)}, Verdict::kReads},
    {"palette", 3, {}, {C("PLTE", kPalette), C("tRNS", {0, 255})}, Verdict::kReads},
    {"grey_alpha", 4, {}, {}, Verdict::kReads},
    {"rgb_alpha", 6, {}, {C("pHYs", kPhysical)}, Verdict::kReads},
    {"all_ancillary_in_place",
     3,
     {},
     {C("gAMA", kGamma), C("cHRM", kChromaticities), C("sBIT", {8, 8, 8}), C("PLTE", kPalette),
      C("tRNS", {0}), C("bKGD", {1}), C("hIST", Repeat(8, 0)), C("pHYs", kPhysical),
      C("oFFs", kOffsets), C("tIME", kTime), C("tEXt", kText), C("zTXt", kCompressedText)},
     Verdict::kReads},

    // CRCs, critical and ancillary alike.
    {"wrong_crc_tEXt", 2, {}, {WrongCrc("tEXt", kText)}, Verdict::kFails},
    {"wrong_crc_gAMA", 2, {}, {WrongCrc("gAMA", kGamma)}, Verdict::kFails},
    {"wrong_crc_unknown_ancillary", 2, {}, {WrongCrc("prIv", {1, 2, 3})}, Verdict::kFails},
    {"wrong_crc_PLTE", 3, {}, {WrongCrc("PLTE", kPalette)}, Verdict::kFails},

    // Critical chunks out of place or malformed.
    {"second_IHDR", 2, {}, {C("IHDR", IhdrData(kTestWidth, kTestHeight, 8, 2))}, Verdict::kFails},
    {"PLTE_before_IHDR", 3, {C("PLTE", kPalette)}, {C("PLTE", kPalette)}, Verdict::kFails},
    {"second_PLTE", 3, {}, {C("PLTE", kPalette), C("PLTE", kPalette)}, Verdict::kFails},
    {"PLTE_length_10_palette", 3, {}, {C("PLTE", Repeat(10, 0))}, Verdict::kFails},
    {"PLTE_length_10_rgb", 2, {}, {C("PLTE", Repeat(10, 0))}, Verdict::kFails},
    {"PLTE_length_10_grey", 0, {}, {C("PLTE", Repeat(10, 0))}, Verdict::kFails},
    {"palette_without_PLTE", 3, {}, {}, Verdict::kFails},
    {"IEND_before_IDAT", 2, {}, {C("IEND", {})}, Verdict::kFails},
    {"unknown_critical_chunk", 2, {}, {C("QUUX", {1})}, Verdict::kFails},

    // Ancillary chunks whose place is fixed.
    {"gAMA_before_IHDR", 2, {C("gAMA", kGamma)}, {}, Verdict::kFails},
    {"sBIT_before_IHDR", 2, {C("sBIT", {8, 8, 8})}, {}, Verdict::kFails},
    {"cHRM_before_IHDR", 2, {C("cHRM", kChromaticities)}, {}, Verdict::kFails},
    {"gAMA_after_PLTE", 3, {}, {C("PLTE", kPalette), C("gAMA", kGamma)}, Verdict::kFails},
    {"sBIT_after_PLTE", 3, {}, {C("PLTE", kPalette), C("sBIT", {8, 8, 8})}, Verdict::kFails},
    {"cHRM_after_PLTE", 3, {}, {C("PLTE", kPalette), C("cHRM", kChromaticities)}, Verdict::kFails},
    {"gAMA_after_PLTE_rgb", 2, {}, {C("PLTE", kPalette), C("gAMA", kGamma)}, Verdict::kFails},
    {"tRNS_before_IHDR", 2, {C("tRNS", kRgbTransparency)}, {}, Verdict::kFails},
    {"bKGD_before_IHDR", 2, {C("bKGD", kRgbTransparency)}, {}, Verdict::kFails},
    {"pHYs_before_IHDR", 2, {C("pHYs", kPhysical)}, {}, Verdict::kFails},
    {"oFFs_before_IHDR", 2, {C("oFFs", kOffsets)}, {}, Verdict::kFails},
    {"hIST_before_PLTE", 3, {}, {C("hIST", Repeat(8, 0)), C("PLTE", kPalette)}, Verdict::kFails},
    {"hIST_without_PLTE", 2, {}, {C("hIST", Repeat(8, 0))}, Verdict::kFails},
    {"tIME_before_IHDR", 2, {C("tIME", kTime)}, {}, Verdict::kFails},
    {"tEXt_before_IHDR", 2, {C("tEXt", kText)}, {}, Verdict::kFails},
    {"zTXt_before_IHDR", 2, {C("zTXt", kCompressedText)}, {}, Verdict::kFails},
    {"tRNS_grey_alpha", 4, {}, {C("tRNS", BigEndian16(7))}, Verdict::kFails},
    {"tRNS_rgb_alpha", 6, {}, {C("tRNS", kRgbTransparency)}, Verdict::kFails},

    // Broken or non-conforming metadata that the module does not use: skipped.
    {"unknown_ancillary_chunk", 2, {}, {C("prIv", {1, 2, 3})}, Verdict::kReads},
    {"gAMA_of_3_bytes", 2, {}, {C("gAMA", {0, 1, 2})}, Verdict::kReads},
    {"gAMA_of_0", 2, {}, {C("gAMA", BigEndian32(0))}, Verdict::kReads},
    {"second_gAMA", 2, {}, {C("gAMA", kGamma), C("gAMA", kGamma)}, Verdict::kReads},
    {"tRNS_rgb_of_4_bytes", 2, {}, {C("tRNS", {0, 1, 0, 2})}, Verdict::kReads},
    {"tRNS_grey_of_3_bytes", 0, {}, {C("tRNS", {0, 1, 2})}, Verdict::kReads},
    {"tRNS_longer_than_palette",
     3,
     {},
     {C("PLTE", kPalette), C("tRNS", Repeat(5, 0))},
     Verdict::kReads},
    {"tRNS_before_PLTE", 3, {}, {C("tRNS", {0}), C("PLTE", kPalette)}, Verdict::kReads},
    {"second_tRNS", 3, {}, {C("PLTE", kPalette), C("tRNS", {0}), C("tRNS", {0})}, Verdict::kReads},
    {"iCCP_length_mismatch", 2, {}, {C("iCCP", ProfileWithWrongLength())}, Verdict::kReads},
    {"iCCP_not_a_profile", 2, {}, {C("iCCP", ProfileWithoutSignature())}, Verdict::kReads},
    {"sRGB_then_iCCP",
     2,
     {},
     {C("sRGB", {0}), C("iCCP", ProfileWithoutSignature())},
     Verdict::kReads},
    {"iCCP_then_sRGB",
     2,
     {},
     {C("iCCP", ProfileWithWrongLength()), C("sRGB", {0})},
     Verdict::kReads},
    {"second_sRGB", 2, {}, {C("sRGB", {0}), C("sRGB", {0})}, Verdict::kReads},
    {"sRGB_intent_9", 2, {}, {C("sRGB", {9})}, Verdict::kReads},
    {"cHRM_invalid", 2, {}, {C("cHRM", Repeat(32, 0))}, Verdict::kReads},
    {"cHRM_of_31_bytes", 2, {}, {C("cHRM", Repeat(31, 1))}, Verdict::kReads},
    {"second_cHRM",
     2,
     {},
     {C("cHRM", kChromaticities), C("cHRM", kChromaticities)},
     Verdict::kReads},
    {"sBIT_0", 2, {}, {C("sBIT", {0, 8, 8})}, Verdict::kReads},
    {"sBIT_above_depth", 2, {}, {C("sBIT", {9, 8, 8})}, Verdict::kReads},
    {"sBIT_of_2_bytes", 2, {}, {C("sBIT", {8, 8})}, Verdict::kReads},
    {"bKGD_of_2_bytes_rgb", 2, {}, {C("bKGD", {0, 1})}, Verdict::kReads},
    {"bKGD_index_outside_palette", 3, {}, {C("PLTE", kPalette), C("bKGD", {200})}, Verdict::kReads},
    {"bKGD_before_PLTE", 3, {}, {C("bKGD", {1}), C("PLTE", kPalette)}, Verdict::kReads},
    {"hIST_of_3_entries", 3, {}, {C("PLTE", kPalette), C("hIST", Repeat(6, 0))}, Verdict::kReads},
    {"pHYs_of_8_bytes", 2, {}, {C("pHYs", Repeat(8, 1))}, Verdict::kReads},
    {"oFFs_of_8_bytes", 2, {}, {C("oFFs", Repeat(8, 1))}, Verdict::kReads},
    {"sCAL_unit_3", 2, {}, {C("sCAL", {3, '1', 0, '1'})}, Verdict::kReads},
    {"sCAL_not_a_number", 2, {}, {C("sCAL", {1, 'x', 0, '1'})}, Verdict::kReads},
    {"pCAL_parameter_count",
     2,
     {},
     {C("pCAL", JoinBytes({TextBytes("cal"),
                           {0},
                           BigEndian32(0),
                           BigEndian32(1),
                           {0, 1},
                           TextBytes("u"),
                           {0},
                           TextBytes("1")}))},
     Verdict::kReads},
    {"tIME_of_6_bytes", 2, {}, {C("tIME", {0x07, 0xE8, 1, 2, 3, 4})}, Verdict::kReads},
    {"tIME_month_13", 2, {}, {C("tIME", {0x07, 0xE8, 13, 2, 3, 4, 5})}, Verdict::kReads},
    {"iTXt_empty_keyword",
     2,
     {},
     {C("iTXt", JoinBytes({{0, 0, 0, 0, 0}, TextBytes("text")}))},
     Verdict::kReads},
    {"iTXt_keyword_of_80",
     2,
     {},
     {C("iTXt", JoinBytes({Repeat(80, 'k'), {0, 0, 0, 0, 0}}))},
     Verdict::kReads},
    {"zTXt_not_decompressing",
     2,
     {},
     {C("zTXt", JoinBytes({TextBytes("Title"), {0, 0, 1, 2, 3}}))},
     Verdict::kReads},
    {"zTXt_unknown_method",
     2,
     {},
     {C("zTXt", JoinBytes({TextBytes("Title"), {0, 1}, Deflate(TextBytes("x"))}))},
     Verdict::kReads},
    {"PLTE_in_grey_image", 0, {}, {C("PLTE", kPalette)}, Verdict::kReads},
    {"PLTE_of_257_entries_rgb", 2, {}, {C("PLTE", Repeat(771, 1))}, Verdict::kReads},
    // Longer than libpng buffers: refused at its header, as with benign errors off.
    {"text_longer_than_the_chunk_limit", 2, {}, {C("tEXt", Repeat(8000001, 'a'))},
     Verdict::kFails},
};

void AddChunk(CPngBuilder& builder, const TestChunk& chunk) {
  if (chunk.wrongCrc) {
    builder.ChunkWithWrongCrc(chunk.type, chunk.data);
  } else {
    builder.Chunk(chunk.type, chunk.data);
  }
}

// Everything besides the row's own chunks is the same valid frame: IHDR, image data, IEND. A chunk
// from a row is added to that frame and replaces none of it, so IEND_before_IDAT has a second IEND
// at its end.
PngBytes BuildFile(const StrictnessCase& c) {
  CPngBuilder builder;
  for (const TestChunk& chunk : c.beforeIhdr) AddChunk(builder, chunk);
  builder.Ihdr(kTestWidth, kTestHeight, 8, c.colorType);
  for (const TestChunk& chunk : c.afterIhdr) AddChunk(builder, chunk);
  // The image data gets the same size, depth and colour type as the IHDR above, so that a refusal
  // comes from the row's chunks.
  builder.Idat(ZeroImageData(kTestWidth, kTestHeight, 8, c.colorType)).Iend();
  return builder.Bytes();
}

// GoogleTest finds this by the argument's namespace, so it must stay in the same one as
// StrictnessCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const StrictnessCase& c, std::ostream* os) { *os << c.name; }

class ReadStrictnessTest : public testing::TestWithParam<StrictnessCase> {};

TEST_P(ReadStrictnessTest, GivesItsVerdict) {
  const StrictnessCase& c = GetParam();
  // Comparing two booleans covers both directions: a file read against expectation fails the test
  // just as a refused one does.
  EXPECT_EQ(ReadsWholeImage(BuildFile(c)), c.verdict == Verdict::kReads);
  // Holds after either verdict: a refused file must not leave an exception object behind.
  EXPECT_EQ(CException::LiveObjects(), 0);
}

INSTANTIATE_TEST_SUITE_P(Chunks, ReadStrictnessTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StrictnessCase>& info) {
                           // GoogleTest appends this to the test's name, as in
                           // Chunks/ReadStrictnessTest.GivesItsVerdict/grey, so a single row can
                           // be picked with a filter.
                           return std::string(info.param.name);
                         });

}  // namespace
