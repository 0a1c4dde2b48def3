// The module's binary interface on 32-bit x86: every export removes exactly its
// own arguments from the stack, and the module calls the host's row callbacks
// with the standard calling convention and their argument sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "records/host_data_type.h"
#include "records/host_records.h"
#include "stack_probe.h"
#include "support/host_file.h"
#include "support/inspected_record.h"
#include "support/loaded_module.h"
#include "support/row_collector.h"
#include "write_harness.h"

namespace {

// Windows that the module tries to create during a call are refused, so that a
// dialog export returns at once instead of waiting for a user.
LRESULT CALLBACK RefuseWindows(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) return 1;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

class CNoWindows {
 public:
  CNoWindows() : m_hook(SetWindowsHookExA(WH_CBT, RefuseWindows, nullptr, GetCurrentThreadId())) {}
  ~CNoWindows() {
    if (m_hook) UnhookWindowsHookEx(m_hook);
  }
  CNoWindows(const CNoWindows&) = delete;
  CNoWindows& operator=(const CNoWindows&) = delete;
  bool IsActive() const { return m_hook != nullptr; }

 private:
  HHOOK m_hook;
};

TEST(CallingConventionTest, EveryExportRemovesExactlyItsOwnArguments) {
  const struct {
    const char* name;
    uint32_t argumentBytes;
  } cases[] = {
      {"tfDLLGetFileFmtNum", 0},      {"tfDLLGetFormatInfo", 0},    {"tfDLLGetFileData", 16},
      {"tfDLLShowDlgFormatInfo", 12}, {"tfDLLShowDlgFileData", 24}, {"tfDLLShowDlgOpenOption", 20},
      {"tfDLLShowDlgSaveOption", 20}, {"tfDLLFileRead", 24},        {"tfDLLFileWrite", 16},
      {"tfDLLFileReadVector", 28},    {"tfDLLFileWriteVector", 20}, {"tfDLLGetOffsetTable", 8},
      {"tfDLLGetPreviewImage", 8},    {"_tfDLLEscape@24", 24},
  };
  HMODULE module = LoadLibraryA(FIO_MODULE_PATH);
  ASSERT_NE(module, nullptr);
  CNoWindows noWindows;
  ASSERT_TRUE(noWindows.IsActive());
  // No record, no file: every operation refuses at once, but through its own return.
  const uint32_t arguments[8] = {};
  for (const auto& c : cases) {
    FARPROC function = GetProcAddress(module, c.name);
    ASSERT_NE(function, nullptr) << c.name;
    uint32_t result = 0xDEADBEEF;
    const uint32_t removed = FioCallMeasuringStack(reinterpret_cast<void (*)()>(function),
                                                   arguments, c.argumentBytes / 4, &result);
    EXPECT_EQ(removed, c.argumentBytes) << c.name;
    EXPECT_NE(result, 0xDEADBEEF) << c.name;
    if (std::strcmp(c.name, "tfDLLGetFormatInfo") == 0) {
      GlobalFree(GlobalFromValue(static_cast<int32_t>(result)));
    }
  }
  FreeLibrary(module);
}

// What the probes saw: for every call site in the module (its return address),
// the stack addresses at which the callback's frames began.
struct ProbeLog {
  std::map<uint32_t, std::set<uint32_t>> framesByCaller;
  uint32_t calls = 0;
  uint32_t context = 0;
  bool contextMatches = true;

  void Record(const uint32_t* frame) {
    ++calls;
    framesByCaller[frame[0]].insert(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(frame)));
    if (frame[1] != context) contextMatches = false;
  }
};
ProbeLog* probeLog = nullptr;

template <class T>
T Argument(const uint32_t* frame, int index) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<T>(static_cast<uintptr_t>(frame[index]));
  } else {
    return static_cast<T>(frame[index]);
  }
}

}  // namespace

extern "C" int32_t FioReadRowProbeHandler(const uint32_t* frame) {
  probeLog->Record(frame);
  return CRowCollector::Callback()(Argument<HostTransferContext*>(frame, 1),
                                   Argument<int32_t>(frame, 2), Argument<int32_t>(frame, 3),
                                   Argument<int32_t>(frame, 4), Argument<int32_t>(frame, 5),
                                   Argument<BYTE**>(frame, 6), Argument<int32_t>(frame, 7),
                                   Argument<int32_t>(frame, 8), Argument<uint32_t>(frame, 9));
}

extern "C" INT_PTR FioWriteRowProbeHandler(const uint32_t* frame) {
  probeLog->Record(frame);
  return CRowSupplier::Callback()(
      Argument<HostTransferContext*>(frame, 1), Argument<int32_t>(frame, 2),
      Argument<int32_t>(frame, 3), Argument<int32_t>(frame, 4), Argument<int32_t>(frame, 5),
      Argument<int32_t>(frame, 6), Argument<int32_t>(frame, 7), Argument<uint32_t>(frame, 8));
}

namespace {

// A call site that pushed or removed a different number of bytes than the
// callback removes would enter it at a drifting stack address.
void ExpectSteadyFrames(const ProbeLog& log) {
  EXPECT_GT(log.calls, 0u);
  EXPECT_TRUE(log.contextMatches);
  for (const auto& [caller, frames] : log.framesByCaller) {
    EXPECT_EQ(frames.size(), 1u) << "call site 0x" << std::hex << caller;
  }
}

// Reads a file through the module with callback; log, when given, learns the context.
int32_t ReadThrough(const CLoadedModule& module, const std::string& path, ReadRowCallback callback,
                    std::unique_ptr<CRowCollector>& collector, ProbeLog* log) {
  CHostFile file(path);
  CInspectedRecord record(GlobalFromValue(module.getFileData(file.Get(), 0, 0, 0)));
  if (record.Handle() == nullptr) return -100;
  collector = std::make_unique<CRowCollector>(record.Field<FileData::BitsPerPixel>(),
                                              record.Field<FileData::Height>());
  if (log) log->context = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(collector->Context()));
  _llseek(file.Get(), 0, FILE_BEGIN);
  return module.fileRead(file.Get(), 0, ValueFromGlobal(record.Handle()), collector->Context(),
                         callback, 0);
}

class RowCallbackTest : public testing::TestWithParam<const char*> {
 protected:
  CLoadedModule m_module;
};

TEST_P(RowCallbackTest, ReadRowCallbackTakes36BytesAsStdcall) {
  const std::string path = std::string(FIO_PNGSUITE_DIR) + "/" + GetParam();
  std::unique_ptr<CRowCollector> direct, probed;
  ASSERT_EQ(ReadThrough(m_module, path, CRowCollector::Callback(), direct, nullptr), 1);
  ProbeLog log;
  probeLog = &log;
  EXPECT_EQ(ReadThrough(m_module, path, &FioReadRowProbe, probed, &log), 1);
  probeLog = nullptr;
  ASSERT_NE(probed, nullptr);

  ExpectSteadyFrames(log);
  EXPECT_EQ(log.calls, direct->Deliveries().size());
  EXPECT_EQ(probed->ColorRows(), direct->ColorRows());
  EXPECT_EQ(probed->AlphaRows(), direct->AlphaRows());
}

// Plain and interlaced, grey, palette and colour with alpha.
INSTANTIATE_TEST_SUITE_P(PngSuite, RowCallbackTest,
                         testing::Values("basn0g08.png", "basi3p08.png", "basn6a08.png",
                                         "basi6a16.png"));

TEST(WriteRowCallbackTest, WriteRowCallbackTakes32BytesAsStdcall) {
  CLoadedModule module;
  const HostImage image = MakeHostImage(HDT_RGB24, 23, 9, true);
  auto write = [&](WriteRowCallback callback, ProbeLog* log, std::vector<RowRequest>& requests) {
    CHostRecord record(image);
    CRowSupplier supplier(image);
    if (log) log->context = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(supplier.Context()));
    CWriteTarget target;
    HFILE file = _lcreat(target.Path().c_str(), 0);
    EXPECT_NE(file, HFILE_ERROR);
    const int32_t result =
        module.fileWrite(file, ValueFromGlobal(record.Handle()), supplier.Context(), callback);
    _lclose(file);
    requests = supplier.Requests();
    PngFileChunks chunks = ParseChunks(target.Contents());
    EXPECT_TRUE(chunks.signature);
    EXPECT_EQ(chunks.Types().back(), "IEND");
    return result;
  };
  std::vector<RowRequest> directRequests, probedRequests;
  ASSERT_EQ(write(CRowSupplier::Callback(), nullptr, directRequests), 1);
  ProbeLog log;
  probeLog = &log;
  EXPECT_EQ(write(&FioWriteRowProbe, &log, probedRequests), 1);
  probeLog = nullptr;

  ExpectSteadyFrames(log);
  EXPECT_EQ(log.calls, directRequests.size());
  ASSERT_EQ(probedRequests.size(), directRequests.size());
  for (size_t i = 0; i < directRequests.size(); ++i) {
    EXPECT_EQ(std::memcmp(&probedRequests[i], &directRequests[i], sizeof(RowRequest)), 0) << i;
  }
}

}  // namespace
