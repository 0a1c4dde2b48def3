// A write in a 32-bit address space that the host has mostly used up: with
// all but N MB reserved, every Threads setting saves what one thread saves in
// the smallest N that one thread needs, with the same image data, and a
// megabyte less fails every setting as out of memory.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "framework/exceptions.h"
#include "records/host_data_type.h"
#include "write/image_writer.h"
#include "write_harness.h"

namespace {

constexpr SIZE_T kMegabyte = 1024 * 1024;

// All of the address space but free megabytes, reserved for the object's
// life: those megabytes are held first, in one piece, so that they are what
// is left once everything else is reserved.
class CAddressSpaceLeft {
 public:
  explicit CAddressSpaceLeft(SIZE_T free) {
    void* kept = VirtualAlloc(nullptr, free * kMegabyte, MEM_RESERVE, PAGE_NOACCESS);
    m_ok = kept != nullptr;
    for (SIZE_T size = 256 * kMegabyte; size >= 64 * 1024;) {
      if (void* block = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS)) {
        m_blocks.push_back(block);
      } else {
        size /= 2;
      }
    }
    if (kept != nullptr) VirtualFree(kept, 0, MEM_RELEASE);
  }
  ~CAddressSpaceLeft() {
    for (void* block : m_blocks) VirtualFree(block, 0, MEM_RELEASE);
  }
  CAddressSpaceLeft(const CAddressSpaceLeft&) = delete;
  CAddressSpaceLeft& operator=(const CAddressSpaceLeft&) = delete;

  bool Ok() const { return m_ok; }

 private:
  std::vector<void*> m_blocks;
  bool m_ok = false;
};

PngSettings WithThreads(int32_t threads) {
  PngSettings settings;
  settings.speed = 1;
  settings.threads = threads;
  return settings;
}

Bytes ImageDataOf(const Bytes& file) {
  const PngFileChunks chunks = ParseChunks(file);
  Bytes data;
  for (const PngChunk* chunk : chunks.All("IDAT")) {
    data.insert(data.end(), chunk->data.begin(), chunk->data.end());
  }
  return data;
}

struct Written {
  bool reserved;
  int32_t result;
  DWORD cause;
  Bytes file;
};

// The host's side of the write without an allocation of its own: each row is
// handed out where the image holds it.
struct RowSource {
  BYTE head[24];
  const HostImage* image;
  const BYTE* row;
};

INT_PTR FIOCALL SupplyRow(HostTransferContext* context, int32_t, int32_t top, int32_t, int32_t,
                          int32_t, int32_t, uint32_t) {
  auto& source = *reinterpret_cast<RowSource*>(context);
  if (top < 0 || top >= source.image->height) return 0;
  source.row = source.image->colorRows[static_cast<size_t>(top)].data();
  return reinterpret_cast<INT_PTR>(&source.row);
}

Written WriteWithSpaceLeft(const HostImage& image, int32_t threads, SIZE_T freeMegabytes) {
  CWriteTarget target;
  CHostRecord record(image);
  RowSource source{{}, &image, nullptr};
  const PngSettings settings = WithThreads(threads);
  Written written{};
  const HFILE file = _lcreat(target.Path().c_str(), 0);
  {
    // Nothing of the test framework while the space is reserved: it may need a thread.
    CAddressSpaceLeft left(freeMegabytes);
    written.reserved = left.Ok();
    written.result =
        WritePngFile(file, record.Handle(), reinterpret_cast<HostTransferContext*>(&source),
                     SupplyRow, settings);
    written.cause = GetLastError();
  }
  _lclose(file);
  written.file = target.Contents();
  EXPECT_NE(file, HFILE_ERROR);
  EXPECT_TRUE(written.reserved) << freeMegabytes << " MB";
  return written;
}

TEST(AddressSpaceTest, EveryThreadSettingSavesWhereOneThreadDoes) {
  const struct {
    const char* name;
    int32_t width;
    int32_t height;
  } shapes[] = {
      // Eight workers fit the writer's budget, not the space left.
      {"4000 x 3000", 4000, 3000},
      // Rows of 6 MB, which take the writer about 64 MB on one thread.
      {"wide", 2000000, 3},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const HostImage image = MakeHostImage(HDT_RGB24, shape.width, shape.height, false);
    CWriteTarget reference;
    ASSERT_EQ(WriteImageAt(reference.Path(), image, WithThreads(1)), 1);
    const Bytes referenceData = ImageDataOf(reference.Contents());

    SIZE_T failing = 1;
    SIZE_T fitting = 256;
    ASSERT_EQ(WriteWithSpaceLeft(image, 1, fitting).result, 1);
    while (fitting - failing > 1) {
      const SIZE_T middle = failing + (fitting - failing) / 2;
      (WriteWithSpaceLeft(image, 1, middle).result == 1 ? fitting : failing) = middle;
    }
    for (int32_t threads : {1, 0, 8}) {
      SCOPED_TRACE(threads);
      const Written fits = WriteWithSpaceLeft(image, threads, fitting);
      EXPECT_EQ(fits.result, 1) << fitting << " MB";
      EXPECT_TRUE(ImageDataOf(fits.file) == referenceData);
      const Written refused = WriteWithSpaceLeft(image, threads, failing);
      EXPECT_EQ(refused.result, 0) << failing << " MB";
      EXPECT_EQ(refused.cause, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
      EXPECT_EQ(ParseChunks(refused.file).First("IEND"), nullptr);
      EXPECT_EQ(CException::LiveObjects(), 0);
    }
  }
}

}  // namespace
