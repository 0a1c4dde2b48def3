// The module's reader of the image data against libpng's row reader on the
// same files: the same rows, byte for byte (the bits after a packed row's last
// pixel included), and the failure on the same row, with the worker inflating
// ahead and without it; the worker starts only where it may, the host's
// thread does its work when no thread can be had, and none is left however
// the read ends.
#include "image_data/image_data_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codec/png_codec.h"
#include "framework/exceptions.h"
#include "image_data/adam7_passes.h"
#include "image_data/row_filter_kernels.h"
#include "platform/fault_injection.h"
#include "read/classify_png_image.h"
#include "records/host_records.h"
#include "support/host_file.h"
#include "support/png_builder.h"
#include "support/process_threads.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Image {
  uint32_t width;
  uint32_t height;
  int bitDepth;
  int colorType;
  bool interlaced;
};

// The image data of image with every filter type in turn, over rows of noise
// and of runs, so that the stream's rows differ from their pixels.
Bytes FilteredImageData(const Image& image) {
  const int pixelBits = image.bitDepth * PngChannels(image.colorType);
  const size_t bpp = pixelBits >= 8 ? static_cast<size_t>(pixelBits / 8) : 1;
  const int passes = image.interlaced ? kAdam7Passes : 1;
  std::mt19937 random(image.width * 131 + image.height);
  Bytes data;
  for (int pass = 0; pass < passes; ++pass) {
    const uint32_t columns = PassColumns(image.width, pass, passes);
    const uint32_t rows = PassRows(image.height, pass, passes);
    if (columns == 0 || rows == 0) continue;
    const size_t n = static_cast<size_t>(PackedRowBytes(columns, pixelBits));
    Bytes above(n, 0);
    for (uint32_t y = 0; y < rows; ++y) {
      Bytes row(n);
      for (size_t i = 0; i < n; ++i) {
        row[i] = (y % 3 == 0) ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(i / 5 + y);
      }
      const uint8_t type = static_cast<uint8_t>((y + static_cast<uint32_t>(pass)) % 5);
      Bytes filtered(n);
      const RowFilterKernels& k = kPlainRowFilterKernels;
      switch (type) {
        case 0:
          filtered = row;
          break;
        case 1:
          k.sub(row.data(), above.data(), n, bpp, SIZE_MAX, filtered.data());
          break;
        case 2:
          k.up(row.data(), above.data(), n, bpp, SIZE_MAX, filtered.data());
          break;
        case 3:
          k.average(row.data(), above.data(), n, bpp, SIZE_MAX, filtered.data());
          break;
        default:
          k.paeth(row.data(), above.data(), n, bpp, SIZE_MAX, filtered.data());
          break;
      }
      data.push_back(type);
      data.insert(data.end(), filtered.begin(), filtered.end());
      above = row;
    }
  }
  return data;
}

// The rows of the image data; a worker needs two at least.
uint32_t StreamRows(const Image& image) {
  const int passes = image.interlaced ? kAdam7Passes : 1;
  uint32_t rows = 0;
  for (int pass = 0; pass < passes; ++pass) {
    if (PassColumns(image.width, pass, passes) > 0) rows += PassRows(image.height, pass, passes);
  }
  return rows;
}

// Where the filter type byte of a pass's first row is in the image data.
size_t FilterTypeOffset(const Image& image, int pass) {
  const int pixelBits = image.bitDepth * PngChannels(image.colorType);
  size_t offset = 0;
  for (int p = 0; p < pass; ++p) {
    const uint32_t columns = PassColumns(image.width, p, kAdam7Passes);
    if (columns == 0) continue;
    offset += (static_cast<size_t>(PackedRowBytes(columns, pixelBits)) + 1) *
              PassRows(image.height, p, kAdam7Passes);
  }
  return offset;
}

PngBytes PaletteData(int entries) {
  PngBytes data;
  for (int i = 0; i < entries; ++i) data.insert(data.end(), {uint8_t(i), uint8_t(2 * i), 9});
  return data;
}

CPngBuilder& HeaderChunks(CPngBuilder& builder, const Image& image) {
  builder.Ihdr(image.width, image.height, image.bitDepth, image.colorType, image.interlaced);
  if (image.colorType == 3) builder.Chunk("PLTE", PaletteData(1 << image.bitDepth));
  return builder;
}

PngBytes WholeFile(const Image& image, const Bytes& data, size_t chunkSize) {
  CPngBuilder builder;
  HeaderChunks(builder, image).SplitIdat(data, chunkSize).Iend();
  return builder.Bytes();
}

// Every row the reader wrote, as the buffers held them after each call, and
// whether it failed after them.
struct Delivery {
  std::vector<Bytes> rows;
  bool failed = false;
  bool usedWorker = false;
};

// Reads every row of every pass with readRow(buffer), into one buffer for a
// plain image and into one per row for an interlaced one, as the module does.
template <class ReadRow>
void ReadAllRows(const PngHeader& header, SIZE_T rowBytes, int passes, Delivery* delivery,
                 ReadRow&& readRow) {
  std::vector<Bytes> buffers(passes > 1 ? header.height : 1, Bytes(rowBytes, 0));
  delivery->failed = !TryCatchAll(
      [&] {
        for (int pass = 0; pass < passes; ++pass) {
          for (uint32_t y = 0; y < header.height; ++y) {
            Bytes& buffer = buffers[passes > 1 ? y : 0];
            readRow(buffer.data());
            delivery->rows.push_back(buffer);
          }
        }
        return true;
      },
      [] { return false; });
}

// libpng's own row reader, with the transformations the module asks for;
// useLibpng false: the module's reader after libpng's chunks. failed when the
// read ended before its last row.
Delivery Read(const PngBytes& file, bool useLibpng, const ImageDataReadOptions& options = {}) {
  CTempPngFile temp(file);
  CHostFile host(temp.Path());
  Delivery delivery;
  const bool ran = TryCatchAll(
      [&] {
        CPngReadContext codec(host.Get());
        codec.ReadInfo();
        const PngHeader header = codec.Header();
        uint32_t flags = 0;
        ClassifyPngImage(header.colorType, header.bitDepth, &flags);
        if ((flags & RF_PACK) != 0) codec.RequestPacking();
        if ((flags & RF_STRIP16) != 0) codec.RequestStrip16();
        const int passes = codec.RequestInterlaceHandling();
        codec.SizeRows();
        if (useLibpng) {
          codec.StartRows();
          ReadAllRows(header, codec.RowBytes(), passes, &delivery, [&](BYTE* row) {
            passes > 1 ? codec.ReadDisplayRow(row) : codec.ReadRow(row);
          });
          return true;
        }
        CImageDataReader reader(host.Get(), header,
                                {codec.ImageDataLength(), codec.ChunkLengthLimit()},
                                (flags & RF_PACK) != 0, (flags & RF_STRIP16) != 0, options);
        delivery.usedWorker = reader.UsesWorker();
        ReadAllRows(header, codec.RowBytes(), passes, &delivery, [&](BYTE* row) {
          passes > 1 ? reader.ReadDisplayRow(row) : reader.ReadRow(row);
        });
        return true;
      },
      [] { return false; });
  // A failure before the rows (the chunks before the image data, or the
  // reader's memory) fails the read too.
  delivery.failed = delivery.failed || !ran;
  return delivery;
}

ImageDataReadOptions WithWorker() {
  ImageDataReadOptions options;
  options.workerThreshold = 0;
  return options;
}

ImageDataReadOptions OnOneThread() {
  ImageDataReadOptions options;
  options.threadSetting = 1;
  options.workerThreshold = 0;
  return options;
}

// Every bit depth below 8 with and without unpacking, 16-bit samples, narrow
// images with empty passes, and one image whose rows go round the ring.
constexpr Image kImages[] = {
    {13, 11, 1, 0, true}, {9, 9, 2, 0, true},    {21, 5, 4, 3, false},   {3, 3, 8, 3, true},
    {7, 19, 16, 6, true}, {17, 3, 16, 4, false}, {1, 1, 8, 2, true},     {4, 9, 8, 2, true},
    {2, 6, 4, 0, true},   {33, 17, 8, 6, true},  {30, 40, 16, 2, false}, {1100, 520, 8, 6, false},
};

TEST(ImageDataReaderTest, DeliversLibpngsRowsWithAndWithoutTheWorker) {
  for (const Image& image : kImages) {
    const PngBytes file = WholeFile(image, FilteredImageData(image), 1000);
    const Delivery libpng = Read(file, true);
    ASSERT_FALSE(libpng.failed) << image.width << "x" << image.height;
    for (const ImageDataReadOptions& options : {WithWorker(), OnOneThread()}) {
      const Delivery module = Read(file, false, options);
      EXPECT_EQ(module.usedWorker, options.threadSetting != 1 && StreamRows(image) >= 2)
          << image.width;
      EXPECT_FALSE(module.failed) << image.width << "x" << image.height;
      EXPECT_TRUE(module.rows == libpng.rows) << image.width << "x" << image.height;
    }
  }
}

// Damaged and cut image data: the rows libpng gives before it fails, and its
// failure, or its success where it lets the damage through.
TEST(ImageDataReaderTest, EndsWhereLibpngEnds) {
  const Image image = {40, 30, 8, 2, true};
  const Bytes data = FilteredImageData(image);
  const PngBytes stream = Deflate(data);
  struct Case {
    const char* name;
    PngBytes file;
  };
  auto file = [&](const std::function<void(CPngBuilder&)>& imageData) {
    CPngBuilder builder;
    HeaderChunks(builder, image);
    imageData(builder);
    builder.Iend();
    return builder.Bytes();
  };
  auto piece = [&](size_t from, size_t to) {
    return PngBytes(stream.begin() + static_cast<ptrdiff_t>(from),
                    stream.begin() + static_cast<ptrdiff_t>(std::min(to, stream.size())));
  };
  const size_t half = stream.size() / 2;
  PngBytes badFilter = data;
  badFilter[FilterTypeOffset(image, 3)] = 9;
  PngBytes badAdler = stream;
  badAdler.back() ^= 1;
  PngBytes flipped = stream;
  flipped[half] ^= 0x10;
  const PngBytes whole = file([&](CPngBuilder& b) { b.Chunk("IDAT", stream); });
  const Case cases[] = {
      {"CRC of the first of two", file([&](CPngBuilder& b) {
         b.ChunkWithWrongCrc("IDAT", piece(0, half)).Chunk("IDAT", piece(half, SIZE_MAX));
       })},
      {"CRC of the last", file([&](CPngBuilder& b) {
         b.Chunk("IDAT", piece(0, half)).ChunkWithWrongCrc("IDAT", piece(half, SIZE_MAX));
       })},
      {"bad filter type", file([&](CPngBuilder& b) { b.Chunk("IDAT", Deflate(badFilter)); })},
      {"flipped byte", file([&](CPngBuilder& b) { b.Chunk("IDAT", flipped); })},
      {"stream ends early", file([&](CPngBuilder& b) {
         b.Chunk("IDAT", Deflate(Bytes(data.begin(), data.begin() + data.size() / 2)));
       })},
      {"data after the last row", file([&](CPngBuilder& b) {
         Bytes more = data;
         more.insert(more.end(), 7, 0);
         b.Chunk("IDAT", Deflate(more));
       })},
      {"bytes after the stream", file([&](CPngBuilder& b) {
         PngBytes more = stream;
         more.push_back(0);
         b.Chunk("IDAT", more);
       })},
      {"bad Adler-32", file([&](CPngBuilder& b) { b.Chunk("IDAT", badAdler); })},
      {"Adler-32 split off", file([&](CPngBuilder& b) {
         b.Chunk("IDAT", piece(0, stream.size() - 2))
             .Chunk("IDAT", piece(stream.size() - 2, SIZE_MAX));
       })},
      {"chunk between", file([&](CPngBuilder& b) {
         b.Chunk("IDAT", piece(0, half))
             .Chunk("tEXt", TextBytes("a\0b"))
             .Chunk("IDAT", piece(half, SIZE_MAX));
       })},
      {"length beyond the image's", file([&](CPngBuilder& b) {
         b.Chunk("IDAT", piece(0, half)).ChunkWithLength("IDAT", 0x7FFFFFF0, piece(half, SIZE_MAX));
       })},
      {"cut in the data", PngBytes(whole.begin(), whole.end() - 40)},
      {"cut in the CRC", PngBytes(whole.begin(), whole.end() - 14)},
  };
  for (const Case& c : cases) {
    const Delivery libpng = Read(c.file, true);
    for (const ImageDataReadOptions& options : {WithWorker(), OnOneThread()}) {
      const Delivery module = Read(c.file, false, options);
      EXPECT_EQ(module.failed, libpng.failed) << c.name;
      EXPECT_EQ(module.rows.size(), libpng.rows.size()) << c.name;
      EXPECT_TRUE(module.rows == libpng.rows) << c.name;
    }
  }
}

// With no thread to be had, the host's thread inflates: the same rows.
TEST(ImageDataReaderTest, FailedThreadCreationLeavesTheWorkToTheHostsThread) {
  const Image image = {64, 48, 8, 6, true};
  const PngBytes file = WholeFile(image, FilteredImageData(image), 500);
  const Delivery libpng = Read(file, true);
  FioFailNthThreadCreation(1);
  const Delivery module = Read(file, false, WithWorker());
  FioFailNthThreadCreation(0);
  EXPECT_FALSE(module.usedWorker);
  EXPECT_FALSE(module.failed);
  EXPECT_TRUE(module.rows == libpng.rows);
}

// Every allocation of a read with the worker made to fail in turn: the read
// fails, or it delivers libpng's rows; without the ring's memory it does so
// on the host's thread.
TEST(ImageDataReaderTest, AllocationFailuresFailTheReadOrLeaveItToTheHostsThread) {
  const Image image = {300, 40, 8, 2, false};
  const PngBytes file = WholeFile(image, FilteredImageData(image), 2000);
  const Delivery libpng = Read(file, true);
  const long start = FioAllocationCount();
  ASSERT_TRUE(Read(file, false, WithWorker()).usedWorker);
  const long allocations = FioAllocationCount() - start;
  bool fellBack = false;
  for (long nth = 1; nth <= allocations; ++nth) {
    FioFailNthAllocation(nth);
    const Delivery module = Read(file, false, WithWorker());
    FioFailNthAllocation(0);
    EXPECT_TRUE(module.failed || module.rows == libpng.rows) << nth;
    fellBack = fellBack || (!module.failed && !module.usedWorker);
  }
  EXPECT_TRUE(fellBack);
}

// A read left after some rows, as when the host stops it or a later row fails,
// and a read that fails in the worker: the worker is gone with the reader.
TEST(ImageDataReaderTest, NoThreadOutlivesTheReader) {
  const Image image = {200, 300, 8, 2, false};
  const Bytes data = FilteredImageData(image);
  const int before = ThreadsOfProcess();
  for (size_t keep : {data.size(), data.size() / 2}) {
    const PngBytes file = WholeFile(image, Bytes(data.begin(), data.begin() + keep), 4096);
    CTempPngFile temp(file);
    CHostFile host(temp.Path());
    const bool left = TryCatchAll(
        [&] {
          CPngReadContext codec(host.Get());
          codec.ReadInfo();
          codec.SizeRows();
          CImageDataReader reader(host.Get(), codec.Header(),
                                  {codec.ImageDataLength(), codec.ChunkLengthLimit()}, false, false,
                                  WithWorker());
          EXPECT_TRUE(reader.UsesWorker());
          CHeapBuffer row(codec.RowBytes());
          for (int y = 0; y < 3; ++y) reader.ReadRow(row.Data());
          return true;
        },
        [] { return false; });
    EXPECT_TRUE(left) << keep;
    EXPECT_EQ(ThreadsOfProcessOnceEnded(before), before) << keep;
  }
}

}  // namespace
