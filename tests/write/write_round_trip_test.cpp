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
#include "support/host_file.h"
#include "support/inspected_record.h"
#include "support/row_collector.h"
#include "write_harness.h"

namespace {

const char kPngcheck[] = "/usr/bin/pngcheck";

// pngcheck is a Linux program that a Windows process cannot start; there the
// files written are compared byte for byte with those of the Linux build instead.
#ifdef _WIN32
bool HavePngcheck() { return false; }
#else
bool HavePngcheck() { return std::filesystem::exists(kPngcheck); }
#endif

// pngcheck's verdict on a file: 0 when it finds no error.
int Pngcheck(const std::string& path) {
  // The single quotes keep a path with spaces in one piece for the shell. Output is discarded
  // because only the status counts.
  const std::string command = std::string(kPngcheck) + " -q '" + path + "' > /dev/null";
  return std::system(command.c_str());
}

#ifndef _WIN32
// Writes each case both plain and interlaced into a fresh file and asks pngcheck about the result,
// without reading the image back. A failed write ends the whole test, while a complaint from
// pngcheck lets the remaining cases run.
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
  // Entry 1 is the transparent colour set below, 10, 20, 30, so the indexed cases name a colour
  // that is in their palette.
  CHostPalette palette({RGB(0, 0, 0), RGB(10, 20, 30), RGB(255, 255, 255), RGB(1, 2, 3)});
  for (const Case& c : cases) {
    for (int32_t interlace : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.dataType << " alpha " << c.hasAlpha << " transparent "
                                      << c.transparent << " interlace " << interlace);
      CWriteTarget target;
      // A width of 13 leaves the last byte of 1-bit and 4-bit rows partly used: 13 bits in 2
      // bytes, 52 bits in 7. The 4 matches the number of palette colours, so no index points past
      // the palette.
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
#endif

// The finished image as the module reads it: colour rows and alpha rows.
struct ReadImage {
  // These defaults are also what a file that cannot be opened returns, so callers see it as a
  // failed read.
  int32_t result = 0;
  bool complete = false;
  std::vector<Bytes> colorRows;
  std::vector<Bytes> alphaRows;
};

// The record must come from inspecting the same file, since its bits per pixel and height set up
// the collector before any row arrives.
ReadImage ReadThroughModule(const std::string& path, const CInspectedRecord& record) {
  ReadImage image;
  CRowCollector rows(record.Field<FileData::BitsPerPixel>(), record.Field<FileData::Height>());
  const HFILE file = _lopen(path.c_str(), OF_READ);
  if (file == HFILE_ERROR) return image;
  image.result = ReadPngFile(file, record.Handle(), rows.Context(), rows.Callback());
  _lclose(file);
  // Completeness is asked for colour rows only. Alpha rows are copied just when the record reports
  // alpha, so for other images alphaRows stays empty and compares equal between two reads.
  image.complete = rows.Complete(ROWCH_COLOR);
  image.colorRows = rows.ColorRows();
  if (record.Field<FileData::HasAlpha>() != 0) image.alphaRows = rows.AlphaRows();
  return image;
}

// Returns the colours themselves, so that palettes of two records can be compared although their
// handles differ. A count of 0 from GetPaletteEntries gives an empty list.
std::vector<COLORREF> PaletteColors(const CInspectedRecord& record) {
  PALETTEENTRY entries[256];
  const UINT n =
      GetPaletteEntries(PaletteFromValue(record.Field<FileData::Palette>()), 0, 256, entries);
  std::vector<COLORREF> colors;
  for (UINT i = 0; i < n && i < 256; ++i) {
    colors.push_back(RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue));
  }
  return colors;
}

// The suite test uses this to pass over images whose data type is not among those it writes back.
bool IsWritable(uint32_t dataType) {
  for (uint32_t t : {HDT_RGB24, HDT_INDEX8, HDT_INDEX4, HDT_RGB16, HDT_GRAY8, HDT_BW1}) {
    if (t == dataType) return true;
  }
  return false;
}

// Every PngSuite image the module reads into a writable type, written with
// the record inspection made and read back: the same rows, the same description.
// Images of several chunks of image data, compressed on threads: each file is
// one valid zlib stream (pngcheck, where it runs) and reads back to the host's rows.
TEST(LargeImageRoundTripTest, ImagesOfSeveralChunksReadBackToTheHostsRows) {
  struct Case {
    const char* name;
    uint32_t dataType;
    bool hasAlpha;
    int32_t width;
    int32_t height;
    int32_t interlace;
  };
  // Sizes are picked by the bytes of image data. The first case has 1000 * 3 * 1100 = 3,300,000
  // colour bytes, the grey one has 2,500,000 in a single row, and the 1-bit one has 9000 / 8 =
  // 1125 bytes a row, 1,125,000 in all. A change to the writer's chunk size can make the case
  // names untrue without failing the test.
  const Case cases[] = {
      {"rgb, four chunks", HDT_RGB24, false, 1000, 1100, 0},
      {"rgba interlaced, two chunks", HDT_RGB24, true, 700, 500, 1},
      {"grey rows longer than a chunk", HDT_GRAY8, false, 2500000, 3, 0},
      {"1-bit interlaced, two chunks", HDT_BW1, false, 9000, 1000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No case is indexed, so the default paletteSize has no effect on these rows.
    const HostImage image = MakeHostImage(c.dataType, c.width, c.height, c.hasAlpha);
    CWriteTarget target;
    PngSettings settings;
    settings.interlace = c.interlace;
    settings.speed = 1;
    settings.threads = 4;
    ASSERT_EQ(WriteImageAt(target.Path(), image, settings), 1);
#ifndef _WIN32
    if (HavePngcheck()) {
      EXPECT_EQ(Pngcheck(target.Path()), 0);
    }
#endif
    // The record for reading is inspected from the written file, not taken from the writing side,
    // so width, height and type must have survived in the file for the rows to match.
    CHostFile file(target.Path());
    CInspectedRecord written(file.Get());
    ASSERT_NE(written.Handle(), nullptr);
    const ReadImage read = ReadThroughModule(target.Path(), written);
    EXPECT_EQ(read.result, 1);
    EXPECT_TRUE(read.complete);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing the contents of very large rows.
    EXPECT_TRUE(read.colorRows == image.colorRows);
    if (c.hasAlpha) {
      EXPECT_TRUE(read.alphaRows == image.alphaRows);
    }
  }
}

// Each image is inspected and read, written from that same record and those rows, then inspected
// and read again. Both the record fields and the rows must agree between the two reads.
TEST(PngSuiteRoundTripTest, WrittenImagesReadBackToTheSameRows) {
  const std::filesystem::path suite = FIO_PNGSUITE_DIR;
  if (!std::filesystem::is_directory(suite)) GTEST_SKIP() << "no PngSuite at " << suite;
  std::vector<std::filesystem::path> images;
  for (const auto& entry : std::filesystem::directory_iterator(suite)) {
    if (entry.path().extension() == ".png") images.push_back(entry.path());
  }
  // Directory iteration has no defined order; sorting makes runs visit the images in the same
  // sequence.
  std::sort(images.begin(), images.end());

  int roundTrips = 0;
  for (const std::filesystem::path& original : images) {
    SCOPED_TRACE(original.filename().string());
    CHostFile sourceFile(original.string());
    CInspectedRecord source(sourceFile.Get());
    // The suite also holds deliberately broken files, which are passed over here or after the
    // first read, as are types that cannot be written. Skipping is silent, so the count at the end
    // guards against too many images dropping out.
    if (source.Handle() == nullptr || !IsWritable(source.Field<FileData::DataType>())) continue;
    const ReadImage before = ReadThroughModule(original.string(), source);
    if (before.result != 1 || !before.complete) continue;

    // Only the rows are filled in, because the supplier looks at nothing else. Size, type, palette
    // and transparency reach the writer through the source record.
    HostImage rows;
    rows.colorRows = before.colorRows;
    rows.alphaRows = before.alphaRows;
    CRowSupplier supplier(rows);
    CWriteTarget target;
    PngSettings settings;
    // Interlacing is handed over as a setting, and the Interlaced comparison below relies on it.
    settings.interlace = source.Field<FileData::Interlaced>();
    ASSERT_EQ(WriteFileAt(target.Path(), source.Handle(), supplier, settings), 1);
    if (HavePngcheck()) {
      EXPECT_EQ(Pngcheck(target.Path()), 0);
    }

    CHostFile writtenFile(target.Path());
    CInspectedRecord written(writtenFile.Get());
    ASSERT_NE(written.Handle(), nullptr);
    EXPECT_EQ(written.Field<FileData::Width>(), source.Field<FileData::Width>());
    EXPECT_EQ(written.Field<FileData::Height>(), source.Field<FileData::Height>());
    EXPECT_EQ(written.Field<FileData::DataType>(), source.Field<FileData::DataType>());
    EXPECT_EQ(written.Field<FileData::HasAlpha>(), source.Field<FileData::HasAlpha>());
    EXPECT_EQ(written.Field<FileData::Interlaced>(), source.Field<FileData::Interlaced>());
    EXPECT_EQ(PaletteColors(written), PaletteColors(source));
    // The transparent colour is compared for RGB24 without alpha only, and its components only
    // when the source marks the colour as valid.
    if (source.Field<FileData::DataType>() == HDT_RGB24 &&
        source.Field<FileData::HasAlpha>() == 0) {
      EXPECT_EQ(written.Field<FileData::TransparentColorValid>(),
                source.Field<FileData::TransparentColorValid>());
      if (source.Field<FileData::TransparentColorValid>() != 0) {
        EXPECT_EQ(written.Field<FileData::TransparentRed>(),
                  source.Field<FileData::TransparentRed>());
        EXPECT_EQ(written.Field<FileData::TransparentGreen>(),
                  source.Field<FileData::TransparentGreen>());
        EXPECT_EQ(written.Field<FileData::TransparentBlue>(),
                  source.Field<FileData::TransparentBlue>());
      }
    }
    // This read uses the record of the written file, so a wrong field there would also show up in
    // the rows.
    const ReadImage after = ReadThroughModule(target.Path(), written);
    EXPECT_EQ(after.result, 1);
    EXPECT_EQ(after.colorRows, before.colorRows);
    EXPECT_EQ(after.alphaRows, before.alphaRows);
    // Reached only when no ASSERT stopped the test; an image with a failed EXPECT still counts,
    // since that failure is reported on its own.
    ++roundTrips;
  }
  // The suite's valid images all read into writable types.
  EXPECT_GE(roundTrips, 150);
}

}  // namespace
