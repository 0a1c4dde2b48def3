#include "read/image_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "framework/exceptions.h"
#include "platform/fault_injection.h"
#include "read/row_memory.h"
#include "records/host_records.h"
#include "support/fallback_temp_directory.h"
#include "support/file_size_limit.h"
#include "support/host_file.h"
#include "support/inspected_record.h"
#include "support/png_builder.h"
#include "support/reference_png.h"
#include "support/row_collector.h"
#include "support/temp_directory.h"
#include "support/unnamed_file.h"

namespace {

constexpr uint32_t kColorAndAlpha = ROWCH_COLOR | ROWCH_ALPHA;

// A FileDataRecord made by hand, as a host may pass one.
class CRecord {
 public:
  explicit CRecord(int32_t width, SIZE_T size = FileData::kSize)
      : m_block(GlobalAlloc(GHND, size)) {
    CLockedBlock locked(m_block);
    CRecordView view = locked.View();
    view.Set<FileData::Width>(width);
  }
  ~CRecord() { GlobalFree(m_block); }
  HGLOBAL Get() const { return m_block; }
  void SetWidth(int32_t width) {
    CLockedBlock locked(m_block);
    CRecordView view = locked.View();
    view.Set<FileData::Width>(width);
  }

 private:
  HGLOBAL m_block;
};

struct Image {
  uint32_t width;
  uint32_t height;
  int bitDepth;
  int colorType;
  bool interlaced;
};

// A pattern that differs from pixel to pixel and pass to pass.
uint8_t PatternByte(int pass, uint32_t row, size_t index) {
  return static_cast<uint8_t>(row * 31 + index * 7 + pass * 50 + (index * row) / 3);
}

PngBytes PaletteData(int entries) {
  PngBytes data;
  for (int i = 0; i < entries; ++i) {
    data.push_back(static_cast<uint8_t>(i * 3));
    data.push_back(static_cast<uint8_t>(255 - i));
    data.push_back(static_cast<uint8_t>(i * 7));
  }
  return data;
}

CPngBuilder& HeaderChunks(CPngBuilder& builder, const Image& image) {
  builder.Ihdr(image.width, image.height, image.bitDepth, image.colorType, image.interlaced);
  if (image.colorType == 3) builder.Chunk("PLTE", PaletteData(1 << image.bitDepth));
  return builder;
}

PngBytes BuildPng(const Image& image) {
  CPngBuilder builder;
  HeaderChunks(builder, image)
      .Idat(RawImageData(image.width, image.height, image.bitDepth, image.colorType,
                         image.interlaced, PatternByte))
      .Iend();
  return builder.Bytes();
}

// The bits per pixel of the host's colour rows.
int32_t BitsPerPixelOf(const Image& image) {
  if (image.colorType == 0 && image.bitDepth == 1) return 1;
  if (image.colorType == 2 || image.colorType == 6) return 24;
  return 8;
}

// Reads file through ReadPngFile with a record from GetPngFileData; the last
// error that the read leaves goes to *lastError.
int32_t ReadThroughInspection(const CTempPngFile& file, CRowCollector& collector,
                              DWORD* lastError = nullptr) {
  CHostFile host(file.Path());
  CInspectedRecord record(host.Get());
  EXPECT_NE(record.Get(), nullptr);
  _llseek(host.Get(), 0, 0);
  SetLastError(ERROR_GEN_FAILURE);
  const int32_t result =
      ReadPngFile(host.Get(), record.Get(), collector.Context(), CRowCollector::Callback());
  if (lastError != nullptr) *lastError = GetLastError();
  return result;
}

int32_t ReadWithRecord(const CTempPngFile& file, const CRecord& record, CRowCollector& collector) {
  CHostFile host(file.Path());
  return ReadPngFile(host.Get(), record.Get(), collector.Context(), CRowCollector::Callback());
}

ReferenceImage Decode(const PngBytes& bytes) {
  ReferenceImage reference;
  std::string error;
  EXPECT_TRUE(DecodeReferencePng(bytes, &reference, &error)) << error;
  return reference;
}

// Compares finished images row by row, naming the first row that differs.
void ExpectSameRows(const std::vector<std::vector<uint8_t>>& actual,
                    const std::vector<std::vector<uint8_t>>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t row = 0; row < actual.size(); ++row) {
    ASSERT_EQ(actual[row], expected[row]) << "row " << row;
  }
}

// Every delivery carries the fixed arguments and the record's width.
void ExpectFixedArguments(const CRowCollector& collector, int32_t width) {
  for (const RowDelivery& d : collector.Deliveries()) {
    ASSERT_EQ(d.left, 0);
    ASSERT_EQ(d.rowSpan, 1);
    ASSERT_EQ(d.reserved, -1);
    ASSERT_EQ(d.pixelCount, width);
    ASSERT_TRUE(d.channel == ROWCH_COLOR || d.channel == ROWCH_ALPHA);
  }
}

class ImageReaderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_TRUE(m_tmp.EntriesStartingWith("PNG$").empty());
    EXPECT_TRUE(OwnUnnamedFiles(m_tmp.Path(), "PNG$").empty());
    EXPECT_EQ(CException::LiveObjects(), 0);
  }
  CTempDirectory m_tmp;
};

TEST_F(ImageReaderTest, NonInterlacedDeliveriesCarryTheirFlagsInOrder) {
  struct Expected {
    int32_t top;
    int32_t rowFlags;
    uint32_t channel;
  };
  struct Case {
    const char* name;
    Image image;
    uint32_t mask;
    std::vector<Expected> deliveries;
  } cases[] = {
      {"one row", {5, 1, 8, 2, false}, kColorAndAlpha, {{0, 7, ROWCH_COLOR}}},
      {"three rows",
       {5, 3, 8, 0, false},
       ROWCH_COLOR,
       {{0, 5, ROWCH_COLOR}, {1, 1, ROWCH_COLOR}, {2, 3, ROWCH_COLOR}}},
      {"one row with alpha",
       {5, 1, 8, 6, false},
       kColorAndAlpha,
       {{0, 7, ROWCH_COLOR}, {0, 7, ROWCH_ALPHA}}},
      {"two rows with alpha",
       {5, 2, 16, 6, false},
       kColorAndAlpha,
       {{0, 5, ROWCH_COLOR}, {0, 5, ROWCH_ALPHA}, {1, 3, ROWCH_COLOR}, {1, 3, ROWCH_ALPHA}}},
      {"three rows grey with alpha, any colour bit",
       {5, 3, 8, 4, false},
       0x80000002u,
       {{0, 5, ROWCH_COLOR},
        {0, 5, ROWCH_ALPHA},
        {1, 1, ROWCH_COLOR},
        {1, 1, ROWCH_ALPHA},
        {2, 3, ROWCH_COLOR},
        {2, 3, ROWCH_ALPHA}}},
      {"alpha only", {5, 2, 8, 6, false}, ROWCH_ALPHA, {{0, 5, ROWCH_ALPHA}, {1, 3, ROWCH_ALPHA}}},
      {"alpha asked of an image without alpha",
       {5, 2, 8, 0, false},
       kColorAndAlpha,
       {{0, 5, ROWCH_COLOR}, {1, 3, ROWCH_COLOR}}},
      {"only alpha asked of an image without alpha", {5, 2, 4, 3, false}, ROWCH_ALPHA, {}},
      {"nothing asked", {5, 3, 8, 6, false}, 0, {}},
      {"nothing asked, interlaced", {9, 9, 8, 6, true}, 0x7FFFFFF8u, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PngBytes bytes = BuildPng(c.image);
    CTempPngFile file(bytes);
    CRowCollector collector(BitsPerPixelOf(c.image), c.image.height, c.mask);
    EXPECT_EQ(ReadThroughInspection(file, collector), 1);
    ExpectFixedArguments(collector, c.image.width);
    ASSERT_EQ(collector.Deliveries().size(), c.deliveries.size());
    for (size_t i = 0; i < c.deliveries.size(); ++i) {
      const RowDelivery& d = collector.Deliveries()[i];
      EXPECT_EQ(d.top, c.deliveries[i].top) << i;
      EXPECT_EQ(d.rowFlags, c.deliveries[i].rowFlags) << i;
      EXPECT_EQ(d.channel, c.deliveries[i].channel) << i;
    }
  }
}

// One-row images whose bytes are given, and the rows the host must receive.
TEST_F(ImageReaderTest, RowsArriveInTheHostLayout) {
  struct Case {
    const char* name;
    Image image;
    PngBytes fileRow;
    PngBytes colorRow;
    PngBytes alphaRow;
  } cases[] = {
      {"grey 1 bit stays packed", {10, 1, 1, 0, false}, {0xB3, 0x40}, {0xB3, 0x40}, {}},
      {"grey 2 bits scaled by 85", {4, 1, 2, 0, false}, {0xE4}, {255, 170, 85, 0}, {}},
      {"grey 4 bits scaled by 17", {3, 1, 4, 0, false}, {0xF1, 0x80}, {255, 17, 136}, {}},
      {"grey 8 bits", {2, 1, 8, 0, false}, {9, 250}, {9, 250}, {}},
      {"grey 16 bits to the high byte",
       {2, 1, 16, 0, false},
       {0x12, 0x34, 0xAB, 0xCD},
       {0x12, 0xAB},
       {}},
      {"RGB 16 bits to the high bytes",
       {1, 1, 16, 2, false},
       {1, 0xFF, 2, 0xFE, 3, 0xFD},
       {1, 2, 3},
       {}},
      {"palette 1 bit", {9, 1, 1, 3, false}, {0xA5, 0x80}, {1, 0, 1, 0, 0, 1, 0, 1, 1}, {}},
      {"palette 2 bits", {3, 1, 2, 3, false}, {0x6C}, {1, 2, 3}, {}},
      {"palette 4 bits", {3, 1, 4, 3, false}, {0xF0, 0x70}, {15, 0, 7}, {}},
      {"palette 8 bits", {2, 1, 8, 3, false}, {7, 200}, {7, 200}, {}},
      {"grey with alpha", {2, 1, 8, 4, false}, {10, 200, 20, 100}, {10, 20}, {200, 100}},
      {"grey with alpha, 16 bits", {1, 1, 16, 4, false}, {0xA0, 1, 0xB0, 2}, {0xA0}, {0xB0}},
      {"RGB with alpha", {2, 1, 8, 6, false}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 5, 6, 7}, {4, 8}},
      {"RGB with alpha, 16 bits", {1, 1, 16, 6, false}, {1, 9, 2, 9, 3, 9, 4, 9}, {1, 2, 3}, {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPngBuilder builder;
    HeaderChunks(builder, c.image)
        .Idat(RawImageData(c.image.width, 1, c.image.bitDepth, c.image.colorType, false,
                           [&](int, uint32_t, size_t i) { return c.fileRow.at(i); }))
        .Iend();
    CTempPngFile file(builder.Bytes());
    CRowCollector collector(BitsPerPixelOf(c.image), 1, kColorAndAlpha);
    EXPECT_EQ(ReadThroughInspection(file, collector), 1);
    EXPECT_EQ(collector.ColorRows()[0], c.colorRow);
    EXPECT_EQ(collector.AlphaRows()[0], c.alphaRow);
  }
}

TEST_F(ImageReaderTest, PixelCountIsTheRecordsWidthReadAtEachDelivery) {
  Image image{6, 3, 8, 2, false};
  CTempPngFile file(BuildPng(image));
  CRecord record(77);
  // The rows are 6 pixels wide whatever the record says, so this host copies none of them.
  CRowCollector collector(0, image.height, ROWCH_COLOR);
  // The host changes the record's width during the delivery of row 0.
  collector.SetResponder([&](const RowDelivery& d, CRowCollector&) {
    if (d.top == 0) record.SetWidth(12);
    return 1;
  });
  EXPECT_EQ(ReadWithRecord(file, record, collector), 1);
  std::vector<int32_t> counts;
  for (const RowDelivery& d : collector.Deliveries()) counts.push_back(d.pixelCount);
  EXPECT_EQ(counts, (std::vector<int32_t>{77, 12, 12}));
}

TEST_F(ImageReaderTest, MaskChangedDuringTheColourDeliveryCountsForTheSameRow) {
  struct Case {
    const char* name;
    uint32_t initialMask;
    uint32_t maskAfterRowOneColour;
    std::vector<uint32_t> channels;
  } cases[] = {
      {"alpha dropped",
       kColorAndAlpha,
       ROWCH_COLOR,
       {ROWCH_COLOR, ROWCH_ALPHA, ROWCH_COLOR, ROWCH_COLOR}},
      {"alpha added",
       ROWCH_COLOR,
       kColorAndAlpha,
       {ROWCH_COLOR, ROWCH_COLOR, ROWCH_ALPHA, ROWCH_COLOR, ROWCH_ALPHA}},
      {"everything dropped", kColorAndAlpha, 0, {ROWCH_COLOR, ROWCH_ALPHA, ROWCH_COLOR}},
  };
  Image image{4, 3, 8, 6, false};
  CTempPngFile file(BuildPng(image));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRowCollector collector(24, image.height, c.initialMask);
    collector.SetResponder([&](const RowDelivery& d, CRowCollector& host) {
      if (d.top == 1 && d.channel == ROWCH_COLOR) host.SetChannelMask(c.maskAfterRowOneColour);
      return 1;
    });
    EXPECT_EQ(ReadThroughInspection(file, collector), 1);
    std::vector<uint32_t> channels;
    for (const RowDelivery& d : collector.Deliveries()) channels.push_back(d.channel);
    EXPECT_EQ(channels, c.channels);
  }
}

TEST_F(ImageReaderTest, InterlacedImageIsDeliveredSevenTimesOver) {
  for (Image image : {Image{7, 10, 8, 0, true}, Image{3, 1, 1, 0, true}, Image{1, 9, 8, 6, true}}) {
    SCOPED_TRACE(testing::Message() << image.width << "x" << image.height);
    PngBytes bytes = BuildPng(image);
    CTempPngFile file(bytes);
    CRowCollector collector(BitsPerPixelOf(image), image.height, ROWCH_COLOR);
    EXPECT_EQ(ReadThroughInspection(file, collector), 1);
    ExpectFixedArguments(collector, image.width);
    const auto& deliveries = collector.Deliveries();
    ASSERT_EQ(deliveries.size(), 7u * image.height);
    for (size_t i = 0; i < deliveries.size(); ++i) {
      int32_t expectedFlags = ROWF_ROW;
      if (i == 0) expectedFlags |= ROWF_FIRST;
      if (i == deliveries.size() - 1) expectedFlags |= ROWF_LAST;
      EXPECT_EQ(deliveries[i].rowFlags, expectedFlags) << i;
      EXPECT_EQ(deliveries[i].top, static_cast<int32_t>(i % image.height)) << i;
      EXPECT_EQ(deliveries[i].channel, ROWCH_COLOR);
    }
    ReferenceImage reference = Decode(bytes);
    ExpectSameRows(collector.ColorRows(), reference.colorRows);
  }
}

TEST_F(ImageReaderTest, FirstPassShowsEachRowAsTheDecodedRowAboveIt) {
  Image image{16, 10, 8, 2, true};
  CTempPngFile file(BuildPng(image));
  CRowCollector collector(24, image.height, ROWCH_COLOR);
  EXPECT_EQ(ReadThroughInspection(file, collector), 1);
  const auto& d = collector.Deliveries();
  ASSERT_EQ(d.size(), 70u);
  // Pass 0 decodes rows 0 and 8; rows 1 to 7 show row 0, row 9 shows row 8.
  for (int row = 1; row < 8; ++row) EXPECT_EQ(d[row].bytes, d[0].bytes) << row;
  EXPECT_EQ(d[9].bytes, d[8].bytes);
  EXPECT_NE(d[8].bytes, d[0].bytes);
  // Each pass-0 pixel stands for the eight pixels of its block.
  for (int x = 1; x < 8; ++x) {
    for (int s = 0; s < 3; ++s) EXPECT_EQ(d[0].bytes[x * 3 + s], d[0].bytes[s]) << x;
  }
}

TEST_F(ImageReaderTest, InterlacedImageTallerThanTheSlotsReadsLikeTheReference) {
  for (Image image :
       {Image{1, 700, 8, 0, true}, Image{16, 600, 8, 6, true}, Image{13, 530, 2, 0, true}}) {
    SCOPED_TRACE(testing::Message() << image.width << "x" << image.height);
    PngBytes bytes = BuildPng(image);
    CTempPngFile file(bytes);
    CRowCollector collector(BitsPerPixelOf(image), image.height, kColorAndAlpha);
    EXPECT_EQ(ReadThroughInspection(file, collector), 1);
    ReferenceImage reference = Decode(bytes);
    ExpectSameRows(collector.ColorRows(), reference.colorRows);
    if (image.colorType == 6) {
      ExpectSameRows(collector.AlphaRows(), reference.alphaRows);
    } else {
      EXPECT_EQ(collector.CountChannel(ROWCH_ALPHA), 0u);
    }
    EXPECT_EQ(collector.CountChannel(ROWCH_COLOR), 7u * image.height);
    EXPECT_TRUE(m_tmp.EntriesStartingWith("PNG$").empty());
  }
}

TEST_F(ImageReaderTest, HostStopsTheTransfer) {
  struct Case {
    const char* name;
    bool interlaced;
    int stopAtCall;  // 0: never
    int32_t stopValue;
    int32_t goOnValue;
    int32_t expectedResult;
  } cases[] = {
      {"0 on the second call", false, 2, 0, 1, 0},
      {"-3 on the second call", false, 2, -3, 1, -3},
      {"0 on the alpha call", false, 4, 0, 1, 0},
      {"2 every time", false, 0, 0, 2, 1},
      {"interlaced, 0 in a later pass", true, 40, 0, 1, 0},
      {"interlaced, INT32_MIN on the first call", true, 1, INT32_MIN, 1, INT32_MIN},
      {"interlaced, 1000 every time", true, 0, 0, 1000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image{5, 6, 8, 6, c.interlaced};
    CTempPngFile file(BuildPng(image));
    CRowCollector collector(24, image.height, kColorAndAlpha);
    int calls = 0;
    collector.SetResponder([&](const RowDelivery&, CRowCollector&) {
      return ++calls == c.stopAtCall ? c.stopValue : c.goOnValue;
    });
    EXPECT_EQ(ReadThroughInspection(file, collector), c.expectedResult);
    const size_t all = 2u * image.height * (c.interlaced ? 7 : 1);
    EXPECT_EQ(collector.Deliveries().size(),
              c.stopAtCall != 0 ? static_cast<size_t>(c.stopAtCall) : all);
  }
}

// The image data split into small IDAT chunks, the file cut inside one of them.
PngBytes CutImageData(const Image& image, double keptFraction, size_t* cutAt) {
  CPngBuilder builder;
  HeaderChunks(builder, image);
  size_t dataStart = builder.Bytes().size();
  builder
      .SplitIdat(RawImageData(image.width, image.height, image.bitDepth, image.colorType,
                              image.interlaced, PatternByte),
                 64)
      .Iend();
  PngBytes bytes = builder.Bytes();
  *cutAt = dataStart + static_cast<size_t>((bytes.size() - dataStart) * keptFraction);
  bytes.resize(*cutAt);
  return bytes;
}

TEST_F(ImageReaderTest, FileCutInTheImageDataGivesTheRowsBeforeTheBreak) {
  struct Case {
    const char* name;
    Image image;
    int32_t hostValue;
  } cases[] = {
      {"RGB", {40, 60, 8, 2, false}, 1},
      {"RGB, host answers 5", {40, 60, 8, 2, false}, 5},
      {"interlaced grey", {40, 60, 8, 0, true}, 1},
      {"interlaced, taller than the slots", {3, 600, 8, 0, true}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPngBuilder whole;
    HeaderChunks(whole, c.image)
        .Idat(RawImageData(c.image.width, c.image.height, c.image.bitDepth, c.image.colorType,
                           c.image.interlaced, PatternByte))
        .Iend();
    ReferenceImage reference = Decode(whole.Bytes());
    size_t cutAt = 0;
    CTempPngFile file(CutImageData(c.image, 0.6, &cutAt));
    CRowCollector collector(BitsPerPixelOf(c.image), c.image.height, kColorAndAlpha);
    collector.SetResponder([&](const RowDelivery&, CRowCollector&) { return c.hostValue; });
    DWORD lastError = 0;
    EXPECT_EQ(ReadThroughInspection(file, collector, &lastError), c.hostValue);
    // A damaged file is no failure of the system: nothing stale is blamed.
    EXPECT_EQ(lastError, static_cast<DWORD>(NO_ERROR));
    const auto& deliveries = collector.Deliveries();
    ASSERT_FALSE(deliveries.empty());
    EXPECT_LT(deliveries.size(), c.image.height * (c.image.interlaced ? 7u : 1u));
    for (const RowDelivery& d : deliveries) EXPECT_EQ(d.rowFlags & ROWF_LAST, 0);
    if (!c.image.interlaced) {
      for (size_t i = 0; i < deliveries.size(); ++i) {
        EXPECT_EQ(deliveries[i].top, static_cast<int32_t>(i));
        EXPECT_EQ(deliveries[i].bytes, reference.colorRows[i]) << i;
      }
    }
  }
}

TEST_F(ImageReaderTest, UnusableRecordOrArgumentsGiveZeroWithoutACall) {
  Image image{4, 2, 8, 2, false};
  CTempPngFile file(BuildPng(image));
  CHostFile host(file.Path());
  CRowCollector collector(24, image.height);
  for (SIZE_T size : {SIZE_T{0}, FileData::kSize - 1, SIZE_T{16}}) {
    CRecord small(4, size);
    EXPECT_EQ(ReadPngFile(host.Get(), small.Get(), collector.Context(), CRowCollector::Callback()),
              0)
        << size;
  }
  CRecord record(4);
  const HGLOBAL freed = GlobalAlloc(GHND, FileData::kSize);
  GlobalFree(freed);
  EXPECT_EQ(ReadPngFile(host.Get(), nullptr, collector.Context(), CRowCollector::Callback()), 0);
  EXPECT_EQ(ReadPngFile(host.Get(), freed, collector.Context(), CRowCollector::Callback()), 0);
  EXPECT_EQ(ReadPngFile(host.Get(), record.Get(), nullptr, CRowCollector::Callback()), 0);
  EXPECT_EQ(ReadPngFile(host.Get(), record.Get(), collector.Context(), nullptr), 0);
  EXPECT_EQ(ReadPngFile(HFILE_ERROR, record.Get(), collector.Context(), CRowCollector::Callback()),
            0);
  EXPECT_TRUE(collector.Deliveries().empty());
  // A block of exactly the record's size is enough.
  EXPECT_EQ(ReadPngFile(host.Get(), record.Get(), collector.Context(), CRowCollector::Callback()),
            1);
}

TEST_F(ImageReaderTest, FailedAllocationEndsReadingCleanly) {
  for (Image image : {Image{9, 5, 16, 6, false}, Image{4, 520, 4, 0, true}}) {
    SCOPED_TRACE(testing::Message() << image.width << "x" << image.height);
    CTempPngFile file(BuildPng(image));
    CRecord record(image.width);
    long allocations = 0;
    {
      CRowCollector collector(BitsPerPixelOf(image), image.height, kColorAndAlpha);
      long before = FioAllocationCount();
      ASSERT_EQ(ReadWithRecord(file, record, collector), 1);
      allocations = FioAllocationCount() - before;
    }
    ASSERT_GT(allocations, 0);
    for (long nth = 1; nth <= allocations; ++nth) {
      CRowCollector collector(BitsPerPixelOf(image), image.height, kColorAndAlpha);
      collector.SetResponder([](const RowDelivery&, CRowCollector&) { return 9; });
      FioFailNthAllocation(nth);
      int32_t result = ReadWithRecord(file, record, collector);
      FioFailNthAllocation(0);
      if (result == 1) {
        // The failed allocation was one libpng could do without.
        continue;
      }
      EXPECT_EQ(result, collector.Deliveries().empty() ? 0 : 9) << nth;
      for (const RowDelivery& d : collector.Deliveries()) EXPECT_EQ(d.rowFlags & ROWF_LAST, 0);
      ASSERT_TRUE(m_tmp.EntriesStartingWith("PNG$").empty()) << nth;
      ASSERT_EQ(CException::LiveObjects(), 0) << nth;
    }
  }
}

// TMP that names no directory gives way to TMPDIR, so that tall interlaced
// images still read; the store's file goes there and is gone afterwards.
TEST_F(ImageReaderTest, TemporaryDirectoryFallsBackWhenTmpNamesNoDirectory) {
  std::filesystem::path plainFile = m_tmp.Path() / "plain";
  std::ofstream(plainFile) << "x";
  Image tall{2, 513, 8, 0, true};
  CTempPngFile tallFile(BuildPng(tall));
  CFallbackTempDirectory fallback(m_tmp.Path() / "fallback");
  for (const std::filesystem::path& tmp : {m_tmp.Path() / "missing", plainFile}) {
    SCOPED_TRACE(tmp.string());
    CTempDirectory::PointTmpAt(tmp.string());
    CRowCollector collector(8, tall.height, ROWCH_COLOR);
    EXPECT_EQ(ReadThroughInspection(tallFile, collector), 1);
    EXPECT_TRUE(collector.Complete(ROWCH_COLOR));
    EXPECT_TRUE(std::filesystem::is_empty(fallback.Path()));
  }
  CTempDirectory::PointTmpAt(m_tmp.Path().string());
}

TEST_F(ImageReaderTest, UnusableTemporaryDirectoryGivesZeroBeforeAnyDelivery) {
  Image tall{2, 513, 8, 0, true};
  Image shortImage{2, 512, 8, 0, true};
  CTempPngFile tallFile(BuildPng(tall));
  CTempPngFile shortFile(BuildPng(shortImage));
  // A directory in which not even a privileged user can create a file.
  CTempDirectory::PointTmpAt("/proc");
  CRowCollector collector(8, tall.height, ROWCH_COLOR);
  EXPECT_EQ(ReadThroughInspection(tallFile, collector), 0);
  EXPECT_TRUE(collector.Deliveries().empty());
  // At most 512 rows never need the temporary directory.
  CRowCollector shortCollector(8, shortImage.height, ROWCH_COLOR);
  EXPECT_EQ(ReadThroughInspection(shortFile, shortCollector), 1);
  CTempDirectory::PointTmpAt(m_tmp.Path().string());
}

// What can happen to the row store's file while an image taller than the
// slots is read: done at the last delivery of the first pass, when every row
// beyond the slots has gone to the file, which has no name by then and is
// reached through the reading process's open files. A file that can no longer
// be read or written ends the read with the host's last result, a file that
// cannot be made gives 0 before any delivery; either way the last error says
// why. A file that takes the store's former name is not the store's and stays.
// No "PNG$" file is left behind (checked at tear-down).
TEST_F(ImageReaderTest, FaultsOfTheRowStoreFile) {
  const Image image{1000, 1200, 8, 0, true};
  const int64_t rowBytes = 1002;
  const int64_t fileBytes = rowBytes * image.height;
  enum class Fault { kSizeLimitFromTheStart, kCut, kSizeLimit, kNameTaken };
  struct Case {
    const char* name;
    Fault fault;
    int64_t bytes;
    int32_t expectedResult;  // the host answers 4
    DWORD expectedError;
  } cases[] = {
      {"no room for the file at all", Fault::kSizeLimitFromTheStart, fileBytes / 2, 0,
       ERROR_DISK_FULL},
      {"cut to nothing between passes", Fault::kCut, 0, 4, ERROR_FILE_INVALID},
      {"cut in the middle between passes", Fault::kCut, fileBytes / 2, 4, ERROR_FILE_INVALID},
      {"cut one byte short of row 600 between passes", Fault::kCut, rowBytes * 600 - 1, 4,
       ERROR_FILE_INVALID},
      {"no more room past row 600", Fault::kSizeLimit, rowBytes * 600, 4, ERROR_DISK_FULL},
      {"another file takes the former name between passes", Fault::kNameTaken, 0, 1, NO_ERROR},
  };
  const PngBytes bytes = BuildPng(image);
  const ReferenceImage reference = Decode(bytes);
  CTempPngFile file(bytes);
  const std::string newcomer = "another program's file";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRowCollector collector(8, image.height, ROWCH_COLOR);
    std::optional<CFileSizeLimit> limit;
    std::filesystem::path formerName;
    collector.SetResponder([&](const RowDelivery&, CRowCollector& rows) {
      if (rows.Deliveries().size() != image.height) return 4;
      EXPECT_TRUE(m_tmp.EntriesStartingWith("PNG$").empty());
      std::vector<std::filesystem::path> files = OwnUnnamedFiles(m_tmp.Path(), "PNG$");
      EXPECT_EQ(files.size(), 1u);
      if (files.empty()) return 4;
      EXPECT_EQ(std::filesystem::file_size(files[0]), static_cast<uintmax_t>(fileBytes));
      if (c.fault == Fault::kCut) std::filesystem::resize_file(files[0], c.bytes);
      if (c.fault == Fault::kSizeLimit) limit.emplace(c.bytes);
      if (c.fault == Fault::kNameTaken) {
        const std::string link = std::filesystem::read_symlink(files[0]).string();
        formerName = link.substr(0, link.size() - std::string(" (deleted)").size());
        std::ofstream(formerName) << newcomer;
      }
      return 4;
    });
    if (c.fault == Fault::kSizeLimitFromTheStart) limit.emplace(c.bytes);
    DWORD lastError = 0;
    const int32_t result = ReadThroughInspection(file, collector, &lastError);
    limit.reset();
    EXPECT_EQ(result, c.expectedResult);
    EXPECT_EQ(lastError, c.expectedError);
    const auto& deliveries = collector.Deliveries();
    if (c.expectedResult == 0) {
      EXPECT_TRUE(deliveries.empty());
    }
    if (c.expectedResult == 4) {
      EXPECT_GE(deliveries.size(), size_t{image.height});
      EXPECT_LT(deliveries.size(), 7u * image.height);
      for (const RowDelivery& d : deliveries) EXPECT_EQ(d.rowFlags & ROWF_LAST, 0);
    }
    if (c.expectedResult == 1) {
      EXPECT_EQ(deliveries.size(), 7u * image.height);
      ExpectSameRows(collector.ColorRows(), reference.colorRows);
    }
    if (c.fault == Fault::kNameTaken) {
      std::ifstream in(formerName);
      std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(kept, newcomer);
      std::filesystem::remove(formerName);
    }
    EXPECT_TRUE(OwnUnnamedFiles(m_tmp.Path(), "PNG$").empty());
    EXPECT_TRUE(m_tmp.EntriesStartingWith("PNG$").empty());
  }
}

// Dimensions up to the largest PNG allows, with 64 bytes of image data: a row
// that cannot be sized fails before any delivery; otherwise the rows that the
// data holds arrive and the read ends with the host's last result.
TEST_F(ImageReaderTest, HugeDimensionsFailCleanly) {
  constexpr uint32_t kMax = 0x7FFFFFFF;
  struct Case {
    const char* name;
    Image image;
    bool rowsArrive;
  } cases[] = {
      {"widest RGBA 16 bits", {kMax, 1, 16, 6, false}, false},
      {"widest grey 8 bits", {kMax, 1, 8, 0, false}, false},
      {"widest interlaced 1 bit", {kMax, 1, 1, 0, true}, false},
      {"widest and tallest", {kMax, kMax, 8, 2, true}, false},
      {"tallest", {1, kMax, 8, 0, false}, true},
      {"tallest interlaced", {1, kMax, 8, 0, true}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPngBuilder builder;
    builder
        .Ihdr(c.image.width, c.image.height, c.image.bitDepth, c.image.colorType,
              c.image.interlaced)
        .Idat(PngBytes(64, 0))
        .Iend();
    CTempPngFile file(builder.Bytes());
    CRecord record(static_cast<int32_t>(c.image.width));
    CRowCollector collector(8, 1, ROWCH_COLOR);
    collector.SetResponder([](const RowDelivery&, CRowCollector&) { return 7; });
    EXPECT_EQ(ReadWithRecord(file, record, collector), c.rowsArrive ? 7 : 0);
    EXPECT_EQ(collector.Deliveries().empty(), !c.rowsArrive);
    for (const RowDelivery& d : collector.Deliveries()) EXPECT_EQ(d.rowFlags & ROWF_LAST, 0);
  }
}

// The row memory of a read is counted as a whole: libpng's two rows of the
// row size and 48 bytes each, the work row, and the decoded row or the store
// (its slots, or for more than 512 rows 511 slots and a window). The budget
// is 1 GiB; one byte a row more than fits is refused.
TEST(RowMemoryBudget, CountsEveryRowOfTheRead) {
  constexpr uint64_t kGiB = uint64_t{1} << 30;
  struct Case {
    uint64_t height;
    uint64_t rowBytes;
    bool interlaced;
    bool fits;
  } cases[] = {
      // Four rows and libpng's 96 bytes.
      {1, kGiB / 4 - 24, false, true},
      {1, kGiB / 4 - 23, false, false},
      {UINT32_MAX, kGiB / 4 - 24, false, true},
      // libpng's two, the work row and one slot.
      {1, kGiB / 4 - 24, true, true},
      {1, kGiB / 4 - 23, true, false},
      // libpng's two, the work row and 512 slots of 2 MiB or less.
      {512, kGiB / 515 - 1, true, true},
      {512, kGiB / 515 + 1, true, false},
      // ... or 511 slots and a window of one row.
      {513, kGiB / 515 - 1, true, true},
      {513, kGiB / 515 + 1, true, false},
      {0x7FFFFFFF, 10, true, true},
      {UINT64_MAX, UINT64_MAX, true, false},
      {1, UINT64_MAX, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadFitsRowMemory(c.height, c.rowBytes, c.interlaced), c.fits)
        << c.height << " x " << c.rowBytes << (c.interlaced ? " interlaced" : "");
  }
}

// Rows that cannot be held at once are refused before libpng allocates or
// clears any of its own, and before any other row: result 0, no delivery, and
// the last error says that memory is short.
TEST_F(ImageReaderTest, RowsBeyondTheBudgetAreRefusedBeforeAnyRowIsAllocated) {
  // A fuzzer's find: a header of 268435392 x 100000 interlaced grey, and an
  // IDAT chunk that breaks off at its type.
  const PngBytes tiny = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
      0x44, 0x52, 0x0F, 0xFF, 0xFF, 0xC0, 0x00, 0x01, 0x86, 0xA0, 0x08, 0x00, 0x00, 0x00,
      0x01, 0x24, 0x7A, 0xE4, 0xBB, 0x00, 0x00, 0x00, 0xED, 0x49, 0x44, 0x41, 0x54,
  };
  struct Case {
    const char* name;
    PngBytes file;
    int32_t width;
  } cases[] = {
      // 100000 interlaced rows of 256 MiB: 41 bytes.
      {"rows of 256 MiB, interlaced", tiny, 0x0FFFFFC0},
      // One row of 512 MiB: libpng's two, the work and the decoded row are 2 GiB.
      {"one row of 512 MiB",
       CPngBuilder().Ihdr((1u << 29) - 8, 1, 8, 0).Idat(PngBytes(64, 0)).Iend().Bytes(),
       (1 << 29) - 8},
      // 512 interlaced rows of 2 MiB: the slots alone fill the budget.
      {"512 interlaced rows of 2 MiB",
       CPngBuilder().Ihdr(1u << 21, 512, 8, 0, true).Idat(PngBytes(64, 0)).Iend().Bytes(), 1 << 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTempPngFile file(c.file);
    CRecord record(c.width);
    CRowCollector collector(8, 1, ROWCH_COLOR);
    FioTakeLargestAllocation();
    CHostFile host(file.Path());
    SetLastError(NO_ERROR);
    EXPECT_EQ(ReadPngFile(host.Get(), record.Get(), collector.Context(), CRowCollector::Callback()),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_TRUE(collector.Deliveries().empty());
    // libpng's own structures and its input buffer, no row.
    EXPECT_LT(FioTakeLargestAllocation(), size_t{1} << 20);
  }
}

}  // namespace
