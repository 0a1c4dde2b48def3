// Peak resident size of writing ever larger RGBA images, one child process per
// size and Threads setting (1 and 8), with rows made up on request so that only
// the module holds memory: the peak stays flat when writing never holds the
// whole image, and the threads add their segments in flight.
//
//   write_peak_rss [largest-width]     default 16000 (images of 4:3)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "records/host_data_type.h"
#include "records/host_records.h"
#include "write/image_writer.h"

namespace {

struct RowMaker {
  uint8_t contextHead[24] = {};
  std::vector<uint8_t> row;
  const uint8_t* rowAddress = nullptr;
};

INT_PTR FIOCALL MakeRow(HostTransferContext* context, int32_t, int32_t top, int32_t, int32_t,
                        int32_t, int32_t, uint32_t) {
  RowMaker& maker = *reinterpret_cast<RowMaker*>(context);
  for (size_t i = 0; i < maker.row.size(); ++i) {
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
  const HFILE file = _lopen("/dev/null", OF_WRITE);
  const int32_t result =
      WritePngFile(file, record, reinterpret_cast<HostTransferContext*>(&maker), MakeRow, settings);
  _lclose(file);
  GlobalFree(record);
  return result == 1 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const int32_t largest = argc > 1 ? std::atoi(argv[1]) : 16000;
  std::printf("%12s %12s %14s %8s %16s\n", "width", "height", "raw MB", "threads", "peak RSS KB");
  for (int32_t width = 500; width <= largest; width *= 2) {
    const int32_t height = width * 3 / 4;
    for (int32_t threads : {1, 8}) {
      const pid_t child = fork();
      if (child == 0) _exit(WriteImage(width, height, threads));
      int status = 0;
      rusage usage{};
      wait4(child, &status, 0, &usage);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "writing %d x %d failed\n", width, height);
        return 1;
      }
      std::printf("%12d %12d %14.1f %8d %16ld\n", width, height, width * 4.0 * height / 1e6,
                  threads, usage.ru_maxrss);
      std::fflush(stdout);
    }
  }
  return 0;
}
