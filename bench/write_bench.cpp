// Write time of the module against a bare libpng loop at the same settings
// (deflate level 9 or 1, window bits 14, memory level 7, default strategy,
// 8192-byte IDAT), on large RGB and RGBA images, with and without interlacing,
// with the module's Threads setting at 1, 2, 4 and 8, in the system's
// temporary directory; and the files' sizes.
//
//   write_bench [width height [repetitions [level [threads [pattern [pam]]]]]]
//     default 4000 3000 3, levels 9 and 1, threads 1, 2, 4 and 8, pattern photo;
//     pattern screen is flat windows and text; pam names a file that receives
//     the RGB image too, for timing fiohost write on the same pixels.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "bench_images.h"
#include "records/host_data_type.h"
#include "records/host_records.h"
#include "write/image_writer.h"

namespace {

// The module is served colour and alpha as separate rows while the bare loop needs RGBA
// interleaved. Keeping both layouts leaves the conversion out of the timed runs.
struct Image {
  uint32_t width;
  uint32_t height;
  std::vector<uint8_t> rgb;    // 3 bytes per pixel
  std::vector<uint8_t> alpha;  // 1 byte per pixel
  std::vector<uint8_t> rgba;   // the same pixels interleaved, for the bare loop
};

// Smooth gradients with a little noise: compressible, but not trivially.
Image MakePhotoImage(uint32_t width, uint32_t height) {
  Image image{width, height, {}, {}, {}};
  const size_t pixels = size_t{width} * height;
  image.rgb.resize(pixels * 3);
  image.alpha.resize(pixels);
  image.rgba.resize(pixels * 4);
  uint32_t seed = 12345;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const uint8_t noise = static_cast<uint8_t>(seed >> 28);
      const size_t i = size_t{y} * width + x;
      const uint8_t px[4] = {static_cast<uint8_t>(x * 255 / width + noise),
                             static_cast<uint8_t>(y * 255 / height + noise),
                             static_cast<uint8_t>((x + y) * 127 / (width + height) + noise),
                             static_cast<uint8_t>(255 - (x ^ y) % 64)};
      std::copy(px, px + 3, &image.rgb[i * 3]);
      image.alpha[i] = px[3];
      std::copy(px, px + 4, &image.rgba[i * 4]);
    }
  }
  return image;
}

// Flat areas and text, opaque.
Image MakeScreenImage(uint32_t width, uint32_t height) {
  Image image{width, height, {}, {}, {}};
  const size_t pixels = size_t{width} * height;
  image.rgb.resize(pixels * 3);
  image.alpha.assign(pixels, 255);
  image.rgba.resize(pixels * 4);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const size_t i = size_t{y} * width + x;
      ScreenPixel(x, y, &image.rgb[i * 3]);
      std::copy(&image.rgb[i * 3], &image.rgb[i * 3] + 3, &image.rgba[i * 4]);
      image.rgba[i * 4 + 3] = 255;
    }
  }
  return image;
}

// The RGB pixels as a PAM file of maxval 255.
bool WritePam(const char* path, const Image& image) {
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  std::fprintf(file, "P7\nWIDTH %u\nHEIGHT %u\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n",
               image.width, image.height);
  const bool wrote = std::fwrite(image.rgb.data(), 1, image.rgb.size(), file) == image.rgb.size();
  return std::fclose(file) == 0 && wrote;
}

// Through the same file calls as the module's writing.
void WriteToFile(png_structp png, png_bytep data, png_size_t length) {
  // The io pointer is the file handle itself, packed into a pointer by WriteBare, and must not be
  // dereferenced.
  const HFILE file = static_cast<HFILE>(reinterpret_cast<intptr_t>(png_get_io_ptr(png)));
  // A short or failed write raises a libpng error, which does not return here but jumps to the
  // setjmp in WriteBare.
  if (_lwrite(file, reinterpret_cast<LPCCH>(data), static_cast<UINT>(length)) != length) {
    png_error(png, "write");
  }
}
// Given a null flush function, libpng may use its default, which takes the io pointer for a FILE*;
// here it is a handle.
void FlushNothing(png_structp) {}

// The plain libpng way of writing the same image.
bool WriteBare(const char* path, const Image& image, bool withAlpha, int level, bool interlace) {
  const HFILE file = _lcreat(path, 0);
  if (file == HFILE_ERROR) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Errors from the libpng calls below land here, so this branch has to release everything
  // acquired above. The three variables it uses are not changed after setjmp and keep their values
  // across the jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    _lclose(file);
    return false;
  }
  png_set_write_fn(png, reinterpret_cast<png_voidp>(intptr_t{file}), WriteToFile, FlushNothing);
  // The compression settings have to be in place before libpng starts deflating. If they differed
  // from the module's, the ratio would compare settings instead of code.
  png_set_compression_level(png, level);
  png_set_compression_method(png, 8);
  png_set_compression_window_bits(png, 14);
  png_set_compression_mem_level(png, 7);
  png_set_compression_strategy(png, 0);
  png_set_compression_buffer_size(png, 8192);
  png_set_IHDR(png, info, image.width, image.height, 8,
               withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  // Seven passes when interlaced, otherwise one. Each pass is given all the full rows, and libpng
  // picks out the pixels that belong to it.
  const int passes = png_set_interlace_handling(png);
  const size_t stride = size_t{image.width} * (withAlpha ? 4 : 3);
  const uint8_t* pixels = withAlpha ? image.rgba.data() : image.rgb.data();
  for (int pass = 0; pass < passes; ++pass) {
    for (uint32_t y = 0; y < image.height; ++y) png_write_row(png, pixels + y * stride);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  _lclose(file);
  return true;
}

// The host's side: rows handed out from planes it keeps.
struct BenchHost {
  // The struct is handed to the module by a cast, so these bytes lie where it sees the start of a
  // HostTransferContext. The bench's own fields must stay behind them.
  uint8_t contextHead[24] = {};
  const Image* image = nullptr;
  const uint8_t* rowAddress = nullptr;
};

// Returns the address of rowAddress, not of the pixels, so that pointer has to live in the host
// and outlast this call. The next request overwrites it. Nothing is copied: at width 4000, row 2
// starts at byte 8000 of alpha or byte 24000 of rgb.
INT_PTR FIOCALL SupplyRow(HostTransferContext* context, int32_t, int32_t top, int32_t, int32_t,
                          int32_t, int32_t, uint32_t channel) {
  BenchHost& host = *reinterpret_cast<BenchHost*>(context);
  const size_t y = static_cast<size_t>(top);
  host.rowAddress = channel == ROWCH_ALPHA ? &host.image->alpha[y * host.image->width]
                                           : &host.image->rgb[y * host.image->width * 3];
  return reinterpret_cast<INT_PTR>(&host.rowAddress);
}

// The module's Threads setting for the next WriteModule.
int32_t moduleThreads = 1;

bool WriteModule(const char* path, const Image& image, bool withAlpha, int level, bool interlace) {
  HGLOBAL record = GlobalAlloc(GHND, FileData::kSize);
  {
    CLockedBlock block(record);
    CRecordView view = block.View();
    view.Set<FileData::DataType>(HDT_RGB24);
    view.Set<FileData::BitsPerPixel>(24);
    view.Set<FileData::Width>(static_cast<int32_t>(image.width));
    view.Set<FileData::Height>(static_cast<int32_t>(image.height));
    view.Set<FileData::HasAlpha>(withAlpha ? 1 : 0);
    view.Set<FileData::XResolution>(72 * 10000);
    view.Set<FileData::YResolution>(72 * 10000);
  }
  PngSettings settings;
  settings.speed = level == 1 ? 1 : 0;
  settings.interlace = interlace ? 1 : 0;
  settings.threads = moduleThreads;
  BenchHost host;
  host.image = &image;
  const HFILE file = _lcreat(path, 0);
  const int32_t result = WritePngFile(file, record, reinterpret_cast<HostTransferContext*>(&host),
                                      SupplyRow, settings);
  _lclose(file);
  GlobalFree(record);
  return result == 1;
}

// Runs one write and keeps the best real and CPU time in best.
void Time(bool (*write)(const char*, const Image&, bool, int, bool), const std::string& path,
          const Image& image, bool withAlpha, int level, bool interlace, BenchTimes* best) {
  const BenchTimes start = BenchNow();
  if (!write(path.c_str(), image, withAlpha, level, interlace)) {
    std::fprintf(stderr, "writing %s failed\n", path.c_str());
    std::exit(1);
  }
  const BenchTimes end = BenchNow();
  // The two minima are kept separately and may come from different runs.
  best->real = std::min(best->real, end.real - start.real);
  best->cpu = std::min(best->cpu, end.cpu - start.cpu);
}

uintmax_t FileBytes(const std::string& path) { return std::filesystem::file_size(path); }

}  // namespace

int main(int argc, char** argv) {
  const uint32_t width = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[1])) : 4000;
  const uint32_t height = argc > 2 ? static_cast<uint32_t>(std::atoi(argv[2])) : 3000;
  const int repetitions = argc > 3 ? std::atoi(argv[3]) : 3;
  const int onlyLevel = argc > 4 ? std::atoi(argv[4]) : 0;
  std::vector<int32_t> threadCounts = {1, 2, 4, 8};
  if (argc > 5) threadCounts = {std::atoi(argv[5])};
  const bool screen = argc > 6 && std::strcmp(argv[6], "screen") == 0;
  const Image image = screen ? MakeScreenImage(width, height) : MakePhotoImage(width, height);
  if (argc > 7 && !WritePam(argv[7], image)) {
    std::fprintf(stderr, "writing %s failed\n", argv[7]);
    return 1;
  }
  const auto directory = MakeBenchDirectory("writebench");
  const std::string bare = (directory / "bare.png").string();
  const std::string module = (directory / "module.png").string();

  std::printf(
      "%u x %u, best of %d, seconds; module / libpng of real and CPU time; file bytes and the "
      "module's above libpng's\n",
      width, height, repetitions);
  std::printf("%-6s %-5s %-11s %7s %8s %8s %7s %7s %10s %10s %7s\n", "pixels", "level", "interlace",
              "threads", "libpng", "module", "real", "cpu", "libpng B", "module B", "size");
  for (bool withAlpha : {false, true}) {
    for (int level : {9, 1}) {
      if (onlyLevel != 0 && level != onlyLevel) continue;
      for (bool interlace : {false, true}) {
        for (int32_t threads : threadCounts) {
          moduleThreads = threads;
          BenchTimes bestBare{1e30, 1e30};
          BenchTimes bestModule{1e30, 1e30};
          // Alternating runs, so that both see the same machine state.
          for (int r = 0; r < repetitions; ++r) {
            Time(WriteBare, bare, image, withAlpha, level, interlace, &bestBare);
            Time(WriteModule, module, image, withAlpha, level, interlace, &bestModule);
          }
          const double bareBytes = static_cast<double>(FileBytes(bare));
          const double moduleBytes = static_cast<double>(FileBytes(module));
          std::printf("%-6s %-5d %-11s %7d %8.3f %8.3f %7.3f %7.3f %10.0f %10.0f %+6.2f%%\n",
                      withAlpha ? "RGBA" : "RGB", level, interlace ? "interlaced" : "plain",
                      threads, bestBare.real, bestModule.real, bestModule.real / bestBare.real,
                      bestModule.cpu / bestBare.cpu, bareBytes, moduleBytes,
                      100.0 * (moduleBytes - bareBytes) / bareBytes);
          std::fflush(stdout);
        }
      }
    }
  }
  std::filesystem::remove_all(directory);
  return 0;
}
