// The image data the module writes: inflated, the stream equals the one that
// libpng's own row writer makes of the same rows (its default filter choice,
// packing and Adam7 passes), whatever the size of the image and its cut into
// chunks; the zlib stream and its IDAT chunks are laid out as the file format
// and the module's parameters say; and the bytes do not depend on the number
// of threads.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <random>

#include "image_data/adam7_passes.h"
#include "image_data/image_data_writer.h"
#include "records/host_data_type.h"
#include "write/image_classification.h"
#include "write/row_conversion.h"
#include "write_harness.h"

namespace {

// Rows of four kinds in turn, so that every filter wins somewhere: noise,
// a gradient, a flat run and a gradient with a little noise.
std::vector<Bytes> MixedRows(int32_t height, size_t rowBytes, uint32_t seed) {
  // The generator's sequence is fixed by the C++ standard, so a seed gives the same rows in every
  // run and a failing image can be made again.
  std::mt19937 random(seed);
  std::vector<Bytes> rows(static_cast<size_t>(height), Bytes(rowBytes));
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t i = 0; i < rowBytes; ++i) {
      // The value wraps at 256: row 2 starts at 6 and its byte 250 is 0 again.
      const uint8_t gradient = static_cast<uint8_t>(i + 3 * y);
      // The seed turns the cycle: with seed 5, row 0 is a gradient and row 3 is the first noise
      // row, since (3 + 5) % 4 is 0.
      switch ((y + seed) % 4) {
        case 0:
          rows[y][i] = static_cast<uint8_t>(random());
          break;
        case 1:
          rows[y][i] = gradient;
          break;
        case 2:
          rows[y][i] = 7;
          break;
        default:
          rows[y][i] = static_cast<uint8_t>(gradient + random() % 5);
          break;
      }
    }
  }
  return rows;
}

// A palette with an entry for every index a host byte can hold.
uint32_t FullPalette() {
  // Built on the first call and never deleted, so the value stays usable by any image that is
  // written later in the process.
  static CHostPalette* palette = [] {
    std::vector<COLORREF> colors;
    for (int i = 0; i < 256; ++i) colors.push_back(RGB(i, 255 - i, i / 2));
    return new CHostPalette(colors);
  }();
  return palette->Value();
}

// The palette is set for every data type, not just the indexed ones. An RGB24 image from here
// therefore gets a PLTE chunk too, which the chunk sequence test below relies on.
HostImage MixedImage(uint32_t dataType, int32_t width, int32_t height, bool hasAlpha,
                     uint32_t seed) {
  HostImage image = MakeHostImage(dataType, width, height, hasAlpha);
  image.palette = FullPalette();
  // Rounded up to whole bytes: 9 pixels of 1 bit take (9 + 7) / 8 = 2 bytes.
  const size_t rowBytes = (static_cast<size_t>(image.bitsPerPixel) * width + 7) / 8;
  image.colorRows = MixedRows(height, rowBytes, seed);
  // One alpha byte per pixel. The seed one higher puts a different kind of row beside each colour
  // row, so colour and alpha do not follow the same pattern.
  if (hasAlpha) image.alphaRows = MixedRows(height, static_cast<size_t>(width), seed + 1);
  return image;
}

// The rows as libpng's row writer took them from the module: the host's bytes,
// converted in a buffer that holds both the host's and the codec's row.
std::vector<Bytes> CodecRows(const HostImage& image, const HostImageClass& kind) {
  const size_t hostRow = (static_cast<size_t>(image.bitsPerPixel) * image.width + 7) / 8;
  // Rows marked WF_PACK still hold one byte per sample here; libpng packs them to the real bit
  // depth itself, through png_set_packing in LibpngFile.
  const size_t sampleBits = (kind.writeFlags & WF_PACK) != 0 ? 8 : kind.bitDepth;
  const size_t codecRow = (sampleBits * SamplesPerPixel(kind.colorType) * image.width + 7) / 8 + 1;
  std::vector<Bytes> rows;
  // The conversions widen the row in place, so the buffer needs the larger of the two sizes. With
  // 17 pixels of 16 host bits and 24 codec bits, that is 52 bytes rather than 34.
  Bytes row(std::max(hostRow, codecRow), 0);
  for (int32_t y = 0; y < image.height; ++y) {
    std::copy(image.colorRows[y].begin(), image.colorRows[y].end(), row.begin());
    const uint32_t width = static_cast<uint32_t>(image.width);
    // A 16-bit image with alpha takes both steps, and the order matters: the colours must be whole
    // bytes before the alpha samples can go between them.
    if ((kind.writeFlags & WF_HICOLOR) != 0) ExpandHiColorRow(row.data(), width);
    if (HasAlphaChannel(kind.colorType)) {
      InterleaveAlphaSamples(row.data(), image.alphaRows[y].data(), kind.colorType, width);
    }
    rows.push_back(row);
  }
  return rows;
}

// libpng calls this for each piece of output; the io pointer is the Bytes object given to
// png_set_write_fn.
void AppendToBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// libpng's own file of the rows, with its defaults for everything but the header.
Bytes LibpngFile(const HostImage& image, bool interlaced) {
  HostImageClass kind;
  EXPECT_TRUE(ClassifyHostImage(image.dataType, image.hasAlpha != 0, &kind));
  const std::vector<Bytes> rows = CodecRows(image, kind);
  Bytes file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // A libpng error jumps back to this point. The rows and the file are built before it, and
  // nothing that owns memory is created after it in this function, so the jump skips no destructor
  // here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng failed";
    return {};
  }
  png_set_write_fn(png, &file, AppendToBytes, nullptr);
  // libpng refuses widths above 1000000 by default, and one of the chunk cases is 2500000 pixels
  // wide. The limits are checked with the header, so they must be raised before png_set_IHDR.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_IHDR(png, info, static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height),
               kind.bitDepth, kind.colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  // libpng demands a palette for this colour type, but the comparison takes the IDAT data alone,
  // so black entries do: 16 of them for 4 bits, 256 for 8.
  png_color entries[256] = {};
  if (kind.colorType == PNG_COLOR_TYPE_PALETTE)
    png_set_PLTE(png, info, entries, 1 << kind.bitDepth);
  png_write_info(png, info);
  // Packing and interlacing both look at the header values that png_write_info has stored in the
  // write struct, so they must be requested after it.
  if ((kind.writeFlags & WF_PACK) != 0) png_set_packing(png);
  const int passes = png_set_interlace_handling(png);
  // There are 7 passes for Adam7 and 1 otherwise. Full rows are handed over in every pass; libpng
  // picks the pixels that belong to the pass.
  for (int pass = 0; pass < passes; ++pass) {
    for (const Bytes& row : rows) png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return file;
}

// A zlib stream may be cut at any byte between IDAT chunks, so the pieces must be joined before
// they can be inflated.
Bytes ConcatenatedImageData(const Bytes& file) {
  Bytes data;
  const PngFileChunks chunks = ParseChunks(file);
  for (const PngChunk* chunk : chunks.All("IDAT")) {
    data.insert(data.end(), chunk->data.begin(), chunk->data.end());
  }
  return data;
}

// The inflated stream; a failure when it is not exactly one complete zlib stream.
Bytes Inflate(const Bytes& stream) {
  z_stream z = {};
  EXPECT_EQ(inflateInit(&z), Z_OK);
  Bytes out;
  Bytes buffer(1 << 16);
  // zlib declares the input pointer without const but does not write through it. The whole input
  // is offered at once, so the loop has to renew only the output buffer.
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  int result = Z_OK;
  // Ends at the stream's end or at an error. A truncated stream ends it too: inflate can make no
  // more progress and returns Z_BUF_ERROR, which the check below reports.
  while (result == Z_OK) {
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    result = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
  }
  EXPECT_EQ(result, Z_STREAM_END) << (z.msg != nullptr ? z.msg : "");
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the zlib stream";
  inflateEnd(&z);
  return out;
}

Bytes ModuleFile(const HostImage& image, bool interlaced, int32_t speed, int32_t threads) {
  CWriteTarget target;
  PngSettings settings;
  settings.interlace = interlaced ? 1 : 0;
  settings.speed = speed;
  settings.threads = threads;
  EXPECT_EQ(WriteImageAt(target.Path(), image, settings), 1);
  return target.Contents();
}

// The index of the first differing byte, for a readable failure.
size_t FirstDifference(const Bytes& a, const Bytes& b) {
  // If one stream is a prefix of the other, this is the length of the shorter one.
  const auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return static_cast<size_t>(mismatch.first - a.begin());
}

// The inflated streams are compared, not the IDAT bytes, because the same filtered rows may be
// compressed differently by the two writers. What must agree is each filter byte and the filtered
// bytes after it.
void ExpectSameFilteredStream(const HostImage& image, bool interlaced, int32_t speed,
                              int32_t threads) {
  const Bytes module =
      Inflate(ConcatenatedImageData(ModuleFile(image, interlaced, speed, threads)));
  const Bytes reference = Inflate(ConcatenatedImageData(LibpngFile(image, interlaced)));
  ASSERT_EQ(module.size(), reference.size());
  EXPECT_TRUE(module == reference) << "first difference at " << FirstDifference(module, reference);
}

struct Kind {
  uint32_t dataType;
  bool hasAlpha;
};
constexpr Kind kKinds[] = {
    {HDT_RGB24, false}, {HDT_RGB24, true},   {HDT_GRAY8, false},
    {HDT_GRAY8, true},  {HDT_INDEX8, false}, {HDT_INDEX4, false},
    {HDT_RGB16, false}, {HDT_RGB16, true},   {HDT_BW1, false},
};

TEST(FilteredStreamTest, SmallImagesOfEveryKindAsLibpngFiltersThem) {
  // Small sizes leave Adam7 passes empty: the second pass starts at column 4 and the third at row
  // 4, so a 3 × 3 image has neither. Widths 8, 9, 17 and 33 lie on or just past a byte boundary of
  // 1-bit rows.
  const int32_t widths[] = {1, 2, 3, 5, 8, 9, 17, 33};
  const int32_t heights[] = {1, 2, 3, 7, 9, 16};
  uint32_t seed = 1;
  for (const Kind& kind : kKinds) {
    for (int32_t width : widths) {
      for (int32_t height : heights) {
        for (bool interlaced : {false, true}) {
          SCOPED_TRACE(testing::Message()
                       << "type " << kind.dataType << " alpha " << kind.hasAlpha << " " << width
                       << "x" << height << " interlaced " << interlaced);
          // The seed rises with every image, so images of the same size do not all begin with the
          // same kind of row.
          ExpectSameFilteredStream(MixedImage(kind.dataType, width, height, kind.hasAlpha, ++seed),
                                   interlaced, 0, 1);
        }
      }
    }
  }
}

// Host bytes the file format has no room for: the bits after a 1-bit row's
// last pixel, and 4-bit indexes above 15, are dropped as libpng drops them.
TEST(FilteredStreamTest, BitsOutsideThePixelsAsLibpngTreatsThem) {
  for (uint32_t dataType : {HDT_BW1, HDT_INDEX4}) {
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(testing::Message() << "type " << dataType << " interlaced " << interlaced);
      // A 1-bit row of 13 pixels needs 2 bytes and leaves 3 bits over; the noise below fills those
      // as well.
      HostImage image = MakeHostImage(dataType, 13, 10, false);
      image.palette = FullPalette();
      std::mt19937 random(dataType);
      for (Bytes& row : image.colorRows) {
        for (uint8_t& byte : row) byte = static_cast<uint8_t>(random());
      }
      ExpectSameFilteredStream(image, interlaced, 0, 1);
    }
  }
}

// Filtered sizes around the chunk length and its multiples, boundaries at a
// row's end and inside rows, rows longer than a chunk, and passes cut by a boundary.
struct ChunkCase {
  const char* name;
  uint32_t dataType;
  bool hasAlpha;
  int32_t width;
  int32_t height;
  bool interlaced;
};
// The dimensions in the table suppose a value of 1048576. If the constant changes, the test of the
// intended sizes fails before the boundary cases quietly lose their meaning.
constexpr uint64_t kChunk = kFilteredChunkBytes;
// Tests below pick cases by index, so a new case belongs at the end. A row's size counts its
// filter byte: 5461 RGB pixels make 1 + 3 × 5461 = 16384 bytes, and 64 such rows make one chunk.
const ChunkCase kChunkCases[] = {
    {"one byte below one chunk", HDT_GRAY8, false, 41942, 25, false},  // 41943 × 25
    {"exactly one chunk", HDT_RGB24, false, 5461, 64, false},          // 16384 × 64
    {"one row above one chunk", HDT_RGB24, false, 5461, 65, false},
    {"one byte above one chunk", HDT_GRAY8, false, 61680, 17, false},  // 61681 × 17
    {"boundaries inside rows", HDT_RGB24, false, 1000, 1100, false},
    {"exactly three chunks", HDT_RGB24, false, 5461, 192, false},
    {"RGBA across chunks", HDT_RGB24, true, 800, 700, false},
    {"rows longer than a chunk", HDT_GRAY8, false, 2500000, 3, false},
    {"interlaced across chunks", HDT_RGB24, true, 700, 900, true},
    {"interlaced 1-bit across chunks", HDT_BW1, false, 9000, 1000, true},
    {"palette across chunks", HDT_INDEX4, false, 3000, 1500, false},
};

uint64_t FilteredSize(const HostImage& image, bool interlaced) {
  HostImageClass kind;
  ClassifyHostImage(image.dataType, image.hasAlpha != 0, &kind);
  PngHeader header;
  header.width = static_cast<uint32_t>(image.width);
  header.height = static_cast<uint32_t>(image.height);
  header.bitDepth = kind.bitDepth;
  header.colorType = kind.colorType;
  header.interlaceMethod = interlaced ? 1 : 0;
  // The total covers the filter bytes and, for an interlaced image, the rows of its passes.
  return LayOutFilteredStream(header, SamplesPerPixel(kind.colorType)).totalBytes;
}

TEST(FilteredStreamTest, ChunkBoundariesAsLibpngFiltersTheRows) {
  for (const ChunkCase& c : kChunkCases) {
    SCOPED_TRACE(c.name);
    const HostImage image = MixedImage(c.dataType, c.width, c.height, c.hasAlpha, 5);
    const uint64_t size = FilteredSize(image, c.interlaced);
    // The first row after a boundary must still be filtered against the row above it, although
    // that row lies in the previous chunk. With 4 threads the two chunks may be filtered by
    // different workers.
    for (int32_t threads : {1, 4}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, " << size << " bytes");
      ExpectSameFilteredStream(image, c.interlaced, 1, threads);
    }
  }
}

TEST(FilteredStreamTest, TheSizesAroundOneChunkAreThoseIntended) {
  const struct {
    int index;
    // Distance in bytes from one full chunk; the three-chunk case is therefore 2 chunks away.
    int64_t fromChunk;
  } expected[] = {{0, -1}, {1, 0}, {3, 1}, {5, 2 * static_cast<int64_t>(kChunk)}};
  for (const auto& e : expected) {
    const ChunkCase& c = kChunkCases[e.index];
    const HostImage image = MakeHostImage(c.dataType, c.width, c.height, c.hasAlpha);
    EXPECT_EQ(static_cast<int64_t>(FilteredSize(image, c.interlaced)),
              static_cast<int64_t>(kChunk) + e.fromChunk)
        << c.name;
  }
}

TEST(ImageDataTest, OneZlibStreamForTheLevelAndWindowInChunksOf8192Bytes) {
  for (int32_t speed : {0, 1}) {
    const HostImage image = MixedImage(HDT_RGB24, 1000, 800, false, 9);
    const PngFileChunks parsed = ParseChunks(ModuleFile(image, false, speed, 2));
    const std::vector<const PngChunk*> chunks = parsed.All("IDAT");
    ASSERT_GE(chunks.size(), 2u);
    // The last chunk is left out here, as it holds whatever remains.
    for (size_t i = 0; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i]->data.size(), 8192u) << i;
    EXPECT_GT(chunks.back()->data.size(), 0u);
    EXPECT_LE(chunks.back()->data.size(), 8192u);
    // zlib's own header for the level and window bits.
    z_stream z = {};
    // Window bits 14 give a first byte of 0x68, and the second byte carries the level: 0xDE for
    // level 9 and 0x05 for level 1.
    ASSERT_EQ(deflateInit2(&z, speed != 0 ? 1 : 9, Z_DEFLATED, 14, 7, Z_DEFAULT_STRATEGY), Z_OK);
    // An empty stream takes far fewer than 64 bytes, so one call with Z_FINISH completes it.
    Bytes header(64);
    z.next_out = header.data();
    z.avail_out = static_cast<uInt>(header.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    deflateEnd(&z);
    EXPECT_EQ(chunks[0]->data[0], header[0]);
    EXPECT_EQ(chunks[0]->data[1], header[1]);
  }
}

TEST(ImageDataTest, TheChunkSequenceAroundTheImageDataStays) {
  const Bytes file = ModuleFile(MixedImage(HDT_RGB24, 1000, 800, false, 3), false, 1, 4);
  std::vector<std::string> types = ParseChunks(file).Types();
  // Runs of the same type shrink to one entry, so the number of IDAT or tEXt chunks does not
  // matter here. The tEXt after the image data stays separate because IDAT stands between.
  types.erase(std::unique(types.begin(), types.end()), types.end());
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "PLTE", "bKGD", "pHYs", "tIME", "tEXt", "IDAT",
                                             "tEXt", "IEND"}));
}

// Everything but the time of writing.
Bytes ChunksButTime(const Bytes& file) {
  Bytes out;
  const PngFileChunks parsed = ParseChunks(file);
  for (const PngChunk& chunk : parsed.chunks) {
    if (chunk.type == "tIME") continue;
    // The type goes in ahead of the data, so a different cut of the same stream into IDAT chunks
    // also shows as a difference.
    out.insert(out.end(), chunk.type.begin(), chunk.type.end());
    out.insert(out.end(), chunk.data.begin(), chunk.data.end());
  }
  return out;
}

TEST(ImageDataTest, TheSameBytesForAnyNumberOfThreads) {
  // All four need several chunks, as a single chunk would start no workers. The first has 1100
  // rows of 3001 bytes, which is 3301100 bytes or four chunks.
  const ChunkCase cases[] = {kChunkCases[4], kChunkCases[6], kChunkCases[8], kChunkCases[10]};
  for (const ChunkCase& c : cases) {
    const HostImage image = MixedImage(c.dataType, c.width, c.height, c.hasAlpha, 11);
    for (int32_t speed : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.name << " speed " << speed);
      const Bytes single = ChunksButTime(ModuleFile(image, c.interlaced, speed, 1));
      // 0 lets the module choose the number by the processors.
      for (int32_t threads : {2, 3, 4, 8, 0}) {
        EXPECT_TRUE(ChunksButTime(ModuleFile(image, c.interlaced, speed, threads)) == single)
            << threads << " threads";
      }
    }
  }
}

TEST(ImageDataTest, WorkersOnlyForMoreThanOneChunkAndNoMoreThanAsked) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  // The automatic count stops at 8, and one processor means no workers at all, so the expected
  // values depend on the machine.
  const int processors = static_cast<int>(std::min<DWORD>(system.dwNumberOfProcessors, 8));
  const auto automatic = processors > 1 ? processors : 0;
  struct Case {
    int setting;
    uint64_t chunks;
    int workers;
  };
  // Settings outside 0 to 8 count as automatic, and 1 leaves the work to the calling thread.
  // Workers are also limited by chunks and processors: setting 8 with 3 chunks gives 3 workers on
  // four processors but 2 on two.
  const Case cases[] = {
      {0, 0, 0},
      {0, 1, 0},
      {8, 1, 0},
      {1, 100, 0},
      {0, 100, automatic},
      {9, 100, automatic},
      {-1, 100, automatic},
      {2, 100, std::min(2, automatic)},
      {8, 3, std::min(3, automatic)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CImageDataWriter::WorkerCount(c.setting, c.chunks), c.workers)
        << c.setting << " " << c.chunks;
  }
}

}  // namespace
