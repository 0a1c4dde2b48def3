// The chunks of written files: their order, their bytes, and what the writer
// leaves in the host's record.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <random>
#include <string>

#include "records/host_data_type.h"
#include "write/image_writer.h"
#include "write_harness.h"

namespace {

// Consecutive IDAT chunks shown as one "IDAT...".
std::string Sequence(const PngFileChunks& file) {
  std::string sequence;
  std::string previous;
  for (const PngChunk& chunk : file.chunks) {
    // Other types are listed one by one, so a missing or doubled tEXt changes the sequence, while
    // the number of IDAT chunks does not.
    if (chunk.type == "IDAT" && previous == "IDAT") continue;
    if (!sequence.empty()) sequence += ' ';
    sequence += chunk.type == "IDAT" ? "IDAT..." : chunk.type;
    previous = chunk.type;
  }
  return sequence;
}

// Copies byte for byte: the character \xe9 becomes 0xE9 whether char is signed or not.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The layout of a tEXt chunk: keyword, one zero byte, then the text with no terminator. Author and
// Tam make 6 + 1 + 3 = 10 bytes.
Bytes TextChunk(const std::string& keyword, const std::string& text) {
  Bytes data = Text(keyword);
  data.push_back(0);
  Bytes value = Text(text);
  data.insert(data.end(), value.begin(), value.end());
  return data;
}

// A palette with black at 2 and 3, and no white.
const std::vector<COLORREF> kPaletteWithBlack = {RGB(200, 10, 10), RGB(10, 200, 10), RGB(0, 0, 0),
                                                 RGB(0, 0, 0)};
// White stands at 3. With the default background these colours give no bKGD chunk, because no
// entry matches it.
const std::vector<COLORREF> kPaletteWithoutBlack = {RGB(200, 10, 10), RGB(10, 200, 10),
                                                    RGB(10, 10, 200), RGB(255, 255, 255)};

// Fixture that keeps the record after a write, so that a test can check both the file and what the
// writer changed in the record. The settings also persist between writes, so a loop over cases
// must set anew whatever its cases vary.
class WrittenFileTest : public ::testing::Test {
 protected:
  // Writes image with settings_ and parses the result; the record stays for inspection.
  PngFileChunks Write(const HostImage& image) {
    // A view from an earlier RecordView may still hold the old record locked; the lock has to go
    // before the record is replaced.
    lock_.reset();
    record_.emplace(image);
    CRowSupplier rows(image);
    result_ = WriteFileAt(target_.Path(), record_->Handle(), rows, settings_);
    return ParseChunks(target_.Contents());
  }

  // The view is good only while lock_ holds the block, that is until the next Write or RecordView.
  CRecordView RecordView() {
    lock_.emplace(record_->Handle());
    return lock_->View();
  }

  PngSettings settings_;
  CWriteTarget target_;
  std::optional<CHostRecord> record_;
  // Declared after record_ so that it is destroyed first, while the record it locks still exists.
  std::optional<CLockedBlock> lock_;
  // Neither the 1 of success nor a failure's 0 or -1, so a test that never writes cannot pass by
  // accident.
  int32_t result_ = INT32_MIN;
};

// RGB fills only the low 24 bits, so no real colour can equal this value.
constexpr COLORREF kNoTransparency = 0xFFFFFFFF;

// One image and the file expected of it. A null palette means the image has none, and colorType is
// the PNG number: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGB with alpha.
struct SequenceCase {
  const char* name;
  uint32_t dataType;
  bool hasAlpha;
  const std::vector<COLORREF>* palette;
  COLORREF transparent;
  const char* description;
  int colorType;
  int bitDepth;
  const char* sequence;
};

// Two texts stand on each side of the image data, or three when there is a description. A real
// alpha channel rules out tRNS, but indexed and 1-bit images ignore the alpha flag: index8 with
// the flag stays type 3 and keeps its tRNS.
const SequenceCase kSequenceCases[] = {
    {"rgb24", HDT_RGB24, false, nullptr, kNoTransparency, "", 2, 8,
     "IHDR bKGD pHYs tIME tEXt tEXt IDAT... tEXt tEXt IEND"},
    {"rgb24 alpha", HDT_RGB24, true, nullptr, kNoTransparency, "", 6, 8,
     "IHDR bKGD pHYs tIME tEXt tEXt IDAT... tEXt tEXt IEND"},
    {"rgb24 transparent, description", HDT_RGB24, false, nullptr, RGB(10, 20, 30), "A note", 2, 8,
     "IHDR tRNS bKGD pHYs tIME tEXt tEXt tEXt IDAT... tEXt tEXt tEXt IEND"},
    {"rgb24 alpha transparent", HDT_RGB24, true, nullptr, RGB(10, 20, 30), "", 6, 8,
     "IHDR bKGD pHYs tIME tEXt tEXt IDAT... tEXt tEXt IEND"},
    {"rgb24 with palette", HDT_RGB24, false, &kPaletteWithoutBlack, kNoTransparency, "", 2, 8,
     "IHDR PLTE bKGD pHYs tIME tEXt tEXt IDAT... tEXt tEXt IEND"},
    {"index8", HDT_INDEX8, false, &kPaletteWithBlack, kNoTransparency, "", 3, 8,
     "IHDR PLTE bKGD pHYs tIME tEXt tEXt IDAT... tEXt tEXt IEND"},
    {"index8 without background colour", HDT_INDEX8, false, &kPaletteWithoutBlack, kNoTransparency,
     "", 3, 8, "IHDR PLTE pHYs tIME tEXt tEXt IDAT... tEXt tEXt IEND"},
    {"index8 alpha flag, transparent, description", HDT_INDEX8, true, &kPaletteWithBlack,
     RGB(10, 20, 30), "x", 3, 8,
     "IHDR PLTE tRNS bKGD pHYs tIME tEXt tEXt tEXt IDAT... tEXt tEXt tEXt IEND"},
    {"index4 transparent", HDT_INDEX4, false, &kPaletteWithBlack, RGB(200, 10, 10), "", 3, 4,
     "IHDR PLTE tRNS bKGD pHYs tIME tEXt tEXt IDAT... tEXt tEXt IEND"},
    {"rgb16", HDT_RGB16, false, nullptr, kNoTransparency, "", 2, 8,
     "IHDR bKGD pHYs tIME tEXt tEXt IDAT... tEXt tEXt IEND"},
    {"rgb16 alpha transparent", HDT_RGB16, true, nullptr, RGB(1, 2, 3), "", 6, 8,
     "IHDR bKGD pHYs tIME tEXt tEXt IDAT... tEXt tEXt IEND"},
    {"rgb16 transparent", HDT_RGB16, false, nullptr, RGB(1, 2, 3), "", 2, 8,
     "IHDR tRNS bKGD pHYs tIME tEXt tEXt IDAT... tEXt tEXt IEND"},
    {"gray8", HDT_GRAY8, false, nullptr, kNoTransparency, "", 0, 8,
     "IHDR bKGD pHYs tIME tEXt tEXt IDAT... tEXt tEXt IEND"},
    {"gray8 alpha", HDT_GRAY8, true, nullptr, RGB(10, 20, 30), "", 4, 8,
     "IHDR bKGD pHYs tIME tEXt tEXt IDAT... tEXt tEXt IEND"},
    {"gray8 transparent", HDT_GRAY8, false, nullptr, RGB(10, 20, 30), "", 0, 8,
     "IHDR tRNS bKGD pHYs tIME tEXt tEXt IDAT... tEXt tEXt IEND"},
    {"gray8 with palette: no PLTE", HDT_GRAY8, false, &kPaletteWithBlack, kNoTransparency, "", 0, 8,
     "IHDR bKGD pHYs tIME tEXt tEXt IDAT... tEXt tEXt IEND"},
    {"bw1", HDT_BW1, false, nullptr, kNoTransparency, "", 0, 1,
     "IHDR bKGD pHYs tIME tEXt tEXt IDAT... tEXt tEXt IEND"},
    {"bw1 alpha flag", HDT_BW1, true, nullptr, kNoTransparency, "", 0, 1,
     "IHDR bKGD pHYs tIME tEXt tEXt IDAT... tEXt tEXt IEND"},
    {"bw1 transparent black", HDT_BW1, false, nullptr, RGB(0, 0, 0), "", 0, 1,
     "IHDR tRNS bKGD pHYs tIME tEXt tEXt IDAT... tEXt tEXt IEND"},
    {"bw1 grey beyond 1: no tRNS", HDT_BW1, false, nullptr, RGB(10, 20, 30), "", 0, 1,
     "IHDR bKGD pHYs tIME tEXt tEXt IDAT... tEXt tEXt IEND"},
};

TEST_F(WrittenFileTest, ChunkSequenceAndHeaderForEachDataType) {
  for (const SequenceCase& c : kSequenceCases) {
    SCOPED_TRACE(c.name);
    // Lives outside the branch because the image holds just the palette's value, which must still
    // be valid during the write.
    std::optional<CHostPalette> palette;
    HostImage image = MakeHostImage(c.dataType, 5, 3, c.hasAlpha, 4);
    if (c.palette != nullptr) {
      palette.emplace(*c.palette);
      image.palette = palette->Value();
    }
    if (c.transparent != kNoTransparency) {
      image.transparentColorValid = true;
      image.transparentRed = GetRValue(c.transparent);
      image.transparentGreen = GetGValue(c.transparent);
      image.transparentBlue = GetBValue(c.transparent);
    }
    // The format string keeps percent signs in a description literal, and the size cuts a text
    // that is too long for the field and still terminates it.
    std::snprintf(settings_.description, sizeof settings_.description, "%s", c.description);

    const PngFileChunks file = Write(image);
    EXPECT_EQ(result_, 1);
    EXPECT_TRUE(file.signature);
    EXPECT_EQ(file.trailingBytes, 0u);
    EXPECT_EQ(Sequence(file), c.sequence);
    for (const PngChunk& chunk : file.chunks) EXPECT_TRUE(chunk.crcMatches) << chunk.type;
    // Stops here on an empty file, since the header check below reads the first chunk.
    ASSERT_FALSE(file.chunks.empty());
    // The 13 bytes of IHDR: width 5 and height 3 as big-endian 32-bit numbers, bit depth, colour
    // type, then compression, filter and interlace method, all 0.
    const Bytes expectedHeader = {
        0, 0, 0, 5, 0, 0, 0, 3, static_cast<uint8_t>(c.bitDepth), static_cast<uint8_t>(c.colorType),
        0, 0, 0};
    EXPECT_EQ(file.chunks[0].data, expectedHeader);
  }
}

TEST_F(WrittenFileTest, InterlaceSettingSetsTheHeaderMethod) {
  // Any value other than 0 means interlaced, negative ones included, but the header may hold only
  // 0 or 1. The method is byte 12, the last of IHDR.
  for (int32_t interlace : {0, 1, -1, 7}) {
    settings_.interlace = interlace;
    const PngFileChunks file = Write(MakeHostImage(HDT_RGB24, 9, 9, false));
    EXPECT_EQ(result_, 1);
    ASSERT_FALSE(file.chunks.empty());
    EXPECT_EQ(file.chunks[0].data.at(12), interlace != 0 ? 1 : 0) << interlace;
  }
}

TEST_F(WrittenFileTest, PaletteBecomesPlteInOrder) {
  const std::vector<COLORREF> colors = {RGB(1, 2, 3), RGB(4, 5, 6), RGB(250, 251, 252)};
  CHostPalette palette(colors);
  HostImage image = MakeHostImage(HDT_INDEX8, 4, 2, false, 3);
  image.palette = palette.Value();
  const PngFileChunks file = Write(image);
  ASSERT_EQ(result_, 1);
  ASSERT_NE(file.First("PLTE"), nullptr);
  // Three bytes per entry in the order red, green, blue, with no padding for the fourth byte of a
  // COLORREF.
  EXPECT_EQ(file.First("PLTE")->data, (Bytes{1, 2, 3, 4, 5, 6, 250, 251, 252}));
}

// A 4-bit image indexes 16 entries; a longer palette is cut to them, and the
// background is looked for among them only.
TEST_F(WrittenFileTest, Index4PaletteIsCutToSixteenEntries) {
  std::vector<COLORREF> colors;
  // Reds run from 5 to 195 in steps of 10, so each entry is distinct and the sixteenth, entry 15,
  // has red 155.
  for (int i = 0; i < 20; ++i) colors.push_back(RGB(10 * i + 5, 0, 0));
  CHostPalette palette(colors);
  HostImage image = MakeHostImage(HDT_INDEX4, 3, 2, false);
  image.palette = palette.Value();
  // Both colours below match entries that are cut off. If the transparent colour were looked for
  // among the first 16 only, entry 15 would be nearest and would turn transparent.
  image.transparentColorValid = true;
  image.transparentRed = 195;                  // entry 19
  settings_.backgroundColor = RGB(185, 0, 0);  // entry 18
  const PngFileChunks file = Write(image);
  ASSERT_EQ(result_, 1);
  ASSERT_NE(file.First("PLTE"), nullptr);
  // 16 entries of 3 bytes. Entry 18 matches the background exactly, but its index would point past
  // them, so no bKGD is written.
  EXPECT_EQ(file.First("PLTE")->data.size(), 48u);
  EXPECT_EQ(file.First("bKGD"), nullptr);
  // The nearest entry lies beyond the PLTE entries: every entry stays opaque.
  ASSERT_NE(file.First("tRNS"), nullptr);
  EXPECT_EQ(file.First("tRNS")->data, Bytes(16, 255));
  // The record's table is cut in the same way as the file's palette.
  EXPECT_EQ(RecordView().Get<TransparencyTable::Count>(), 16);
}

TEST_F(WrittenFileTest, PaletteTransparencyMarksTheNearestEntry) {
  CHostPalette palette(kPaletteWithoutBlack);
  HostImage image = MakeHostImage(HDT_INDEX8, 4, 2, false, 4);
  image.palette = palette.Value();
  // No entry equals this colour. Entry 2 differs by 10 in red and 10 in blue, while entry 0 is 180
  // away in each of the two, so the choice is clear.
  image.transparentColorValid = true;
  image.transparentRed = 20;  // nearest: entry 2, (10, 10, 200)
  image.transparentGreen = 10;
  image.transparentBlue = 190;
  const PngFileChunks file = Write(image);
  ASSERT_EQ(result_, 1);
  ASSERT_NE(file.First("tRNS"), nullptr);
  // One opacity byte per palette entry. The trailing 255 is written too, although the format would
  // allow it to be left out.
  EXPECT_EQ(file.First("tRNS")->data, (Bytes{255, 255, 0, 255}));

  // The record must describe what the file says: the same four colours, with opacity 0 for the
  // chosen entry alone.
  CRecordView record = RecordView();
  EXPECT_EQ(record.Get<TransparencyTable::Count>(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(TransparencyTable::GetEntryColor(record, i), kPaletteWithoutBlack[i]) << i;
    EXPECT_EQ(TransparencyTable::GetEntryOpacity(record, i), i == 2 ? 0 : 255) << i;
  }
}

TEST_F(WrittenFileTest, TransparencyBytesOfColourAndGreyImages) {
  struct Case {
    uint32_t dataType;
    COLORREF color;
    std::optional<Bytes> tRNS;
  };
  // Samples take two bytes each, high byte first. A grey value is the mean of the three channels,
  // rounded down: (255 + 255 + 254) / 3 gives 254 and (1 + 1 + 2) / 3 gives 1. A 1-bit image has
  // room for 0 and 1 only, so a mean of 2 or more leaves the chunk out.
  const Case cases[] = {
      {HDT_RGB24, RGB(10, 20, 30), Bytes{0, 10, 0, 20, 0, 30}},
      {HDT_RGB16, RGB(255, 0, 128), Bytes{0, 255, 0, 0, 0, 128}},
      {HDT_GRAY8, RGB(10, 20, 30), Bytes{0, 20}},
      {HDT_GRAY8, RGB(255, 255, 254), Bytes{0, 254}},
      {HDT_BW1, RGB(0, 0, 0), Bytes{0, 0}},
      {HDT_BW1, RGB(1, 1, 2), Bytes{0, 1}},
      {HDT_BW1, RGB(2, 2, 2), std::nullopt},
      {HDT_BW1, RGB(255, 255, 255), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dataType << " " << std::hex << c.color);
    HostImage image = MakeHostImage(c.dataType, 3, 2, false);
    image.transparentColorValid = true;
    image.transparentRed = GetRValue(c.color);
    image.transparentGreen = GetGValue(c.color);
    image.transparentBlue = GetBValue(c.color);
    const PngFileChunks file = Write(image);
    ASSERT_EQ(result_, 1);
    const PngChunk* tRNS = file.First("tRNS");
    // Presence is settled first, so the comparison below never opens an empty optional.
    ASSERT_EQ(tRNS != nullptr, c.tRNS.has_value());
    if (tRNS != nullptr) {
      EXPECT_EQ(tRNS->data, *c.tRNS);
    }
  }
}

TEST_F(WrittenFileTest, BackgroundBytesByColourType) {
  struct Case {
    uint32_t dataType;
    bool hasAlpha;
    const std::vector<COLORREF>* palette;
    COLORREF background;
    std::optional<Bytes> bKGD;
  };
  // Colour images get three 16-bit samples, grey ones a single sample made from the mean, so (0,
  // 0, 3) becomes 1. Indexed images get one index byte and need an exact match, unlike the
  // transparent colour: (10, 200, 11) finds nothing. Black stands at 2 and 3, and the first one
  // wins.
  const Case cases[] = {
      {HDT_RGB24, false, nullptr, RGB(1, 2, 3), Bytes{0, 1, 0, 2, 0, 3}},
      {HDT_RGB24, true, nullptr, RGB(255, 128, 0), Bytes{0, 255, 0, 128, 0, 0}},
      {HDT_RGB16, false, nullptr, RGB(9, 8, 7), Bytes{0, 9, 0, 8, 0, 7}},
      {HDT_GRAY8, false, nullptr, RGB(10, 20, 31), Bytes{0, 20}},
      {HDT_GRAY8, true, nullptr, RGB(255, 255, 255), Bytes{0, 255}},
      {HDT_BW1, false, nullptr, RGB(0, 0, 0), Bytes{0, 0}},
      {HDT_BW1, false, nullptr, RGB(0, 0, 3), Bytes{0, 1}},
      {HDT_BW1, false, nullptr, RGB(255, 255, 255), std::nullopt},
      {HDT_INDEX8, false, &kPaletteWithBlack, RGB(0, 0, 0), Bytes{2}},
      {HDT_INDEX8, false, &kPaletteWithBlack, RGB(10, 200, 10), Bytes{1}},
      {HDT_INDEX8, false, &kPaletteWithBlack, RGB(10, 200, 11), std::nullopt},
      {HDT_INDEX4, false, &kPaletteWithoutBlack, RGB(0, 0, 0), std::nullopt},
      {HDT_INDEX4, false, &kPaletteWithoutBlack, RGB(255, 255, 255), Bytes{3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dataType << " " << std::hex << c.background);
    std::optional<CHostPalette> palette;
    HostImage image = MakeHostImage(c.dataType, 3, 2, c.hasAlpha, 4);
    if (c.palette != nullptr) {
      palette.emplace(*c.palette);
      image.palette = palette->Value();
    }
    // Set for every case, because the fixture's settings carry over from the previous one.
    settings_.backgroundColor = c.background;
    const PngFileChunks file = Write(image);
    ASSERT_EQ(result_, 1);
    const PngChunk* bKGD = file.First("bKGD");
    ASSERT_EQ(bKGD != nullptr, c.bKGD.has_value());
    if (bKGD != nullptr) {
      EXPECT_EQ(bKGD->data, *c.bKGD);
    }
  }
}

TEST_F(WrittenFileTest, PhysicalDimensionsInPixelsPerMetre) {
  struct Case {
    int32_t xResolution;
    int32_t yResolution;
    uint32_t x;
    uint32_t y;
  };
  // The record holds pixels per inch times 10000, and the file holds pixels per metre, rounded to
  // the nearest: 72 / 0.0254 = 2834.6 becomes 2835. The small values pin the rounding: 126 gives
  // 0.496 and so 0, 128 gives 0.504 and so 1. A negative resolution is written as 0.
  const Case cases[] = {
      {72 * 10000, 72 * 10000, 2835, 2835},
      {0, 0, 0, 0},
      {96 * 10000, 300 * 10000, 3780, 11811},
      {1, 126, 0, 0},
      {128, 1270, 1, 5},
      {-72 * 10000, 72 * 10000, 0, 2835},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.xResolution << " " << c.yResolution);
    HostImage image = MakeHostImage(HDT_RGB24, 2, 2, false);
    image.xResolution = c.xResolution;
    image.yResolution = c.yResolution;
    const PngFileChunks file = Write(image);
    ASSERT_EQ(result_, 1);
    const PngChunk* pHYs = file.First("pHYs");
    ASSERT_NE(pHYs, nullptr);
    // Two 32-bit numbers and a unit byte; unit 1 stands for the metre.
    ASSERT_EQ(pHYs->data.size(), 9u);
    EXPECT_EQ(ReadBigEndian32(pHYs->data, 0), c.x);
    EXPECT_EQ(ReadBigEndian32(pHYs->data, 4), c.y);
    EXPECT_EQ(pHYs->data[8], 1);
  }
}

// Sets the process's time zone for the length of a scope and puts the former one back, so that
// later tests in the same process do not run in the wrong zone.
class CScopedTimeZone {
 public:
  explicit CScopedTimeZone(const char* zone) {
    // The text is copied at once, because the pointer from getenv may no longer be valid after
    // setenv.
    if (const char* previous = std::getenv("TZ")) m_previous = previous;
    setenv("TZ", zone, 1);
    // The C library keeps its own reading of TZ; this makes it take up the new value.
    tzset();
  }
  ~CScopedTimeZone() {
    if (m_previous) {
      setenv("TZ", m_previous->c_str(), 1);
    } else {
      // A variable that did not exist before is removed, as leaving it set to anything would not
      // be the former state.
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> m_previous;
};

int SecondsOfDay(int hour, int minute, int second) { return (hour * 60 + minute) * 60 + second; }

// The sign in a POSIX zone runs against the usual way of writing it: NPT-5:45 is a zone ahead of
// universal time.
TEST_F(WrittenFileTest, TimeIsTheLocalTimeOfWriting) {
  // A zone 5:45 from UTC, so that the universal time cannot pass for the local one.
  CScopedTimeZone zone("NPT-5:45");
  // This reading and the one after the write enclose the moment at which the writer takes the
  // time.
  SYSTEMTIME before;
  GetLocalTime(&before);
  const PngFileChunks file = Write(MakeHostImage(HDT_GRAY8, 2, 2, false));
  SYSTEMTIME after;
  GetLocalTime(&after);
  ASSERT_EQ(result_, 1);
  ASSERT_EQ(file.All("tIME").size(), 1u);
  // Seven bytes: a two-byte year, then month, day, hour, minute and second.
  const Bytes& t = file.First("tIME")->data;
  ASSERT_EQ(t.size(), 7u);
  // Across midnight the date of one of the two readings matches.
  const bool sameDayAsBefore =
      ReadBigEndian16(t, 0) == before.wYear && t[2] == before.wMonth && t[3] == before.wDay;
  const bool sameDayAsAfter =
      ReadBigEndian16(t, 0) == after.wYear && t[2] == after.wMonth && t[3] == after.wDay;
  EXPECT_TRUE(sameDayAsBefore || sameDayAsAfter);
  const int written = SecondsOfDay(t[4], t[5], t[6]);
  const int first = SecondsOfDay(before.wHour, before.wMinute, before.wSecond);
  const int last = SecondsOfDay(after.wHour, after.wMinute, after.wSecond);
  // The seconds of the day start again at midnight: 23:59:59 is 86399 and the next second is 0.
  // They can be put in order only when the date stayed the same.
  if (sameDayAsBefore && sameDayAsAfter) {
    // The file keeps whole seconds, and a quick write falls within a single one, so both bounds
    // include equality.
    EXPECT_GE(written, first);
    EXPECT_LE(written, last);
  }
}

TEST_F(WrittenFileTest, TextsAreWrittenBeforeAndAfterTheImageData) {
  std::string description(300, 'd');
  // A distinct beginning shows which end of the text is cut off; the length stays 300.
  description.replace(0, 5, "Start");
  std::snprintf(settings_.description, sizeof settings_.description, "%s", description.c_str());
  const PngFileChunks file = Write(MakeHostImage(HDT_RGB24, 3, 3, false));
  ASSERT_EQ(result_, 1);
  // The description is cut to its first 250 characters.
  const std::vector<Bytes> expected = {TextChunk("Author", "Tam"),
                                       TextChunk("Software", "TAmso System"),
                                       TextChunk("Description", description.substr(0, 250))};
  const std::vector<const PngChunk*> texts = file.All("tEXt");
  ASSERT_EQ(texts.size(), 6u);
  // Three texts stand before the image data and the same three after it, so text 3 must equal text
  // 0 and text 5 must equal text 2.
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(texts[i]->data, expected[i % 3]) << i;
}

// A text that Latin-1 cannot hold goes out as iTXt in UTF-8, where its tEXt
// would stand; every other text stays tEXt, byte for byte as before.
TEST_F(WrittenFileTest, ATextOutsideLatin1IsWrittenAsInternationalText) {
  auto international = [](const std::string& utf8) {
    Bytes data = Text("Description");
    // The five zeros are the end of the keyword, the compression flag, the compression method, and
    // the ends of an empty language tag and an empty translated keyword.
    data.insert(data.end(), {0, 0, 0, 0, 0});
    Bytes value = Text(utf8);
    data.insert(data.end(), value.begin(), value.end());
    return data;
  };
  // One euro sign is a single byte in the code page but three in UTF-8. The 250 characters thus
  // grow to 750 bytes, and none may be cut off.
  std::string euros;
  for (int i = 0; i < 250; ++i) euros += "\xe2\x82\xac";
  // The code page and Latin-1 differ in bytes 0x80 to 0x9F, and one such byte is enough to turn
  // the whole text into iTXt. Bytes from 0xA0 on mean the same in both, so the first case stays
  // tEXt. The unassigned 0x81 becomes the control character of the same number.
  const struct {
    const char* name;
    std::string description;  // in the code page
    const char* type;
    Bytes data;
  } cases[] = {
      {"Latin-1", "caf\xe9 \xa0\xff", "tEXt", TextChunk("Description", "caf\xe9 \xa0\xff")},
      {"a dash", "Holiday \x96 caf\xe9", "iTXt", international("Holiday \xe2\x80\x93 caf\xc3\xa9")},
      {"the code page's own block", "\x80\x9f", "iTXt", international("\xe2\x82\xac\xc5\xb8")},
      {"an unassigned byte", "\x81", "iTXt", international("\xc2\x81")},
      {"250 characters of 3 bytes", std::string(250, '\x80'), "iTXt", international(euros)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::snprintf(settings_.description, sizeof settings_.description, "%s", c.description.c_str());
    const PngFileChunks file = Write(MakeHostImage(HDT_RGB24, 3, 3, false));
    ASSERT_EQ(result_, 1);
    EXPECT_EQ(Sequence(file), "IHDR bKGD pHYs tIME tEXt tEXt " + std::string(c.type) +
                                  " IDAT... tEXt tEXt " + c.type + " IEND");
    // The third text before the image data and the third after it.
    std::vector<Bytes> descriptions;
    for (const PngChunk& chunk : file.chunks) {
      // The keyword has 11 letters and must be followed by more data. The initial D tells it from
      // Author and Software, and the size check comes first so that there is a byte to look at.
      if (chunk.type == c.type && chunk.data.size() > 11 && chunk.data[0] == 'D') {
        descriptions.push_back(chunk.data);
      }
    }
    // The same bytes must appear on both sides of the image data.
    EXPECT_EQ(descriptions, (std::vector<Bytes>{c.data, c.data}));
  }
}

TEST_F(WrittenFileTest, RecordGetsTheTextsThatWereWritten) {
  std::snprintf(settings_.description, sizeof settings_.description, "%s", "New words");
  HostImage image = MakeHostImage(HDT_RGB24, 3, 3, false);
  // Prepared by hand rather than through Write, which builds a new record and would lose the old
  // texts.
  record_.emplace(image);
  {
    // The inner scope ends the lock before the writer gets the handle.
    CLockedBlock block(record_->Handle());
    CRecordView record = block.View();
    record.SetText<FileData::AuthorText>("XYZ");
    // The old texts are longer than the new ones, so anything the writer fails to clear would show
    // behind them.
    record.SetText<FileData::SoftwareText>("An older program with a longer name....");
    record.SetText<FileData::DescriptionText>("An older description that is longer");
  }
  CRowSupplier rows(image);
  ASSERT_EQ(WriteFileAt(target_.Path(), record_->Handle(), rows, settings_), 1);

  const Bytes bytes = record_->Contents();
  // The three fields follow one another: 4 bytes from 264, 41 from 268 and 251 from 309. Tam with
  // its zero fills the first exactly.
  const Bytes author(bytes.begin() + 264, bytes.begin() + 268);
  EXPECT_EQ(author, (Bytes{'T', 'a', 'm', 0}));
  Bytes software = Text("TAmso System");
  // Padded to the full field, so the comparison also proves that the bytes after the terminator
  // are zero.
  software.resize(41, 0);
  EXPECT_EQ(Bytes(bytes.begin() + 268, bytes.begin() + 309), software);
  Bytes descriptionField = Text("New words");
  descriptionField.resize(251, 0);
  EXPECT_EQ(Bytes(bytes.begin() + 309, bytes.begin() + 560), descriptionField);
}

TEST_F(WrittenFileTest, EmptyDescriptionLeavesOutItsChunkAndClearsTheField) {
  HostImage image = MakeHostImage(HDT_GRAY8, 3, 3, false);
  record_.emplace(image);
  {
    CLockedBlock block(record_->Handle());
    CRecordView record = block.View();
    record.SetText<FileData::DescriptionText>("Something");
  }
  CRowSupplier rows(image);
  ASSERT_EQ(WriteFileAt(target_.Path(), record_->Handle(), rows, settings_), 1);
  const PngFileChunks file = ParseChunks(target_.Contents());
  // Author and Software on each side of the image data, with no empty Description chunk.
  EXPECT_EQ(file.All("tEXt").size(), 4u);
  // Byte 309 is the first of the description field; a zero there makes the old text read as empty.
  EXPECT_EQ(record_->Contents().at(309), 0);
}

// Entries the palette does not reach, and entry 0's opacity of other images, stay as they were.
TEST_F(WrittenFileTest, TransparencyTableIsRebuiltInTheRecord) {
  struct Case {
    uint32_t dataType;
    bool hasAlpha;
    bool transparent;
    int32_t count;
    // Entry 0 after writing.
    COLORREF color0;
    BYTE opacity0;
  };
  // Values that no case writes, so an entry that still holds them was not touched.
  const COLORREF sentinelColor = 0x00ABCDEF;
  const BYTE sentinelOpacity = 0x5A;
  // A transparent colour is recorded even when an alpha channel keeps tRNS out of the file. The
  // count is then 3 for colour and 1 for grey, and entry 0 takes the colour but keeps its opacity.
  // Without one, a colour image leaves the table alone, so the count stays 77. An indexed image
  // rebuilds its entries either way.
  const Case cases[] = {
      {HDT_RGB24, true, true, 3, RGB(10, 20, 30), sentinelOpacity},
      {HDT_RGB24, false, true, 3, RGB(10, 20, 30), sentinelOpacity},
      {HDT_RGB16, false, true, 3, RGB(10, 20, 30), sentinelOpacity},
      {HDT_GRAY8, true, true, 1, RGB(10, 20, 30), sentinelOpacity},
      {HDT_BW1, false, true, 1, RGB(10, 20, 30), sentinelOpacity},
      {HDT_RGB24, false, false, 77, sentinelColor, sentinelOpacity},
      {HDT_INDEX8, false, false, 4, kPaletteWithBlack[0], 255},
      {HDT_INDEX8, false, true, 4, kPaletteWithBlack[0], 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dataType << " alpha " << c.hasAlpha);
    CHostPalette palette(kPaletteWithBlack);
    HostImage image = MakeHostImage(c.dataType, 3, 2, c.hasAlpha, 4);
    if (c.dataType == HDT_INDEX8) image.palette = palette.Value();
    image.transparentColorValid = c.transparent;
    image.transparentRed = 10;
    image.transparentGreen = 20;
    image.transparentBlue = 30;
    record_.emplace(image);
    {
      CLockedBlock block(record_->Handle());
      CRecordView record = block.View();
      // Neither number can come from these images; the second must still be 66 after every write.
      record.Set<TransparencyTable::Count>(77);
      record.Set<TransparencyTable::ColorCount>(66);
      for (int i = 0; i < TransparencyTable::kEntryCount; ++i) {
        TransparencyTable::SetEntry(record, i, sentinelColor, sentinelOpacity);
      }
    }
    CRowSupplier rows(image);
    ASSERT_EQ(WriteFileAt(target_.Path(), record_->Handle(), rows, settings_), 1);

    CLockedBlock block(record_->Handle());
    CRecordView record = block.View();
    EXPECT_EQ(record.Get<TransparencyTable::Count>(), c.count);
    EXPECT_EQ(record.Get<TransparencyTable::ColorCount>(), 66);
    EXPECT_EQ(TransparencyTable::GetEntryColor(record, 0), c.color0);
    EXPECT_EQ(TransparencyTable::GetEntryOpacity(record, 0), c.opacity0);
    // Entry 2 is black, the nearest colour to (10, 20, 30). Entry 3 is black as well, but the
    // first of the two is taken.
    const BYTE opacity2 = c.dataType == HDT_INDEX8 ? (c.transparent ? 0 : 255) : sentinelOpacity;
    EXPECT_EQ(TransparencyTable::GetEntryOpacity(record, 2), opacity2);
    // Entry 4 is the first beyond the four palette colours.
    EXPECT_EQ(TransparencyTable::GetEntryColor(record, 4), sentinelColor);
    EXPECT_EQ(TransparencyTable::GetEntryOpacity(record, 4), sentinelOpacity);
  }
}

TEST_F(WrittenFileTest, ImageDataComesInChunksOfTheCompressionBuffer) {
  HostImage image = MakeHostImage(HDT_RGB24, 200, 150, true);
  // Noise hardly compresses. The 200 × 150 pixels hold 90000 random colour bytes, far more than
  // the 16384 that two full chunks can take.
  std::mt19937 noise(7);
  for (Bytes& row : image.colorRows) {
    for (uint8_t& b : row) b = static_cast<uint8_t>(noise());
  }
  const PngFileChunks file = Write(image);
  ASSERT_EQ(result_, 1);
  const std::vector<const PngChunk*> idat = file.All("IDAT");
  ASSERT_GE(idat.size(), 3u);
  for (size_t i = 0; i + 1 < idat.size(); ++i) EXPECT_EQ(idat[i]->data.size(), 8192u) << i;
  EXPECT_GT(idat.back()->data.size(), 0u);
  EXPECT_LE(idat.back()->data.size(), 8192u);
}

// The compression choice changes only the compressed data; tIME may tick.
TEST_F(WrittenFileTest, SpeedChangesOnlyTheImageData) {
  HostImage image = MakeHostImage(HDT_RGB24, 64, 64, false);
  settings_.speed = 0;
  const PngFileChunks smaller = Write(image);
  settings_.speed = 1;
  const PngFileChunks faster = Write(image);
  // Chunks are dropped by type, so the order and the bytes of the remaining ones are still
  // compared.
  auto withoutImageDataAndTime = [](const PngFileChunks& file) {
    std::vector<std::pair<std::string, Bytes>> kept;
    for (const PngChunk& c : file.chunks) {
      if (c.type != "IDAT" && c.type != "tIME") kept.emplace_back(c.type, c.data);
    }
    return kept;
  };
  EXPECT_EQ(withoutImageDataAndTime(smaller), withoutImageDataAndTime(faster));
  auto imageData = [](const PngFileChunks& file) {
    Bytes all;
    for (const PngChunk* c : file.All("IDAT"))
      all.insert(all.end(), c->data.begin(), c->data.end());
    return all;
  };
  // The two must differ in any case, as the header of the zlib stream already names the level.
  EXPECT_NE(imageData(smaller), imageData(faster));
}

// Directs the module's debug output to a file in a temporary directory through an environment
// variable, which is set before each test and removed after it so that other tests write no such
// file.
class DebugOutputTest : public WrittenFileTest {
 protected:
  void SetUp() override {
    path_ = (directory_.Path() / "debug.txt").string();
    setenv("FIO_DEBUG_OUTPUT", path_.c_str(), 1);
  }
  void TearDown() override { unsetenv("FIO_DEBUG_OUTPUT"); }

  CTempDirectory directory_;
  std::string path_;
};

TEST_F(DebugOutputTest, OneLineNamesTheCompressionChoice) {
  struct Case {
    int32_t speed;
    const char* line;
  };
  // Only 0 selects the smaller file; any other value, even a negative one, counts as speed.
  const Case cases[] = {
      {0, "****Space \n"}, {1, "****Speed \n"}, {-1, "****Speed \n"}, {INT32_MIN, "****Speed \n"}};
  for (const Case& c : cases) {
    // Takes away the output of the previous case, so that what is read below comes from this
    // write. In the first case there is nothing to remove, and the result is ignored.
    std::remove(path_.c_str());
    settings_.speed = c.speed;
    Write(MakeHostImage(HDT_RGB24, 4, 4, false));
    EXPECT_EQ(result_, 1);
    // The whole file is compared, so a second line or a repeated one fails as well.
    EXPECT_EQ(ReadWholeFile(path_), Text(c.line)) << c.speed;
  }
}

}  // namespace
