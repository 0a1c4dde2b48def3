// Reading large images through ReadPngFile, side by side with a bare libpng
// loop that does the same work: the same transformations, the colour row with
// alpha removed and the alpha row split off, into the same host callback.
// It prints the best times of runs that alternate between the two, and the
// module's time relative to the bare loop's.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "bench_images.h"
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
constexpr NamedImage kImages[] = {
    {"rgba", {4000, 3000, PNG_COLOR_TYPE_RGB_ALPHA, false, 6}},
    {"rgb", {4000, 3000, PNG_COLOR_TYPE_RGB, false, 6}},
    {"rgba_interlaced", {4000, 3000, PNG_COLOR_TYPE_RGB_ALPHA, true, 6}},
    {"rgb_interlaced", {4000, 3000, PNG_COLOR_TYPE_RGB, true, 6}},
};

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

// The best of each reader over runs that alternate between them. On a shared
// machine a neighbour's load only ever adds time, and it comes and goes over
// seconds; alternating exposes both readers to the same spells, and the best
// times are the readers' own cost.
void CompareAlternating(const std::string& path, const BenchImage& image, int runs) {
  HostImage host = MakeHostImage(image);
  BenchTimes bestModule{1e9, 1e9};
  BenchTimes bestLibpng{1e9, 1e9};
  auto keepBest = [](BenchTimes start, BenchTimes* best) {
    const BenchTimes end = BenchNow();
    best->real = std::min(best->real, end.real - start.real);
    best->cpu = std::min(best->cpu, end.cpu - start.cpu);
  };
  for (int run = 0; run < runs; ++run) {
    BenchTimes start = BenchNow();
    ReadWithModule(path, image, host);
    keepBest(start, &bestModule);
    start = BenchNow();
    ReadWithBareLibpng(path, host);
    keepBest(start, &bestLibpng);
  }
  std::printf("  %-16s %8.1f %8.1f %6.3f %6.3f\n",
              std::filesystem::path(path).stem().string().c_str(), bestModule.real * 1e3,
              bestLibpng.real * 1e3, bestModule.real / bestLibpng.real,
              bestModule.cpu / bestLibpng.cpu);
}

}  // namespace

int main() {
  const std::filesystem::path directory = MakeBenchDirectory("readbench");
  constexpr int kAlternatingRuns = 9;
  std::printf(
      "best of %d alternating runs: module and bare libpng ms, module / libpng\n"
      "  %-16s %8s %8s %6s %6s\n",
      kAlternatingRuns, "", "module", "libpng", "real", "cpu");
  for (const NamedImage& named : kImages) {
    const std::string path = (directory / (std::string(named.name) + ".png")).string();
    if (!WriteBenchImage(path, named.image)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 2;
    }
    // Both readers must give the same image, or the comparison means nothing.
    HostImage viaModule = MakeHostImage(named.image);
    HostImage viaLibpng = MakeHostImage(named.image);
    if (!ReadWithModule(path, named.image, viaModule) || !ReadWithBareLibpng(path, viaLibpng) ||
        viaModule.color != viaLibpng.color || viaModule.alpha != viaLibpng.alpha) {
      std::fprintf(stderr, "%s: the module and libpng disagree\n", named.name);
      return 1;
    }
    CompareAlternating(path, named.image, kAlternatingRuns);
    std::fflush(stdout);
  }
  std::filesystem::remove_all(directory);
  return 0;
}
