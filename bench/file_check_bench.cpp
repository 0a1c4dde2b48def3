// fiohost's look at a refused file against the module's read of it, on a file
// whose image data goes on long after its last row: a 1 x 1 grey image whose
// deflate stream then carries SIZE MiB of zeros (default 1024), at level 9 a
// file of about a thousandth of that. The module refuses it after inflating
// what follows the row; the look must stop a byte past the row.
//
//   file_check_bench [SIZE]
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "host/module/png_file_check.h"
#include "read/image_reader.h"
#include "records/host_records.h"

namespace {

void PutBigEndian32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t length) {
  PutBigEndian32(out, uint32_t(length));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + length);
  PutBigEndian32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

// The one row, then zeros, deflated at level 9.
std::vector<uint8_t> DeflateRowAndZeros(uint64_t zeroBytes) {
  z_stream stream = {};
  deflateInit(&stream, 9);
  std::vector<uint8_t> out;
  std::vector<uint8_t> piece(1 << 20);
  std::vector<uint8_t> zeros(1 << 20);
  uint8_t row[2] = {0, 0x80};
  auto pump = [&](const uint8_t* data, size_t length, int flush) {
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = uInt(length);
    int result;
    do {
      stream.next_out = piece.data();
      stream.avail_out = uInt(piece.size());
      result = deflate(&stream, flush);
      out.insert(out.end(), piece.data(), stream.next_out);
    } while (stream.avail_in > 0 || stream.avail_out == 0 ||
             (flush == Z_FINISH && result != Z_STREAM_END));
  };
  pump(row, sizeof row, Z_NO_FLUSH);
  for (uint64_t left = zeroBytes; left > 0;) {
    const size_t n = size_t(std::min<uint64_t>(left, zeros.size()));
    pump(zeros.data(), n, Z_NO_FLUSH);
    left -= n;
  }
  pump(nullptr, 0, Z_FINISH);
  deflateEnd(&stream);
  return out;
}

std::vector<uint8_t> MakeLongPng(uint64_t zeroBytes) {
  const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> png(signature, signature + 8);
  const uint8_t header[13] = {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0};
  PutChunk(png, "IHDR", header, sizeof header);
  const std::vector<uint8_t> data = DeflateRowAndZeros(zeroBytes);
  constexpr size_t kChunk = 1 << 20;
  for (size_t at = 0; at < data.size(); at += kChunk) {
    PutChunk(png, "IDAT", data.data() + at, std::min(kChunk, data.size() - at));
  }
  PutChunk(png, "IEND", nullptr, 0);
  return png;
}

int32_t FIOCALL TakeRow(HostTransferContext*, int32_t, int32_t, int32_t, int32_t, BYTE**, int32_t,
                        int32_t, uint32_t) {
  return 1;
}

struct HostContext {
  uint8_t hostFields[20] = {};
  uint32_t channelMask = ROWCH_COLOR;
};

// The module's read of the file, as fiohost makes it; its result.
int32_t ReadWithModule(const std::string& path) {
  HostContext context;
  HGLOBAL record = GlobalAlloc(GHND, FileData::kSize);
  {
    CLockedBlock locked(record);
    CRecordView view = locked.View();
    view.Set<FileData::Width>(1);
    view.Set<FileData::Height>(1);
  }
  HFILE file = _lopen(path.c_str(), OF_READ);
  const int32_t result =
      ReadPngFile(file, record, reinterpret_cast<HostTransferContext*>(&context), TakeRow);
  _lclose(file);
  GlobalFree(record);
  return result;
}

// The best real and CPU seconds of runs calls.
BenchTimes Best(int runs, const std::function<void()>& work) {
  BenchTimes best{1e30, 1e30};
  for (int run = 0; run < runs; ++run) {
    const BenchTimes start = BenchNow();
    work();
    const BenchTimes end = BenchNow();
    best.real = std::min(best.real, end.real - start.real);
    best.cpu = std::min(best.cpu, end.cpu - start.cpu);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t mebibytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  const std::filesystem::path directory = MakeBenchDirectory("file_check_bench");
  const std::string path = (directory / "long.png").string();
  {
    const std::vector<uint8_t> png = MakeLongPng(mebibytes << 20);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    std::printf("1 x 1 grey image, then %llu MiB of zeros: a file of %zu bytes\n",
                static_cast<unsigned long long>(mebibytes), png.size());
  }
  int32_t result = 0;
  const BenchTimes module = Best(3, [&] { result = ReadWithModule(path); });
  std::string fault;
  const BenchTimes check = Best(5, [&] { fault = FindPngFileFault(path).value_or("none"); });
  std::printf("best of 3 and 5 runs, ms        real        cpu\n");
  std::printf("  module's read (result %d) %11.3f %10.3f\n", result, module.real * 1e3,
              module.cpu * 1e3);
  std::printf("  fiohost's look           %11.3f %10.3f   (%s)\n", check.real * 1e3,
              check.cpu * 1e3, fault.c_str());
  std::filesystem::remove_all(directory);
  return 0;
}
