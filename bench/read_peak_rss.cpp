// The peak resident size of reading one PNG file through the module, measured
// in a process of its own:
//   read_peak_rss generate PATH WIDTH HEIGHT rgb|rgba plain|interlaced
//   read_peak_rss read PATH
// "generate" writes the file (libpng, one row at a time, compression level 1);
// "read" inspects and reads it with a host that keeps only the current row, and
// prints the rows received, the result and the peak resident size.
#include <png.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_images.h"
#include "read/file_inspection.h"
#include "read/image_reader.h"
#include "records/host_records.h"
#include "records/host_types.h"

namespace {

struct HostContext {
  uint8_t hostFields[20] = {};
  uint32_t channelMask = ROWCH_COLOR | ROWCH_ALPHA;
  std::vector<uint8_t>* row = nullptr;
  long deliveries = 0;
};

int32_t FIOCALL KeepRow(HostTransferContext* context, int32_t, int32_t, int32_t pixelCount, int32_t,
                        BYTE** rows, int32_t, int32_t, uint32_t channel) {
  HostContext& host = *reinterpret_cast<HostContext*>(context);
  const size_t bytes = size_t(pixelCount) * (channel == ROWCH_ALPHA ? 1 : 3);
  std::memcpy(host.row->data(), rows[0], bytes);
  ++host.deliveries;
  return 1;
}

long PeakResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int Generate(char** argv) {
  BenchImage image{
      static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)),
      static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10)),
      std::strcmp(argv[5], "rgba") == 0 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
      std::strcmp(argv[6], "interlaced") == 0, 1};
  if (!WriteBenchImage(argv[2], image)) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

int Read(const char* path) {
  HFILE file = _lopen(path, OF_READ);
  HGLOBAL record = file != HFILE_ERROR ? GetPngFileData(file) : nullptr;
  if (record == nullptr) {
    std::fprintf(stderr, "cannot inspect %s\n", path);
    return 1;
  }
  int32_t width = 0;
  int32_t height = 0;
  {
    CLockedBlock locked(record);
    width = locked.View().Get<FileData::Width>();
    height = locked.View().Get<FileData::Height>();
  }
  std::vector<uint8_t> row(size_t(width) * 3);
  HostContext context;
  context.row = &row;
  _llseek(file, 0, 0);
  const long before = PeakResidentKilobytes();
  const int32_t result =
      ReadPngFile(file, record, reinterpret_cast<HostTransferContext*>(&context), KeepRow);
  _lclose(file);
  GlobalFree(record);
  std::printf("%s: %d x %d, %ld deliveries, result %d, peak RSS %.1f MB (%.1f MB before reading)\n",
              path, width, height, context.deliveries, result, PeakResidentKilobytes() / 1024.0,
              before / 1024.0);
  return result == 1 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 7 && std::strcmp(argv[1], "generate") == 0) return Generate(argv);
  if (argc == 3 && std::strcmp(argv[1], "read") == 0) return Read(argv[2]);
  std::fprintf(stderr,
               "usage: read_peak_rss generate PATH WIDTH HEIGHT rgb|rgba plain|interlaced\n"
               "       read_peak_rss read PATH\n");
  return 2;
}
