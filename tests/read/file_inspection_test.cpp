// GetPngFileData on crafted files: every field of the record, the resolution
// rule, the text keywords, transparency of each colour type, failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "codec/header_limits.h"
#include "framework/exceptions.h"
#include "inspection_test_files.h"
#include "platform/fault_injection.h"
#include "records/host_data_type.h"

namespace {

// Width and height differ, so a record with the two swapped fails.
constexpr uint32_t kWidth = 7;
constexpr uint32_t kHeight = 5;
// Four entries of three bytes, red, green and blue. The first is (10, 20, 30), and the palette
// cases below expect a colour count of 4 from it.
const PngBytes kPalette = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};

// The type is a borrowed pointer, given as a string literal in the tables here; the data is owned.
struct Chunk {
  const char* type;
  PngBytes data;
};

// Puts chunks between IHDR and IDAT in the order given, so a caller lists PLTE before tRNS as PNG
// requires. The interlace flag goes to the image data as well as the header, because interlacing
// changes how many bytes the rows take. Chunks in afterImage follow the image data.
PngBytes ImageFile(int colorType, int bitDepth, const std::vector<Chunk>& chunks, int interlace = 0,
                   const std::vector<Chunk>& afterImage = {}) {
  CPngBuilder builder;
  builder.Ihdr(kWidth, kHeight, bitDepth, colorType, interlace);
  for (const Chunk& chunk : chunks) builder.Chunk(chunk.type, chunk.data);
  builder.Idat(ZeroImageData(kWidth, kHeight, bitDepth, colorType, interlace != 0));
  for (const Chunk& chunk : afterImage) builder.Chunk(chunk.type, chunk.data);
  return builder.Iend().Bytes();
}

// Sets or clears FIO_DISPLAY_DPI for one test.
class CDisplayDpi {
 public:
  // Null unsets the variable instead of leaving the surrounding value, so a case does not depend
  // on the environment the tests are started in.
  explicit CDisplayDpi(const char* value) {
    // Copied into a string before the variable changes, since the pointer from getenv may not
    // survive setenv or unsetenv.
    if (const char* previous = std::getenv("FIO_DISPLAY_DPI")) m_previous = previous;
    if (value != nullptr) {
      setenv("FIO_DISPLAY_DPI", value, 1);
    } else {
      unsetenv("FIO_DISPLAY_DPI");
    }
  }
  // Puts back the value found at construction, or unsets the variable if there was none, so the
  // next test sees the environment as it was.
  ~CDisplayDpi() {
    if (m_previous) {
      setenv("FIO_DISPLAY_DPI", m_previous->c_str(), 1);
    } else {
      unsetenv("FIO_DISPLAY_DPI");
    }
  }

 private:
  // Empty means the variable was not set, which is kept apart from one set to an empty text.
  std::optional<std::string> m_previous;
};

TEST(FileInspectionTest, FillsEveryFixedFieldAndNothingElse) {
  CTempPngFile file(ImageFile(2, 8, {}));
  LONG end = 0;
  HGLOBAL handle = InspectPath(file.Path(), &end);
  ASSERT_NE(handle, nullptr);
  // Read before the handle goes to CReturnedRecord, so the lock count is the one the inspection
  // left.
  EXPECT_EQ(GlobalFlags(handle) & GMEM_LOCKCOUNT, 0u) << "returned unlocked";
  CReturnedRecord record(handle);
  ASSERT_TRUE(record.Exists());
  EXPECT_EQ(GlobalSize(handle), FileData::kSize);
  // 8 bytes of signature, 25 of IHDR (length 4, type 4, data 13, CRC 4) and 8 for the length and
  // type of IDAT: the position is 41, just before the image data.
  EXPECT_EQ(end, 8 + 25 + 8) << "left after the first IDAT header";

  EXPECT_EQ(record.Get<FileData::PresetWord560>(), 1);
  EXPECT_EQ(record.Get<FileData::PresetWord562>(), 1);
  EXPECT_EQ(record.Get<FileData::PresetLong564>(), 0);
  EXPECT_EQ(record.Get<FileData::FileSize>(), 0u);
  EXPECT_EQ(record.Get<FileData::Readable>(), 1);
  EXPECT_EQ(record.Get<FileData::PresetLong576>(), 0);
  EXPECT_EQ(record.Get<FileData::PresetLong580>(), 10);
  EXPECT_EQ(record.Get<FileData::PresetLong584>(), 3);
  // Three channels of 8 bits.
  EXPECT_EQ(record.Get<FileData::BitsPerPixel>(), 24);
  EXPECT_EQ(record.Get<FileData::Width>(), static_cast<int32_t>(kWidth));
  EXPECT_EQ(record.Get<FileData::Height>(), static_cast<int32_t>(kHeight));
  EXPECT_EQ(record.Get<FileData::DataType>(), HDT_RGB24);
  EXPECT_EQ(record.Get<FileData::Palette>(), 0u);
  EXPECT_EQ(record.Get<FileData::PresetLong616>(), 0);
  EXPECT_EQ(record.Get<FileData::PresetWord682>(), 0);
  EXPECT_EQ(record.Get<FileData::ExtensionSize>(), 2060);
  EXPECT_EQ(record.Get<FileData::PresetLong692>(), -1);
  EXPECT_EQ(record.Get<FileData::PresetLong696>(), 0);
  EXPECT_EQ(record.Get<FileData::PresetLong704>(), 0);
  EXPECT_EQ(record.Get<FileData::PresetLong708>(), 0);
  EXPECT_EQ(record.Get<FileData::HasAlpha>(), 0);
  EXPECT_EQ(record.Get<FileData::TransparentColorValid>(), 0);
  EXPECT_EQ(record.Get<TransparencyTable::Count>(), 0);
  // An image without a palette counts one colour, even when no transparency is given and Count is
  // 0.
  EXPECT_EQ(record.Get<TransparencyTable::ColorCount>(), 1);
  EXPECT_EQ(record.Get<FileData::Interlaced>(), 0);

  // The areas the module does not fill are zero, every byte of them.
  struct Area {
    SIZE_T offset, width;
  };
  const Area zeroAreas[] = {
      {FileData::HostLong0::offset, FileData::HostLong0::width},
      {FileData::FilePath::offset, FileData::FilePath::width},
      {FileData::AuthorText::offset, FileData::AuthorText::width},
      {FileData::SoftwareText::offset, FileData::SoftwareText::width},
      {FileData::DescriptionText::offset, FileData::DescriptionText::width},
      {FileData::HostArea620::offset, FileData::HostArea620::width},
      {FileData::PresetBlock648::offset, FileData::PresetBlock648::width},
      {FileData::HostArea664::offset, FileData::HostArea664::width},
      {FileData::HostLong688::offset, FileData::HostLong688::width},
      {FileData::HostLong700::offset, FileData::HostLong700::width},
      {FileData::TransparentRed::offset, 3},
      {FileData::HostArea720::offset, FileData::HostArea720::width},
      {TransparencyTable::kEntriesOffset, TransparencyTable::kEntryCount * 8},
  };
  // Checked byte by byte, so a failure names the exact offset of a stray value.
  for (const Area& area : zeroAreas) {
    for (SIZE_T i = 0; i < area.width; ++i) {
      EXPECT_EQ(record.View().GetAt<uint8_t>(area.offset + i), 0) << area.offset << "+" << i;
    }
  }
}

// The expected values are whole dots per inch; the test multiplies them by 10000 before comparing
// them with the record.
struct ResolutionCase {
  const char* name;
  std::optional<PngBytes> physical;
  const char* displayDpi;  // FIO_DISPLAY_DPI, or unset
  int32_t xDpi;
  int32_t yDpi;
};

// Nine bytes: two big-endian pixel counts of four bytes each and the unit, where 1 means metre and
// 0 gives only the aspect ratio.
PngBytes Phys(uint32_t x, uint32_t y, uint8_t unit) {
  return JoinBytes({BigEndian32(x), BigEndian32(y), {unit}});
}

// A usable pHYs in metres comes first, then FIO_DISPLAY_DPI, then 72. Pixels per metre times
// 0.0254 are rounded to the nearest: 3937 gives 99.9998, so 100, and 3917 gives 99.49, so 99. At
// the limit 8454665 gives 214748, while 8454666 rounds to 214749, and 2147490000 no longer fits a
// signed 32-bit field. One axis too large discards both; a zero is kept as 0 and does not fall
// back.
const ResolutionCase kResolutionCases[] = {
    {"no_pHYs_no_display", std::nullopt, nullptr, 72, 72},
    {"no_pHYs_display_96", std::nullopt, "96", 96, 96},
    {"unit_0_no_display", Phys(2835, 3780, 0), nullptr, 72, 72},
    {"unit_0_display_96x120", Phys(2835, 3780, 0), "96x120", 96, 120},
    {"invalid_display_value", std::nullopt, "many", 72, 72},
    {"metres_72_96", Phys(2835, 3780, 1), "150", 72, 96},
    {"written_96_300", Phys(3780, 11811, 1), nullptr, 96, 300},
    {"written_150_600", Phys(5906, 23622, 1), nullptr, 150, 600},
    {"rounded_to_nearest", Phys(3937, 3917, 1), nullptr, 100, 99},
    {"half_rounds_up", Phys(2500, 2499, 1), nullptr, 64, 63},  // 63.5 and 63.47
    {"zero_pixels_per_metre", Phys(0, 1, 1), nullptr, 0, 0},
    // The most that times 10000 fits the record's 32 bits: 214748 dots per inch.
    {"most_the_record_holds", Phys(8454665, 8454665, 1), nullptr, 214748, 214748},
    {"too_many_x_is_no_pHYs", Phys(0x7FFFFFFF, 2835, 1), "96x120", 96, 120},
    {"one_more_is_no_pHYs", Phys(2835, 8454666, 1), nullptr, 72, 72},
    {"all_bits_is_no_pHYs", Phys(0xFFFFFFFF, 100, 1), nullptr, 72, 72},
    {"pHYs_of_wrong_length", PngBytes{0, 0, 0x0B, 0x13, 1}, "96x120", 96, 120},
};

class ResolutionTest : public testing::TestWithParam<ResolutionCase> {};
// Googletest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const ResolutionCase& c, std::ostream* os) { *os << c.name; }

TEST_P(ResolutionTest, StoresDotsPerInchTimes10000) {
  const ResolutionCase& c = GetParam();
  // In place before the inspection starts and undone when the test body ends.
  CDisplayDpi display(c.displayDpi);
  std::vector<Chunk> chunks;
  // Without physical the file has no pHYs at all, which is a different case from one whose chunk
  // is malformed.
  if (c.physical) chunks.push_back({"pHYs", *c.physical});
  CReturnedRecord record(InspectBytes(ImageFile(0, 8, chunks)));
  ASSERT_TRUE(record.Exists());
  EXPECT_EQ(record.Get<FileData::XResolution>(), c.xDpi * 10000);
  EXPECT_EQ(record.Get<FileData::YResolution>(), c.yDpi * 10000);
}

// The case's name becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Physical, ResolutionTest, testing::ValuesIn(kResolutionCases),
                         [](const testing::TestParamInfo<ResolutionCase>& info) {
                           return std::string(info.param.name);
                         });

// The three expected texts are bytes of the code page, as the record stores them; an empty one
// means the field stays empty.
struct TextCase {
  const char* name;
  std::vector<Chunk> chunks;
  // Written after IDAT. The inspection stops at the first IDAT header, so these chunks never reach
  // the record.
  std::vector<Chunk> afterImage;
  std::string author, software, description;
};

Chunk Text(const char* keyword, const std::string& text) {
  return {"tEXt", TextChunkData(keyword, text)};
}
// After the keyword come its terminating zero and the compression method 0, then the deflated
// text.
Chunk CompressedText(const char* keyword, const std::string& text) {
  return {"zTXt", JoinBytes({TextBytes(keyword), {0, 0}, Deflate(TextBytes(text))})};
}
// The five zeros are the keyword's end, the compression flag (not compressed), the compression
// method, an empty language tag and an empty translated keyword. The text itself is UTF-8, unlike
// that of the two chunk types above.
Chunk InternationalText(const char* keyword, const std::string& text) {
  return {"iTXt", JoinBytes({TextBytes(keyword), {0, 0, 0, 0, 0}, TextBytes(text)})};
}

// Longer than the 250 characters the description field keeps, so the cut shows.
const std::string kLong(300, 'd');

// Keywords match as a whole and in any case, and a later chunk for the same field replaces an
// earlier one, whichever of the three chunk types it is. Author keeps 3 characters, software 40
// and description 250. International text is converted to the code page: a character without a
// code becomes one question mark. Malformed input gives one for a cut form and one for each byte
// of an overlong form or a surrogate, so C0 AF gives two and ED A0 80 three.
const TextCase kTextCases[] = {
    {"none", {}, {}, "", "", ""},
    {"all_three",
     {Text("Author", "Ann"), Text("Software", "Paint"), Text("Description", "A view")},
     {},
     "Ann",
     "Paint",
     "A view"},
    {"author_in_capitals_cut_to_3", {Text("AUTHOR", "Somebody")}, {}, "Som", "", ""},
    {"keyword_any_case", {Text("sOfTwArE", "x"), Text("description", "y")}, {}, "", "x", "y"},
    {"description_cut_to_250", {Text("Description", kLong)}, {}, "", "", kLong.substr(0, 250)},
    {"software_cut_to_40",
     {Text("Software", std::string(41, 's'))},
     {},
     "",
     std::string(40, 's'),
     ""},
    {"later_software_wins",
     {Text("Software", "first"), Text("Software", "second")},
     {},
     "",
     "second",
     ""},
    {"compressed_read_later_wins",
     {Text("Software", "plain"), CompressedText("Software", "packed")},
     {},
     "",
     "packed",
     ""},
    {"compressed_latin1_as_it_is",
     {CompressedText("Description", "caf\xe9")},
     {},
     "",
     "",
     "caf\xe9"},
    {"international_read", {InternationalText("Author", "Ann")}, {}, "Ann", "", ""},
    {"international_later_wins",
     {InternationalText("Software", "first"), Text("Software", "second"),
      InternationalText("Software", "third")},
     {},
     "",
     "third",
     ""},
    // U+2013 and U+00E9: 0x96 and 0xE9 of the code page.
    {"international_to_code_page",
     {InternationalText("Description", "Holiday \xe2\x80\x93 caf\xc3\xa9")},
     {},
     "",
     "",
     "Holiday \x96 caf\xe9"},
    // U+65E5 U+672C, U+1F600: no code; U+0081: the unassigned byte 0x81.
    {"international_beyond_code_page",
     {InternationalText("Description", "\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 \xc2\x81")},
     {},
     "",
     "",
     "?? ? \x81"},
    // A stray continuation, a cut form, an overlong form and a surrogate.
    {"international_malformed",
     {InternationalText("Description",
                        "a\x80"
                        "b\xc3 c\xc0\xaf"
                        "d\xed\xa0\x80"
                        "e")},
     {},
     "",
     "",
     "a?b? c??d???e"},
    {"international_compressed",
     {{"iTXt", JoinBytes({TextBytes("Author"), {0, 1, 0, 0, 0}, Deflate(TextBytes("Bea"))})}},
     {},
     "Bea",
     "",
     ""},
    {"international_cut_to_250_characters",
     {InternationalText("Description",
                        [] {
                          std::string text;
                          // Each character takes two bytes of UTF-8, 600 in all, and one byte in
                          // the code page. The expected 250 characters show that the cut comes
                          // after the conversion; cutting the input at 250 bytes would leave 125.
                          for (int i = 0; i < 300; ++i) text += "\xc3\xa9";
                          return text;
                        }())},
     {},
     "",
     "",
     std::string(250, '\xe9')},
    {"after_image_data_unseen", {}, {Text("Software", "late")}, "", "", ""},
    {"other_keywords_ignored",
     {Text("Authors", "x"), Text("Title", "y"), Text("Autho", "z")},
     {},
     "",
     "",
     ""},
    {"empty_text", {Text("Author", "")}, {}, "", "", ""},
};

class TextFieldsTest : public testing::TestWithParam<TextCase> {};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

TEST_P(TextFieldsTest, KeepsTheKeywordsTexts) {
  const TextCase& c = GetParam();
  // Colour type 2 needs no palette, so the file's chunks are only those of the case.
  CReturnedRecord record(InspectBytes(ImageFile(2, 8, c.chunks, 0, c.afterImage)));
  ASSERT_TRUE(record.Exists());
  EXPECT_EQ(record.Text<FileData::AuthorText>(), c.author);
  EXPECT_EQ(record.Text<FileData::SoftwareText>(), c.software);
  EXPECT_EQ(record.Text<FileData::DescriptionText>(), c.description);
}

INSTANTIATE_TEST_SUITE_P(Keywords, TextFieldsTest, testing::ValuesIn(kTextCases),
                         [](const testing::TestParamInfo<TextCase>& info) {
                           return std::string(info.param.name);
                         });

struct TransparencyCase {
  const char* name;
  int colorType;
  int bitDepth;
  std::vector<Chunk> chunks;
  // Count is the number of table entries filled, colorCount the palette's size or 1 without a
  // palette. With transparent empty, the valid flag and the three colour bytes are expected to be
  // 0.
  int32_t count;
  int32_t colorCount;
  std::optional<COLORREF> transparent;
};

// In a palette the first entry with alpha 0 is the transparent colour: {128, 0, 0} picks entry 1,
// RGB(40, 50, 60). A tRNS longer than the palette is ignored. For RGB the high bytes count if one
// of them is nonzero, so 0012 0034 5600 gives (0, 0, 0x56); if all are zero the low bytes are
// taken. Grey of 2 bits is scaled by 85 (2 gives 170), of 4 bits by 17 (15 gives 255); 1 bit stays
// as it is, and 16 bits keep the high byte.
const TransparencyCase kTransparencyCases[] = {
    {"palette_without_tRNS", 3, 8, {{"PLTE", kPalette}}, 0, 0 + 4, std::nullopt},
    {"palette_alpha_128_0_0",
     3,
     8,
     {{"PLTE", kPalette}, {"tRNS", {128, 0, 0}}},
     4,
     4,
     RGB(40, 50, 60)},
    {"palette_no_zero_alpha", 3, 8, {{"PLTE", kPalette}, {"tRNS", {255, 1}}}, 4, 4, std::nullopt},
    {"palette_4_bit", 3, 4, {{"PLTE", kPalette}, {"tRNS", {9, 9, 9, 0}}}, 4, 4, RGB(100, 110, 120)},
    {"palette_tRNS_longer_than_palette",
     3,
     8,
     {{"PLTE", kPalette}, {"tRNS", PngBytes(5, 0)}},
     0,
     4,
     std::nullopt},
    {"rgb_high_bytes",
     2,
     8,
     {{"tRNS", JoinBytes({BigEndian16(0x1200), BigEndian16(0x3400), BigEndian16(0x5600)})}},
     1,
     1,
     RGB(0x12, 0x34, 0x56)},
    {"rgb_low_bytes_only",
     2,
     8,
     {{"tRNS", JoinBytes({BigEndian16(0x0012), BigEndian16(0x0034), BigEndian16(0x5600)})}},
     1,
     1,
     RGB(0, 0, 0x56)},
    {"rgb_low_bytes_as_the_standard_has_them",
     2,
     8,
     {{"tRNS", JoinBytes({BigEndian16(0x0012), BigEndian16(0x0034), BigEndian16(0x0056)})}},
     1,
     1,
     RGB(0x12, 0x34, 0x56)},
    {"rgb_16_bit",
     2,
     16,
     {{"tRNS", JoinBytes({BigEndian16(0xABCD), BigEndian16(0x0102), BigEndian16(0xFFFF)})}},
     1,
     1,
     RGB(0xAB, 0x01, 0xFF)},
    {"rgb_tRNS_of_4_bytes", 2, 8, {{"tRNS", PngBytes(4, 1)}}, 0, 1, std::nullopt},
    {"grey_1_bit", 0, 1, {{"tRNS", BigEndian16(1)}}, 1, 1, RGB(1, 1, 1)},
    {"grey_2_bit_scaled", 0, 2, {{"tRNS", BigEndian16(2)}}, 1, 1, RGB(170, 170, 170)},
    {"grey_4_bit_scaled", 0, 4, {{"tRNS", BigEndian16(15)}}, 1, 1, RGB(255, 255, 255)},
    {"grey_200", 0, 8, {{"tRNS", BigEndian16(200)}}, 1, 1, RGB(200, 200, 200)},
    {"grey_16_bit_high_byte", 0, 16, {{"tRNS", BigEndian16(0x1234)}}, 1, 1, RGB(0x12, 0x12, 0x12)},
    {"grey_without_tRNS", 0, 8, {}, 0, 1, std::nullopt},
    {"grey_alpha", 4, 8, {}, 0, 1, std::nullopt},
    {"rgb_with_suggested_palette", 2, 8, {{"PLTE", kPalette}}, 0, 1, std::nullopt},
};

class TransparencyTest : public testing::TestWithParam<TransparencyCase> {};
void PrintTo(const TransparencyCase& c, std::ostream* os) { *os << c.name; }

TEST_P(TransparencyTest, FillsTableAndTransparentColor) {
  const TransparencyCase& c = GetParam();
  CReturnedRecord record(InspectBytes(ImageFile(c.colorType, c.bitDepth, c.chunks)));
  ASSERT_TRUE(record.Exists());
  const CRecordView view = record.View();
  EXPECT_EQ(view.Get<TransparencyTable::Count>(), c.count);
  EXPECT_EQ(view.Get<TransparencyTable::ColorCount>(), c.colorCount);
  EXPECT_EQ(view.Get<FileData::TransparentColorValid>(), c.transparent ? 1 : 0);
  // Black stands in for no colour, so the three bytes are compared with 0 and only the valid flag
  // tells this from a black transparent colour.
  const COLORREF transparent = c.transparent.value_or(0);
  EXPECT_EQ(view.Get<FileData::TransparentRed>(), GetRValue(transparent));
  EXPECT_EQ(view.Get<FileData::TransparentGreen>(), GetGValue(transparent));
  EXPECT_EQ(view.Get<FileData::TransparentBlue>(), GetBValue(transparent));
  // With a palette, a tRNS fills the table with all the palette's colours, each at opacity 255
  // whatever its alpha: {128, 0, 0} still expects 255 four times. The alpha shows only in the
  // choice of the transparent colour. Without a palette there is one entry, the transparent colour
  // at opacity 0.
  if (c.colorType == 3 && c.count > 0) {
    for (int32_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(TransparencyTable::GetEntryColor(view, i),
                RGB(kPalette[3 * i], kPalette[3 * i + 1], kPalette[3 * i + 2]))
          << i;
      EXPECT_EQ(TransparencyTable::GetEntryOpacity(view, i), 255) << i;
    }
  } else if (c.count > 0) {
    EXPECT_EQ(TransparencyTable::GetEntryColor(view, 0), transparent);
    EXPECT_EQ(TransparencyTable::GetEntryOpacity(view, 0), 0);
  }
  // Entries beyond count are never written.
  for (int32_t i = std::max(c.count, 0); i < TransparencyTable::kEntryCount; ++i) {
    EXPECT_EQ(TransparencyTable::GetEntryColor(view, i), 0u) << i;
    EXPECT_EQ(TransparencyTable::GetEntryOpacity(view, i), 0) << i;
  }
  // Only colour type 3 yields a palette handle. The PLTE that an RGB file may carry as a
  // suggestion does not.
  EXPECT_EQ(record.Get<FileData::Palette>() != 0, c.colorType == 3);
}

INSTANTIATE_TEST_SUITE_P(ColorTypes, TransparencyTest, testing::ValuesIn(kTransparencyCases),
                         [](const testing::TestParamInfo<TransparencyCase>& info) {
                           return std::string(info.param.name);
                         });

// The chunk lengths are those valid for RGB (6 bytes) and grey (2 bytes), so the refusal is due to
// the alpha channel and not to a wrong length. PNG forbids tRNS for colour types 4 and 6.
TEST(FileInspectionTest, RefusesTransparencyBesideAnAlphaChannel) {
  EXPECT_EQ(InspectBytes(ImageFile(6, 8, {{"tRNS", PngBytes(6, 0)}})), nullptr);
  EXPECT_EQ(InspectBytes(ImageFile(4, 8, {{"tRNS", PngBytes(2, 0)}})), nullptr);
  EXPECT_EQ(CException::LiveObjects(), 0);
}

// With 2 bits per pixel the four entries are exactly as many as the pixels can address.
TEST(FileInspectionTest, PaletteHoldsThePlteEntries) {
  CReturnedRecord record(InspectBytes(ImageFile(3, 2, {{"PLTE", kPalette}})));
  ASSERT_TRUE(record.Exists());
  ASSERT_NE(record.Palette(), nullptr);
  PALETTEENTRY entries[5] = {};
  // Five entries are asked for, so a palette padded beyond the four of PLTE would return more than
  // 4.
  ASSERT_EQ(GetPaletteEntries(record.Palette(), 0, 5, entries), 4u) << "as many as PLTE has";
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(entries[i].peRed, kPalette[3 * i]);
    EXPECT_EQ(entries[i].peGreen, kPalette[3 * i + 1]);
    EXPECT_EQ(entries[i].peBlue, kPalette[3 * i + 2]);
    EXPECT_EQ(entries[i].peFlags, 0);
  }
}

struct DataTypeCase {
  int colorType;
  int bitDepth;
  int interlace;
  uint32_t dataType;
  int32_t bitsPerPixel;
  int32_t hasAlpha;
};

// Grey of 2 or 16 bits is described as 8 bits, and 16-bit RGB as 24. A 1-bit palette image has the
// type HDT_INDEX4 but still 8 bits per pixel. Alpha is not counted in the bits: colour type 6
// gives 24 with hasAlpha 1.
const DataTypeCase kDataTypeCases[] = {
    {0, 1, 0, HDT_BW1, 1, 0},     {0, 2, 1, HDT_GRAY8, 8, 0},  {0, 16, 1, HDT_GRAY8, 8, 0},
    {2, 16, 0, HDT_RGB24, 24, 0}, {3, 1, 0, HDT_INDEX4, 8, 0}, {3, 8, 1, HDT_INDEX8, 8, 0},
    {4, 16, 0, HDT_GRAY8, 8, 1},  {6, 8, 1, HDT_RGB24, 24, 1},
};

TEST(FileInspectionTest, DescribesDataTypeAlphaAndInterlace) {
  for (const DataTypeCase& c : kDataTypeCases) {
    std::vector<Chunk> chunks;
    // PNG requires a PLTE for colour type 3, and without it the file would be refused before its
    // type is described.
    if (c.colorType == 3) chunks.push_back({"PLTE", kPalette});
    CReturnedRecord record(InspectBytes(ImageFile(c.colorType, c.bitDepth, chunks, c.interlace)));
    ASSERT_TRUE(record.Exists()) << c.colorType << "/" << c.bitDepth;
    EXPECT_EQ(record.Get<FileData::DataType>(), c.dataType) << c.colorType << "/" << c.bitDepth;
    EXPECT_EQ(record.Get<FileData::BitsPerPixel>(), c.bitsPerPixel);
    EXPECT_EQ(record.Get<FileData::HasAlpha>(), c.hasAlpha);
    EXPECT_EQ(record.Get<FileData::Interlaced>(), c.interlace);
  }
}

// The widest image a 32-bit libpng gives rows to, and the tallest PNG allows,
// on every target; one pixel wider is refused on every target.
TEST(FileInspectionTest, AcceptsTheLargestDimensionsEveryTargetReads) {
  CPngBuilder widest;
  // The image data is that of a single pixel: the inspection ends at the IDAT header, so the huge
  // size is only read from IHDR and no rows are needed.
  widest.Ihdr(kMaxImageWidth, 0x7FFFFFFF, 8, 6).Idat(ZeroImageData(1, 1, 8, 6)).Iend();
  CReturnedRecord record(InspectBytes(widest.Bytes()));
  ASSERT_TRUE(record.Exists());
  EXPECT_EQ(record.Get<FileData::Width>(), int32_t{kMaxImageWidth});
  EXPECT_EQ(record.Get<FileData::Height>(), 0x7FFFFFFF);
  // The height is 1 here, so the width alone is the reason for the refusal. The second width is
  // the largest PNG allows.
  for (uint32_t width : {kMaxImageWidth + 1, uint32_t{0x7FFFFFFF}}) {
    SCOPED_TRACE(width);
    CPngBuilder wider;
    wider.Ihdr(width, 1, 8, 6).Idat(ZeroImageData(1, 1, 8, 6)).Iend();
    EXPECT_EQ(InspectBytes(wider.Bytes()), nullptr);
  }
  EXPECT_EQ(CException::LiveObjects(), 0);
}

TEST(FileInspectionTest, RefusesWhatIsNotAPngFile) {
  EXPECT_EQ(InspectBytes(TextBytes("GIF89a, not a PNG file at all")), nullptr);
  EXPECT_EQ(InspectBytes({}), nullptr);
  // HFILE_ERROR is what a failed open returns; passing it on gives null like a bad file.
  EXPECT_EQ(GetPngFileData(HFILE_ERROR), nullptr);
  EXPECT_EQ(CException::LiveObjects(), 0);
}

// Every allocation of an inspection, made to fail in turn, gives 0 with no
// exception left alive; the sanitizer build shows that nothing leaks.
TEST(FileInspectionTest, FailsCleanlyAtEveryAllocation) {
  // The chunks take the inspection through palette, transparency, resolution and both plain and
  // compressed text, so that allocations on these paths are among those made to fail.
  CTempPngFile file(ImageFile(3, 8,
                              {{"PLTE", kPalette},
                               {"tRNS", {0}},
                               {"pHYs", Phys(2835, 2835, 1)},
                               {"tEXt", TextChunkData("Author", "Ann")},
                               {"zTXt", JoinBytes({TextBytes("Title"), {0, 0}, Deflate({1})})}}));
  // The counter runs on through the process, so the inspection's share is the difference between
  // two readings. The inner braces end the record before the second reading.
  const long start = FioAllocationCount();
  {
    CReturnedRecord record(InspectPath(file.Path()));
    ASSERT_TRUE(record.Exists());
  }
  const long allocations = FioAllocationCount() - start;
  // Without this, a count of zero would let the loop below pass without testing anything.
  ASSERT_GT(allocations, 3);
  // The same file is inspected each time, so every nth up to the count measured above falls within
  // the inspection.
  for (long nth = 1; nth <= allocations; ++nth) {
    FioFailNthAllocation(nth);
    HGLOBAL record = InspectPath(file.Path());
    // Disarmed before the checks, so that a failure still pending cannot strike an allocation made
    // after the inspection.
    FioFailNthAllocation(0);
    EXPECT_EQ(record, nullptr) << nth;
    // Takes over a record that came back against expectation, so that a failed check does not also
    // leave it behind.
    CReturnedRecord released(record);
    EXPECT_EQ(CException::LiveObjects(), 0);
  }
}

}  // namespace
