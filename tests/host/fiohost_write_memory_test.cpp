// fiohost write in a bounded address space: every image that saves with
// Threads=1 saves with every other setting, with the same image data; one
// that cannot fail with every setting alike, the module's failure named as
// out of memory where the module's own memory is what ran out, and no file
// left behind.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fiohost_sandbox.h"

namespace {

namespace fs = std::filesystem;

class FiohostWriteMemoryTest : public FiohostTest {
 protected:
  ProcessResult Write(int threads, uint64_t limitKb) {
    RunOk({"settings", "Threads=" + std::to_string(threads)});
    fs::remove(Work("o.png"));
    return Run({"write", "in.ppm", "o.png"}, "ulimit -v " + std::to_string(limitKb) + ";");
  }

  // The smallest address space, to within stepKb, in which Threads=1 writes the image.
  uint64_t OneThreadLimit(uint64_t stepKb) {
    uint64_t failing = 16 * 1024;
    uint64_t passing = 4 * 1024 * 1024;
    EXPECT_EQ(Write(1, passing).status, 0);
    while (passing - failing > stepKb) {
      const uint64_t middle = failing + (passing - failing) / 2;
      (Write(1, middle).status == 0 ? passing : failing) = middle;
    }
    return passing;
  }
};

// A binary PPM of gradients with noise in their low bits, so that every filter
// has work and deflate finds matches.
std::vector<uint8_t> PatternPpm(uint32_t width, uint32_t height) {
  const std::string header =
      "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  std::vector<uint8_t> file(header.begin(), header.end());
  file.reserve(file.size() + size_t{width} * height * 3);
  uint32_t noise = 12345;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      const uint8_t low = static_cast<uint8_t>((noise >> 16) & 7);
      file.push_back(static_cast<uint8_t>(x / 16 + y) ^ low);
      file.push_back(static_cast<uint8_t>(y * 3 + x / 64));
      file.push_back(static_cast<uint8_t>((x ^ y) & 0xF0) | low);
    }
  }
  return file;
}

// The image data of a PNG file: its IDAT chunks' data in order.
std::vector<uint8_t> ImageDataOf(const std::vector<uint8_t>& png) {
  std::vector<uint8_t> data;
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const size_t length = (size_t{png[at]} << 24) | (size_t{png[at + 1]} << 16) |
                          (size_t{png[at + 2]} << 8) | png[at + 3];
    if (at + 12 + length > png.size()) break;
    if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) {
      data.insert(data.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
    }
    at += 12 + length;
  }
  return data;
}

struct Shape {
  const char* name;
  uint32_t width;
  uint32_t height;
  bool interlaced;
  // Whether the module's memory on one thread outweighs the host's image, so
  // that the address space runs out in the module's write.
  bool moduleBound;
};

const Shape kShapes[] = {
    {"4000 x 3000", 4000, 3000, false, false},
    // Rows of 600 KB: eight workers would exceed the writer's budget.
    {"rows beyond the budget of eight workers", 200000, 40, false, false},
    // Rows of 12 MB, more than a segment.
    {"rows longer than a segment", 4000000, 2, false, true},
    {"interlaced", 2000, 1500, true, false},
};

const int kThreadSettings[] = {0, 1, 2, 8};

TEST_F(FiohostWriteMemoryTest, EveryThreadSettingSavesWhatOneThreadSavesInTheSameAddressSpace) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
  constexpr uint64_t kStepKb = 1024;
  RunOk({"settings", "Speed=1"});
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    WriteFile("in.ppm", PatternPpm(shape.width, shape.height));
    RunOk({"settings", std::string("Interlace=") + (shape.interlaced ? "1" : "0")});
    const uint64_t fits = OneThreadLimit(kStepKb);

    // Just enough for one thread: every setting saves, with its image data.
    ASSERT_EQ(Write(1, fits).status, 0);
    const std::vector<uint8_t> oneThread = ImageDataOf(ReadFile(Work("o.png")));
    ASSERT_FALSE(oneThread.empty());
    for (int threads : kThreadSettings) {
      SCOPED_TRACE("Threads=" + std::to_string(threads) + ", " + std::to_string(fits) + " KB");
      const ProcessResult result = Write(threads, fits);
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.err, "");
      EXPECT_TRUE(ImageDataOf(ReadFile(Work("o.png"))) == oneThread);
    }

    // Too little for one thread: every setting fails alike and leaves no file.
    const ProcessResult refused = Write(1, fits - kStepKb);
    EXPECT_NE(refused.status, 0);
    if (shape.moduleBound) {
      const uint64_t megabytes = (uint64_t{shape.width} * shape.height * 3 + 999999) / 1000000;
      EXPECT_EQ(refused.err, "fiohost: o.png: not enough memory to write its image of " +
                                 std::to_string(shape.width) + " x " +
                                 std::to_string(shape.height) + " pixels (" +
                                 std::to_string(megabytes) + " MB)\n");
    }
    for (int threads : kThreadSettings) {
      SCOPED_TRACE("Threads=" + std::to_string(threads) + ", " + std::to_string(fits - kStepKb) +
                   " KB");
      const ProcessResult result = Write(threads, fits - kStepKb);
      EXPECT_EQ(result.status, refused.status);
      EXPECT_EQ(result.err, refused.err);
      EXPECT_FALSE(fs::exists(Work("o.png")));
    }
  }
}

}  // namespace
