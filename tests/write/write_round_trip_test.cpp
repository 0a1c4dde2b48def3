// Written files checked from outside: pngcheck accepts them, and images read
// through the module, written and read again keep their rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "read/file_inspection.h"
#include "read/image_reader.h"
#include "records/host_data_type.h"
#include "support/row_collector.h"
#include "write_harness.h"

namespace {

const char kPngcheck[] = "/usr/bin/pngcheck";

bool HavePngcheck() { return std::filesystem::exists(kPngcheck); }

// pngcheck's verdict on a file: 0 when it finds no error.
int Pngcheck(const std::string& path) {
  const std::string command = std::string(kPngcheck) + " -q '" + path + "' > /dev/null";
  return std::system(command.c_str());
}

TEST(PngcheckTest, AcceptsEveryKindOfWrittenFile) {
  if (!HavePngcheck()) GTEST_SKIP() << "pngcheck is not installed";
  struct Case {
    uint32_t dataType;
    bool hasAlpha;
    bool transparent;
  };
  const Case cases[] = {
      {HDT_RGB24, false, false}, {HDT_RGB24, false, true},  {HDT_RGB24, true, true},
      {HDT_RGB16, false, true},  {HDT_RGB16, true, false},  {HDT_GRAY8, false, true},
      {HDT_GRAY8, true, false},  {HDT_INDEX8, false, true}, {HDT_INDEX4, false, true},
      {HDT_BW1, false, true},    {HDT_BW1, false, false},
  };
  CHostPalette palette({RGB(0, 0, 0), RGB(10, 20, 30), RGB(255, 255, 255), RGB(1, 2, 3)});
  for (const Case& c : cases) {
    for (int32_t interlace : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.dataType << " alpha " << c.hasAlpha << " transparent "
                                      << c.transparent << " interlace " << interlace);
      CWriteTarget target;
      HostImage image = MakeHostImage(c.dataType, 13, 11, c.hasAlpha, 4);
      image.palette = palette.Value();
      image.transparentColorValid = c.transparent;
      image.transparentRed = 10;
      image.transparentGreen = 20;
      image.transparentBlue = 30;
      PngSettings settings;
      settings.interlace = interlace;
      std::snprintf(settings.description, sizeof settings.description, "%s", "Round trip");
      ASSERT_EQ(WriteImageAt(target.Path(), image, settings), 1);
      EXPECT_EQ(Pngcheck(target.Path()), 0);
    }
  }
}

// A record from inspection with its palette, released with the object.
class CInspectedFile {
 public:
  explicit CInspectedFile(const std::string& path) {
    const HFILE file = _lopen(path.c_str(), OF_READ);
    if (file == HFILE_ERROR) return;
    m_record = GetPngFileData(file);
    _lclose(file);
  }
  ~CInspectedFile() {
    if (m_record == nullptr) return;
    DeleteObject(PaletteFromValue(Get<FileData::Palette>()));
    GlobalFree(m_record);
  }
  CInspectedFile(const CInspectedFile&) = delete;
  CInspectedFile& operator=(const CInspectedFile&) = delete;

  HGLOBAL Handle() const { return m_record; }
  template <class F>
  typename F::Value Get() const {
    CLockedBlock block(m_record);
    return block.View().Get<F>();
  }

 private:
  HGLOBAL m_record = nullptr;
};

// The finished image as the module reads it: colour rows and alpha rows.
struct ReadImage {
  int32_t result = 0;
  bool complete = false;
  std::vector<Bytes> colorRows;
  std::vector<Bytes> alphaRows;
};

ReadImage ReadThroughModule(const std::string& path, const CInspectedFile& record) {
  ReadImage image;
  CRowCollector rows(record.Get<FileData::BitsPerPixel>(), record.Get<FileData::Height>());
  const HFILE file = _lopen(path.c_str(), OF_READ);
  if (file == HFILE_ERROR) return image;
  image.result = ReadPngFile(file, record.Handle(), rows.Context(), rows.Callback());
  _lclose(file);
  image.complete = rows.Complete(ROWCH_COLOR);
  image.colorRows = rows.ColorRows();
  if (record.Get<FileData::HasAlpha>() != 0) image.alphaRows = rows.AlphaRows();
  return image;
}

std::vector<COLORREF> PaletteColors(const CInspectedFile& record) {
  PALETTEENTRY entries[256];
  const UINT n =
      GetPaletteEntries(PaletteFromValue(record.Get<FileData::Palette>()), 0, 256, entries);
  std::vector<COLORREF> colors;
  for (UINT i = 0; i < n && i < 256; ++i) {
    colors.push_back(RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue));
  }
  return colors;
}

bool IsWritable(uint32_t dataType) {
  for (uint32_t t : {HDT_RGB24, HDT_INDEX8, HDT_INDEX4, HDT_RGB16, HDT_GRAY8, HDT_BW1}) {
    if (t == dataType) return true;
  }
  return false;
}

// Every PngSuite image the module reads into a writable type, written with
// the record inspection made and read back: the same rows, the same description.
TEST(PngSuiteRoundTripTest, WrittenImagesReadBackToTheSameRows) {
  const std::filesystem::path suite = FIO_PNGSUITE_DIR;
  if (!std::filesystem::is_directory(suite)) GTEST_SKIP() << "no PngSuite at " << suite;
  std::vector<std::filesystem::path> images;
  for (const auto& entry : std::filesystem::directory_iterator(suite)) {
    if (entry.path().extension() == ".png") images.push_back(entry.path());
  }
  std::sort(images.begin(), images.end());

  int roundTrips = 0;
  for (const std::filesystem::path& original : images) {
    SCOPED_TRACE(original.filename().string());
    CInspectedFile source(original.string());
    if (source.Handle() == nullptr || !IsWritable(source.Get<FileData::DataType>())) continue;
    const ReadImage before = ReadThroughModule(original.string(), source);
    if (before.result != 1 || !before.complete) continue;

    HostImage rows;
    rows.colorRows = before.colorRows;
    rows.alphaRows = before.alphaRows;
    CRowSupplier supplier(rows);
    CWriteTarget target;
    PngSettings settings;
    settings.interlace = source.Get<FileData::Interlaced>();
    ASSERT_EQ(WriteFileAt(target.Path(), source.Handle(), supplier, settings), 1);
    if (HavePngcheck()) {
      EXPECT_EQ(Pngcheck(target.Path()), 0);
    }

    CInspectedFile written(target.Path());
    ASSERT_NE(written.Handle(), nullptr);
    EXPECT_EQ(written.Get<FileData::Width>(), source.Get<FileData::Width>());
    EXPECT_EQ(written.Get<FileData::Height>(), source.Get<FileData::Height>());
    EXPECT_EQ(written.Get<FileData::DataType>(), source.Get<FileData::DataType>());
    EXPECT_EQ(written.Get<FileData::HasAlpha>(), source.Get<FileData::HasAlpha>());
    EXPECT_EQ(written.Get<FileData::Interlaced>(), source.Get<FileData::Interlaced>());
    EXPECT_EQ(PaletteColors(written), PaletteColors(source));
    if (source.Get<FileData::DataType>() == HDT_RGB24 && source.Get<FileData::HasAlpha>() == 0) {
      EXPECT_EQ(written.Get<FileData::TransparentColorValid>(),
                source.Get<FileData::TransparentColorValid>());
      if (source.Get<FileData::TransparentColorValid>() != 0) {
        EXPECT_EQ(written.Get<FileData::TransparentRed>(), source.Get<FileData::TransparentRed>());
        EXPECT_EQ(written.Get<FileData::TransparentGreen>(),
                  source.Get<FileData::TransparentGreen>());
        EXPECT_EQ(written.Get<FileData::TransparentBlue>(),
                  source.Get<FileData::TransparentBlue>());
      }
    }
    const ReadImage after = ReadThroughModule(target.Path(), written);
    EXPECT_EQ(after.result, 1);
    EXPECT_EQ(after.colorRows, before.colorRows);
    EXPECT_EQ(after.alphaRows, before.alphaRows);
    ++roundTrips;
  }
  // The suite's valid images all read into writable types.
  EXPECT_GE(roundTrips, 150);
}

}  // namespace
