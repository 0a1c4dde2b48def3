// Reading images through ReadPngFile, side by side with a bare libpng loop
// that does the same work: the same transformations, the colour row with alpha
// removed and the alpha row split off, into the same host callback. The module
// reads with its Threads setting at 1 and at 2. Beside them the floor: zlib's
// inflate alone over the image's IDAT data joined, the one part of a read that
// no second processor can share. It prints the best times of runs that
// alternate between all of them, the module's time relative to the bare
// loop's, and relative to the floor.
//
//   read_bench [runs]      default 9
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "bench_images.h"
#include "frame/settings.h"
#include "read/image_reader.h"
#include "records/host_records.h"

namespace {

// The host: copies every row it receives into its image, as an editor does.
struct HostImage {
  uint32_t width = 0;
  uint32_t height = 0;
  size_t colorRowBytes = 0;
  std::vector<uint8_t> color;
  std::vector<uint8_t> alpha;
};

struct HostContext {
  uint8_t hostFields[20] = {};
  uint32_t channelMask = ROWCH_COLOR | ROWCH_ALPHA;
  HostImage* image = nullptr;
};

int32_t FIOCALL CopyRow(HostTransferContext* context, int32_t, int32_t top, int32_t pixelCount,
                        int32_t, BYTE** rows, int32_t, int32_t, uint32_t channel) {
  HostImage& image = *reinterpret_cast<HostContext*>(context)->image;
  if (channel == ROWCH_ALPHA) {
    std::memcpy(&image.alpha[size_t(top) * image.width], rows[0], size_t(pixelCount));
  } else {
    std::memcpy(&image.color[size_t(top) * image.colorRowBytes], rows[0], image.colorRowBytes);
  }
  return 1;
}

struct NamedImage {
  const char* name;
  BenchImage image;
};
constexpr BenchPattern kGrain = BenchPattern::kGrain;
constexpr BenchPattern kScreen = BenchPattern::kScreen;
constexpr NamedImage kImages[] = {
    {"rgba", {4000, 3000, PNG_COLOR_TYPE_RGB_ALPHA, false, 6}},
    {"rgb", {4000, 3000, PNG_COLOR_TYPE_RGB, false, 6}},
    {"rgba_interlaced", {4000, 3000, PNG_COLOR_TYPE_RGB_ALPHA, true, 6}},
    {"rgb_interlaced", {4000, 3000, PNG_COLOR_TYPE_RGB, true, 6}},
    {"photo_rgb", {4000, 3000, PNG_COLOR_TYPE_RGB, false, 6, kGrain}},
    {"photo_rgba", {4000, 3000, PNG_COLOR_TYPE_RGB_ALPHA, false, 6, kGrain}},
    {"photo_rgba_adam7", {4000, 3000, PNG_COLOR_TYPE_RGB_ALPHA, true, 6, kGrain}},
    {"photo_paeth", {4000, 3000, PNG_COLOR_TYPE_RGB, false, 6, kGrain, true}},
    {"screen", {4000, 3000, PNG_COLOR_TYPE_RGB, false, 6, kScreen}},
    {"photo_rgb_small", {1024, 768, PNG_COLOR_TYPE_RGB, false, 6, kGrain}},
    {"photo_rgba_small", {1024, 768, PNG_COLOR_TYPE_RGB_ALPHA, false, 6, kGrain}},
    {"screen_small", {1024, 768, PNG_COLOR_TYPE_RGB, false, 6, kScreen}},
};

// The module's Threads setting for the reads of each line.
constexpr int32_t kThreadCounts[] = {1, 2};

HostImage MakeHostImage(const BenchImage& image) {
  HostImage host;
  host.width = image.width;
  host.height = image.height;
  host.colorRowBytes = size_t{image.width} * 3;
  host.color.resize(host.colorRowBytes * image.height);
  if (image.colorType == PNG_COLOR_TYPE_RGB_ALPHA)
    host.alpha.resize(size_t{image.width} * image.height);
  return host;
}

bool ReadWithModule(const std::string& path, const BenchImage& image, HostImage& host) {
  HostContext context;
  context.image = &host;
  HGLOBAL record = GlobalAlloc(GHND, FileData::kSize);
  {
    CLockedBlock locked(record);
    CRecordView view = locked.View();
    view.Set<FileData::Width>(static_cast<int32_t>(image.width));
  }
  HFILE file = _lopen(path.c_str(), OF_READ);
  int32_t result =
      ReadPngFile(file, record, reinterpret_cast<HostTransferContext*>(&context), CopyRow);
  _lclose(file);
  GlobalFree(record);
  return result == 1;
}

// The bare loop's share of the work, between libpng's setjmp and the caller.
bool DecodeBare(png_structp png, png_infop info, FILE* file, HostImage& host) {
  HostContext context;
  context.image = &host;
  HostTransferContext* hostContext = reinterpret_cast<HostTransferContext*>(&context);
  std::vector<png_byte> work;
  std::vector<png_byte> decoded;
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_read_info(png, info);
  const bool hasAlpha = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB_ALPHA;
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  const uint32_t width = png_get_image_width(png, info);
  const uint32_t height = png_get_image_height(png, info);
  work.resize(rowBytes);
  // An interlaced image needs every row between passes; the bare loop keeps them in memory.
  decoded.resize(rowBytes * (passes > 1 ? height : 1));
  for (int pass = 0; pass < passes; ++pass) {
    for (uint32_t y = 0; y < height; ++y) {
      png_bytep row = &decoded[passes > 1 ? rowBytes * y : 0];
      if (passes > 1) {
        png_read_row(png, nullptr, row);
      } else {
        png_read_row(png, row, nullptr);
      }
      BYTE* rows[1] = {work.data()};
      std::memcpy(work.data(), row, rowBytes);
      if (hasAlpha) {
        for (uint32_t x = 0; x < width; ++x) {
          for (int s = 0; s < 3; ++s) work[3 * x + s] = work[4 * x + s];
        }
      }
      CopyRow(hostContext, 0, int32_t(y), int32_t(width), 1, rows, ROWF_ROW, -1, ROWCH_COLOR);
      if (hasAlpha) {
        std::memcpy(work.data(), row, rowBytes);
        for (uint32_t x = 0; x < width; ++x) work[x] = work[4 * x + 3];
        CopyRow(hostContext, 0, int32_t(y), int32_t(width), 1, rows, ROWF_ROW, -1, ROWCH_ALPHA);
      }
    }
  }
  return true;
}

bool ReadWithBareLibpng(const std::string& path, HostImage& host) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  const bool read = info != nullptr && DecodeBare(png, info, file, host);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return read;
}

// The image data of a PNG file: its IDAT chunks' data joined; empty when the
// file cannot be read.
std::vector<uint8_t> ImageDataOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  std::vector<uint8_t> data;
  for (size_t at = 8; at + 12 <= file.size();) {
    const size_t length = size_t{file[at]} << 24 | size_t{file[at + 1]} << 16 |
                          size_t{file[at + 2]} << 8 | file[at + 3];
    if (length > file.size() - at - 12) break;
    if (std::memcmp(&file[at + 4], "IDAT", 4) == 0) {
      data.insert(data.end(), file.begin() + at + 8, file.begin() + at + 8 + length);
    }
    at += length + 12;
  }
  return data;
}

// Inflates the whole stream into a window that each step overwrites, as a
// reader that hands the bytes on would; false unless the stream ends whole.
bool InflateAlone(const std::vector<uint8_t>& data) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  std::vector<uint8_t> window(1 << 16);
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = window.data();
    stream.avail_out = static_cast<uInt>(window.size());
    status = inflate(&stream, Z_NO_FLUSH);
  }
  inflateEnd(&stream);
  return status == Z_STREAM_END;
}

void KeepBest(BenchTimes start, BenchTimes* best) {
  const BenchTimes end = BenchNow();
  best->real = std::min(best->real, end.real - start.real);
  best->cpu = std::min(best->cpu, end.cpu - start.cpu);
  best->processCpu = std::min(best->processCpu, end.processCpu - start.processCpu);
}

constexpr BenchTimes kNoRunYet{1e9, 1e9, 1e9};

// a / b in six columns; "-" where b is below the clock's step (Wine counts a
// thread's CPU time in steps of 10 ms), which no ratio could be taken over.
std::string Ratio(double a, double b) {
  if (b <= 0) return "     -";
  char text[32];
  std::snprintf(text, sizeof text, "%6.3f", a / b);
  return text;
}

// The best of each reader over runs that alternate between them. On a shared
// machine a neighbour's load only ever adds time, and it comes and goes over
// seconds; alternating exposes every reader to the same spells, and the best
// times are the readers' own cost.
void CompareAlternating(const std::string& path, const BenchImage& image, int runs) {
  HostImage host = MakeHostImage(image);
  const std::vector<uint8_t> imageData = ImageDataOf(path);
  BenchTimes bestModule[std::size(kThreadCounts)];
  std::fill(std::begin(bestModule), std::end(bestModule), kNoRunYet);
  BenchTimes bestLibpng = kNoRunYet;
  BenchTimes bestInflate = kNoRunYet;
  for (int run = 0; run < runs; ++run) {
    for (size_t t = 0; t < std::size(kThreadCounts); ++t) {
      CurrentPngSettings().threads = kThreadCounts[t];
      const BenchTimes start = BenchNow();
      ReadWithModule(path, image, host);
      KeepBest(start, &bestModule[t]);
    }
    BenchTimes start = BenchNow();
    ReadWithBareLibpng(path, host);
    KeepBest(start, &bestLibpng);
    start = BenchNow();
    InflateAlone(imageData);
    KeepBest(start, &bestInflate);
  }
  for (size_t t = 0; t < std::size(kThreadCounts); ++t) {
    const BenchTimes& module = bestModule[t];
    std::printf("  %-16s %7d %8.1f %8.1f %s %s %s %8.1f %7.3f\n",
                std::filesystem::path(path).stem().string().c_str(), kThreadCounts[t],
                module.real * 1e3, bestLibpng.real * 1e3,
                Ratio(module.real, bestLibpng.real).c_str(),
                Ratio(module.cpu, bestLibpng.cpu).c_str(),
                Ratio(module.processCpu, bestLibpng.processCpu).c_str(), bestInflate.real * 1e3,
                module.real / bestInflate.real);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 9;
  if (runs < 1) {
    std::fprintf(stderr, "usage: read_bench [runs]\n");
    return 2;
  }
  const std::filesystem::path directory = MakeBenchDirectory("readbench");
  std::printf(
      "best of %d alternating runs, ms: the module at each Threads setting, the bare libpng loop,\n"
      "module / libpng (real, the reading thread's cpu, the process's cpu), zlib's inflate\n"
      "alone over the image data, and module / inflate (real)\n"
      "  %-16s %7s %8s %8s %6s %6s %6s %8s %7s\n",
      runs, "", "threads", "module", "libpng", "real", "cpu", "proc", "inflate", "/infl");
  for (const NamedImage& named : kImages) {
    const std::string path = (directory / (std::string(named.name) + ".png")).string();
    if (!WriteBenchImage(path, named.image)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 2;
    }
    // Every reader must give the same image, or the comparison means nothing.
    HostImage viaLibpng = MakeHostImage(named.image);
    if (!ReadWithBareLibpng(path, viaLibpng) || !InflateAlone(ImageDataOf(path))) {
      std::fprintf(stderr, "%s: libpng or zlib cannot read it\n", named.name);
      return 1;
    }
    for (int32_t threads : kThreadCounts) {
      CurrentPngSettings().threads = threads;
      HostImage viaModule = MakeHostImage(named.image);
      if (!ReadWithModule(path, named.image, viaModule) || viaModule.color != viaLibpng.color ||
          viaModule.alpha != viaLibpng.alpha) {
        std::fprintf(stderr, "%s: the module with %d threads and libpng disagree\n", named.name,
                     threads);
        return 1;
      }
    }
    CompareAlternating(path, named.image, runs);
    std::fflush(stdout);
  }
  std::filesystem::remove_all(directory);
  return 0;
}
