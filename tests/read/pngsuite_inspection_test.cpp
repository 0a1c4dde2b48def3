// GetPngFileData over every file of the PngSuite: the broken files (names
// beginning with x) are refused, except xcsn0g01.png, whose only fault, the
// CRC of its IDAT, lies beyond what inspection reads; every other file is
// described as its own IHDR says.
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/exceptions.h"
#include "inspection_test_files.h"
#include "records/host_data_type.h"

namespace {

namespace fs = std::filesystem;

// Sorted because a directory iterator gives entries in no fixed order; the test cases then run in
// the same order everywhere.
std::vector<fs::path> SuiteFiles() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(FIO_PNGSUITE_DIR)) {
    if (entry.path().extension() == ".png") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

struct IhdrFields {
  int32_t width, height;
  int bitDepth, colorType, interlace;
};

// PNG integers are big-endian: bytes 00 00 01 02 give 258. Widening each byte before its shift
// keeps a high top byte out of the sign bit of an int. The caller must ensure four bytes at the
// offset.
uint32_t At32(const PngBytes& bytes, size_t offset) {
  return uint32_t{bytes[offset]} << 24 | uint32_t{bytes[offset + 1]} << 16 |
         uint32_t{bytes[offset + 2]} << 8 | bytes[offset + 3];
}

// The IHDR of a well-formed file, straight from its bytes.
IhdrFields ParseIhdr(const PngBytes& file) {
  // The IHDR data starts at 16, after the 8-byte signature, the chunk's length and its type. Bytes
  // 26 and 27, compression and filter, are skipped.
  return {static_cast<int32_t>(At32(file, 16)), static_cast<int32_t>(At32(file, 20)), file[24],
          file[25], file[28]};
}

// Gray of 2, 4 or 16 bits counts as 8-bit gray, and palettes below 8 bits as 4-bit indices. The
// default takes color types 2 and 6.
uint32_t ExpectedDataType(int colorType, int bitDepth) {
  switch (colorType) {
    case 0:
      return bitDepth == 1 ? HDT_BW1 : HDT_GRAY8;
    case 3:
      return bitDepth == 8 ? HDT_INDEX8 : HDT_INDEX4;
    case 4:
      return HDT_GRAY8;
    default:
      return HDT_RGB24;
  }
}

bool Refused(const std::string& name) { return name[0] == 'x' && name != "xcsn0g01.png"; }

class PngSuiteInspectionTest : public testing::TestWithParam<fs::path> {};

TEST_P(PngSuiteInspectionTest, DescribesOrRefusesTheFile) {
  const fs::path& path = GetParam();
  const std::string name = path.filename().string();
  CReturnedRecord record(InspectPath(path.string()));
  // Checked before the branch, so a refusal too must leave no exception object behind.
  EXPECT_EQ(CException::LiveObjects(), 0);
  if (Refused(name)) {
    EXPECT_FALSE(record.Exists());
    return;
  }
  ASSERT_TRUE(record.Exists());
  const IhdrFields ihdr = ParseIhdr(ReadFileBytes(path));
  EXPECT_EQ(record.Get<FileData::Width>(), ihdr.width);
  EXPECT_EQ(record.Get<FileData::Height>(), ihdr.height);
  EXPECT_EQ(record.Get<FileData::DataType>(), ExpectedDataType(ihdr.colorType, ihdr.bitDepth));
  EXPECT_EQ(record.Get<FileData::Interlaced>(), ihdr.interlace != 0 ? 1 : 0);
  // Only color types 4 and 6 count as alpha; transparency from a tRNS chunk does not.
  EXPECT_EQ(record.Get<FileData::HasAlpha>(), ihdr.colorType >= 4 ? 1 : 0);
  EXPECT_EQ(record.Get<FileData::Palette>() != 0, ihdr.colorType == 3);
  EXPECT_EQ(record.Get<FileData::ExtensionSize>(), FileData::kExtensionSize);
}

// A missing file would otherwise just drop its case unnoticed.
TEST(PngSuiteInspectionTest, SuiteIsComplete) { EXPECT_EQ(SuiteFiles().size(), 175u); }

INSTANTIATE_TEST_SUITE_P(PngSuite, PngSuiteInspectionTest, testing::ValuesIn(SuiteFiles()),
                         [](const testing::TestParamInfo<fs::path>& info) {
                           // Test names allow only letters, digits and underscores, so the
                           // extension's dot must go.
                           return info.param.stem().string();
                         });

}  // namespace
