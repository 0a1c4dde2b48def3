// Peak memory of writing RGBA images (colour and alpha requested from the
// host, level 1, to the null device), one process per image and Threads
// setting (1 and 8): the program runs itself for each, with rows made up on
// request so that only the module holds memory. The peak stays flat when
// writing never holds the whole image; the threads add their segments in
// flight, within the writer's budget.
//
//   write_peak_rss [WIDTHxHEIGHT ...]
//     default the images of 4:3 from 500 to 16000 wide, and 4000000x3
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// windows.h first
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include "records/host_data_type.h"
#include "records/host_records.h"
#include "write/image_writer.h"

namespace {

constexpr const char* kNullDevice =
#ifdef _WIN32
    "NUL";
#else
    "/dev/null";
#endif

// One row buffer serves all requests, so the host's share of the memory grows with the width but
// not with the height.
struct RowMaker {
  uint8_t contextHead[24] = {};
  std::vector<uint8_t> row;
  const uint8_t* rowAddress = nullptr;
};

INT_PTR FIOCALL MakeRow(HostTransferContext* context, int32_t, int32_t top, int32_t, int32_t,
                        int32_t, int32_t, uint32_t) {
  RowMaker& maker = *reinterpret_cast<RowMaker*>(context);
  for (size_t i = 0; i < maker.row.size(); ++i) {
    // Byte 10 of row 5 is 70 + 15 = 85, and larger sums wrap at 256. The channel is ignored, so
    // alpha requests get the same buffer.
    maker.row[i] = static_cast<uint8_t>(i * 7 + static_cast<size_t>(top) * 3);
  }
  maker.rowAddress = maker.row.data();
  return reinterpret_cast<INT_PTR>(&maker.rowAddress);
}

int WriteImage(int32_t width, int32_t height, int32_t threads) {
  HGLOBAL record = GlobalAlloc(GHND, FileData::kSize);
  {
    CLockedBlock block(record);
    CRecordView view = block.View();
    view.Set<FileData::DataType>(HDT_RGB24);
    view.Set<FileData::BitsPerPixel>(24);
    view.Set<FileData::Width>(width);
    view.Set<FileData::Height>(height);
    view.Set<FileData::HasAlpha>(1);
  }
  RowMaker maker;
  maker.row.resize(static_cast<size_t>(width) * 3);
  PngSettings settings;
  settings.speed = 1;
  settings.threads = threads;
  const HFILE file = _lopen(kNullDevice, OF_WRITE);
  const int32_t result =
      WritePngFile(file, record, reinterpret_cast<HostTransferContext*>(&maker), MakeRow, settings);
  _lclose(file);
  GlobalFree(record);
  return result == 1 ? 0 : 1;
}

// This process's peak resident size and, on Linux, its peak address space, in KB.
struct Peaks {
  long resident = 0;
  long addressSpace = 0;
};

Peaks PeaksOfThisProcess() {
  Peaks peaks;
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
    peaks.resident = static_cast<long>(counters.PeakWorkingSetSize / 1024);
  }
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  peaks.resident = usage.ru_maxrss;
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
      if (std::sscanf(line, "VmPeak: %ld", &peaks.addressSpace) == 1) break;
    }
    std::fclose(status);
  }
#endif
  return peaks;
}

struct Shape {
  int32_t width;
  int32_t height;
};

std::vector<Shape> ShapesFrom(int argc, char** argv) {
  std::vector<Shape> shapes;
  for (int i = 1; i < argc; ++i) {
    Shape shape{};
    if (std::sscanf(argv[i], "%dx%d", &shape.width, &shape.height) == 2) shapes.push_back(shape);
  }
  if (!shapes.empty()) return shapes;
  for (int32_t width = 500; width <= 16000; width *= 2) shapes.push_back({width, width * 3 / 4});
  shapes.push_back({4000000, 3});
  return shapes;
}

}  // namespace

int main(int argc, char** argv) {
  // A child: one image, then its peaks on one line.
  if (argc == 5 && std::string(argv[1]) == "--child") {
    const int failed = WriteImage(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    const Peaks peaks = PeaksOfThisProcess();
#ifdef _WIN32
    std::printf("%16ld\n", peaks.resident);
#else
    std::printf("%16ld %16ld\n", peaks.resident, peaks.addressSpace);
#endif
    return failed;
  }
  std::printf("%12s %12s %14s %8s %16s", "width", "height", "raw MB", "threads", "peak RSS KB");
#ifndef _WIN32
  std::printf(" %16s", "peak VM KB");
#endif
  std::printf("\n");
  std::fflush(stdout);
  for (const Shape& shape : ShapesFrom(argc, argv)) {
    for (int32_t threads : {1, 8}) {
      std::printf("%12d %12d %14.1f %8d ", shape.width, shape.height,
                  shape.width * 4.0 * shape.height / 1e6, threads);
      std::fflush(stdout);
      const std::string command = std::string("\"") + argv[0] + "\" --child " +
                                  std::to_string(shape.width) + " " + std::to_string(shape.height) +
                                  " " + std::to_string(threads);
      if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "writing %d x %d failed\n", shape.width, shape.height);
        return 1;
      }
    }
  }
  return 0;
}
