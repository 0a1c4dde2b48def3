// The module is built for SSE2; a host built by another compiler calls it with
// a stack aligned to 4 bytes only. Every export must then still work: each
// function that keeps 16-byte values on the stack realigns it itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/host_file.h"
#include "support/inspected_record.h"
#include "support/loaded_module.h"
#include "support/row_collector.h"

extern "C" uint32_t FioCallMisaligned(void (*function)(), const uint32_t* args, uint32_t count,
                                      uint32_t misalignment);

namespace {

uint32_t Word(const void* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

struct ReadResult {
  int32_t result = -100;
  std::unique_ptr<CRowCollector> rows;
};

// Inspects and reads path; the read's call has ESP at misalignment modulo 16.
ReadResult ReadAt(const CLoadedModule& module, const std::string& path, uint32_t misalignment) {
  ReadResult read;
  CHostFile file(path);
  CInspectedRecord record(GlobalFromValue(module.getFileData(file.Get(), 0, 0, 0)));
  if (record.Handle() == nullptr) return read;
  read.rows = std::make_unique<CRowCollector>(record.Field<FileData::BitsPerPixel>(),
                                              record.Field<FileData::Height>());
  _llseek(file.Get(), 0, FILE_BEGIN);
  const uint32_t arguments[6] = {static_cast<uint32_t>(file.Get()),
                                 0,
                                 static_cast<uint32_t>(ValueFromGlobal(record.Handle())),
                                 Word(read.rows->Context()),
                                 Word(reinterpret_cast<void*>(CRowCollector::Callback())),
                                 0};
  read.result = static_cast<int32_t>(
      FioCallMisaligned(reinterpret_cast<void (*)()>(module.fileRead), arguments, 6, misalignment));
  return read;
}

class StackAlignmentTest : public testing::TestWithParam<const char*> {
 protected:
  CLoadedModule m_module;
};

// The row filters that libpng undoes with SSE2 (Sub, Up, Average, Paeth on 3
// and 4 bytes per pixel), interlaced and not.
TEST_P(StackAlignmentTest, ReadsTheSameRowsAtEveryStackOffset) {
  const std::string path = std::string(FIO_PNGSUITE_DIR) + "/" + GetParam();
  const ReadResult aligned = ReadAt(m_module, path, 0);
  ASSERT_EQ(aligned.result, 1);
  ASSERT_FALSE(aligned.rows->ColorRows().empty());
  for (uint32_t misalignment : {4u, 8u, 12u}) {
    const ReadResult read = ReadAt(m_module, path, misalignment);
    EXPECT_EQ(read.result, 1) << "ESP " << misalignment << " mod 16";
    ASSERT_NE(read.rows, nullptr);
    EXPECT_EQ(read.rows->ColorRows(), aligned.rows->ColorRows()) << misalignment;
    EXPECT_EQ(read.rows->AlphaRows(), aligned.rows->AlphaRows()) << misalignment;
  }
}

INSTANTIATE_TEST_SUITE_P(PngSuite, StackAlignmentTest,
                         testing::Values("f01n2c08.png", "f02n2c08.png", "f03n2c08.png",
                                         "f04n2c08.png", "basi6a08.png", "basn6a08.png"));

}  // namespace
