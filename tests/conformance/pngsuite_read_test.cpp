// Every file of the PngSuite, inspected and read through the module's exports
// as a host does: the broken files (names starting with "x") are refused, the
// others read to the image that the reference decoder gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "records/host_records.h"
#include "support/host_file.h"
#include "support/inspected_record.h"
#include "support/loaded_module.h"
#include "support/reference_png.h"
#include "support/row_collector.h"
#include "support/temp_directory.h"

namespace {

// Its only fault is the CRC of its IDAT, which inspection never reaches.
constexpr const char* kCutByItsImageDataCrc = "xcsn0g01.png";
// What the host answers every delivery, so that the result shows where it came from.
constexpr int32_t kHostValue = 3;

std::vector<std::string> PngSuiteFiles() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(FIO_PNGSUITE_DIR, error)) {
    if (entry.path().extension() == ".png") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param.substr(0, info.param.find('.'));
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
  return name;
}

class PngSuiteReadTest : public testing::TestWithParam<std::string> {
 protected:
  int32_t Read(HFILE file, HGLOBAL record, CRowCollector& collector) {
    return m_module.fileRead(file, 0, ValueFromGlobal(record), collector.Context(),
                             CRowCollector::Callback(), 0);
  }

  std::string Path() const { return std::string(FIO_PNGSUITE_DIR) + "/" + GetParam(); }
  bool IsBroken() const { return GetParam()[0] == 'x'; }

  void TearDown() override { EXPECT_TRUE(m_tmp.EntriesStartingWith("PNG$").empty()); }

  CTempDirectory m_tmp;
  CLoadedModule m_module;
};

TEST(PngSuiteDirectory, HoldsTheSuite) { EXPECT_GE(PngSuiteFiles().size(), 170u); }

TEST_P(PngSuiteReadTest, ReadsAsTheReferenceDecodes) {
  CHostFile file(Path());
  ASSERT_NE(file.Get(), HFILE_ERROR);
  CInspectedRecord record(GlobalFromValue(m_module.getFileData(file.Get(), 0, 0, 0)));

  if (IsBroken() && GetParam() != kCutByItsImageDataCrc) {
    EXPECT_EQ(record.Get(), nullptr);
    // Reading refuses it too, with a record a host could have made.
    HGLOBAL handMade = GlobalAlloc(GHND, FileData::kSize);
    CRowCollector collector(8, 1);
    _llseek(file.Get(), 0, 0);
    EXPECT_EQ(Read(file.Get(), handMade, collector), 0);
    EXPECT_TRUE(collector.Deliveries().empty());
    GlobalFree(handMade);
    return;
  }

  ASSERT_NE(record.Get(), nullptr);
  const int32_t height = record.Field<FileData::Height>();
  CRowCollector collector(record.Field<FileData::BitsPerPixel>(), height);
  collector.SetResponder([](const RowDelivery&, CRowCollector&) { return kHostValue; });
  _llseek(file.Get(), 0, 0);
  const int32_t result = Read(file.Get(), record.Get(), collector);
  const auto& deliveries = collector.Deliveries();

  if (IsBroken()) {
    // The rows before the bad CRC arrive in order, the last one never.
    EXPECT_EQ(result, kHostValue);
    ASSERT_FALSE(deliveries.empty());
    EXPECT_LT(deliveries.size(), static_cast<size_t>(height));
    for (size_t i = 0; i < deliveries.size(); ++i) {
      EXPECT_EQ(deliveries[i].top, static_cast<int32_t>(i));
      EXPECT_EQ(deliveries[i].rowFlags & ROWF_LAST, 0);
    }
    return;
  }

  EXPECT_EQ(result, 1);
  ReferenceImage reference;
  std::string error;
  ASSERT_TRUE(DecodeReferencePngFile(Path(), &reference, &error)) << error;
  ASSERT_EQ(static_cast<uint32_t>(height), reference.height);
  EXPECT_EQ(static_cast<uint32_t>(record.Field<FileData::Width>()), reference.width);
  const size_t passes = reference.interlaced ? 7 : 1;
  const size_t channels = reference.alphaRows.empty() ? 1 : 2;
  ASSERT_EQ(deliveries.size(), passes * channels * height);
  EXPECT_EQ(deliveries.front().rowFlags & ROWF_FIRST, ROWF_FIRST);
  EXPECT_EQ(deliveries.back().rowFlags & ROWF_LAST, ROWF_LAST);
  for (int32_t row = 0; row < height; ++row) {
    ASSERT_EQ(collector.ColorRows()[row], reference.colorRows[row]) << "colour row " << row;
    if (channels == 2) {
      ASSERT_EQ(collector.AlphaRows()[row], reference.alphaRows[row]) << "alpha row " << row;
    }
  }
  EXPECT_EQ(collector.CountChannel(ROWCH_ALPHA), channels == 2 ? passes * height : 0);
}

INSTANTIATE_TEST_SUITE_P(PngSuite, PngSuiteReadTest, testing::ValuesIn(PngSuiteFiles()), TestName);

// 2- and 4-bit grey arrive scaled to 0..255 in every pass, not only in the
// finished image: each delivered tone is a whole multiple of the depth's step,
// and the brightest tone of the finished image is that of every other reader.
TEST(PngSuiteGreyPasses, EveryPassDeliversScaledTones) {
  const struct {
    const char* file;
    int step;
    uint8_t brightest;
  } cases[] = {{"basi0g02.png", 85, 255}, {"basi0g04.png", 17, 238}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    CTempDirectory tmp;
    CLoadedModule module;
    CHostFile file(std::string(FIO_PNGSUITE_DIR) + "/" + c.file);
    ASSERT_NE(file.Get(), HFILE_ERROR);
    CInspectedRecord record(GlobalFromValue(module.getFileData(file.Get(), 0, 0, 0)));
    ASSERT_NE(record.Get(), nullptr);
    const int32_t height = record.Field<FileData::Height>();
    CRowCollector collector(record.Field<FileData::BitsPerPixel>(), height);
    _llseek(file.Get(), 0, 0);
    ASSERT_EQ(module.fileRead(file.Get(), 0, ValueFromGlobal(record.Get()), collector.Context(),
                              CRowCollector::Callback(), 0),
              1);
    ASSERT_EQ(collector.Deliveries().size(), 7u * height);
    for (size_t i = 0; i < collector.Deliveries().size(); ++i) {
      for (uint8_t tone : collector.Deliveries()[i].bytes) {
        ASSERT_EQ(tone % c.step, 0) << "pass " << i / height << ", row " << i % height;
      }
    }
    uint8_t brightest = 0;
    for (const auto& row : collector.ColorRows()) {
      brightest = std::max(brightest, *std::max_element(row.begin(), row.end()));
    }
    EXPECT_EQ(brightest, c.brightest);
  }
}

}  // namespace
