// A host that loads its modules for each use: every load and free of PNG32.fio
// must leave the process as a bare C DLL of the same imports leaves it: no
// kernel object, no TLS index and no memory of the module's or its runtime's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frame/exports.h"
#include "platform/win32.h"
#include "records/host_data_type.h"
#include "support/host_file.h"
#include "support/process_threads.h"
#include "support/temp_directory.h"
#include "write/write_harness.h"

// After the system's headers, which it extends.
#include <winternl.h>

namespace {

// The system's list of open handles (SystemHandleInformation), one entry each.
struct SystemHandleEntry {
  ULONG processId;
  UCHAR typeIndex;
  UCHAR flags;
  USHORT handle;
  PVOID object;
  ACCESS_MASK access;
};
constexpr SYSTEM_INFORMATION_CLASS kSystemHandleInformation =
    static_cast<SYSTEM_INFORMATION_CLASS>(16);

// What the process holds at one moment.
struct Footprint {
  std::map<std::wstring, long> handles;  // open handles of this process by object type
  long tlsIndexes = 0;                   // TLS indexes in use, less a constant
  long long heapBytes = 0;               // blocks in use in all heaps of the process
  long long committedBytes = 0;          // committed private memory
};

std::wstring ObjectTypeName(HANDLE handle) {
  std::vector<BYTE> buffer(4096);
  ULONG length = 0;
  if (NtQueryObject(handle, ObjectTypeInformation, buffer.data(), buffer.size(), &length) != 0) {
    return L"?";
  }
  const auto* type = reinterpret_cast<const PUBLIC_OBJECT_TYPE_INFORMATION*>(buffer.data());
  return std::wstring(type->TypeName.Buffer, type->TypeName.Length / sizeof(wchar_t));
}

std::map<std::wstring, long> HandlesByType() {
  std::vector<BYTE> buffer(1 << 16);
  ULONG length = 0;
  while (NtQuerySystemInformation(kSystemHandleInformation, buffer.data(), buffer.size(),
                                  &length) != 0) {
    if (buffer.size() >= (1u << 26)) return {};
    buffer.resize(buffer.size() * 2);
  }
  const ULONG count = *reinterpret_cast<const ULONG*>(buffer.data());
  const auto* entries =
      reinterpret_cast<const SystemHandleEntry*>(buffer.data() + sizeof(ULONG_PTR));
  std::map<std::wstring, long> byType;
  std::map<UCHAR, std::wstring> names;
  for (ULONG i = 0; i < count; ++i) {
    if (entries[i].processId != GetCurrentProcessId()) continue;
    auto name = names.find(entries[i].typeIndex);
    if (name == names.end()) {
      HANDLE handle = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(entries[i].handle));
      name = names.emplace(entries[i].typeIndex, ObjectTypeName(handle)).first;
    }
    ++byType[name->second];
  }
  return byType;
}

// TLS indexes in use: the system's fixed supply less those still free.
long TlsIndexesInUse() {
  std::vector<DWORD> taken;
  for (DWORD index; (index = TlsAlloc()) != TLS_OUT_OF_INDEXES;) taken.push_back(index);
  for (DWORD index : taken) TlsFree(index);
  return -static_cast<long>(taken.size());
}

long long HeapBytesInUse() {
  std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
  heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
  long long total = 0;
  for (HANDLE heap : heaps) {
    if (!HeapLock(heap)) continue;
    PROCESS_HEAP_ENTRY entry = {};
    while (HeapWalk(heap, &entry)) {
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
    }
    HeapUnlock(heap);
  }
  return total;
}

long long CommittedPrivateBytes() {
  long long total = 0;
  MEMORY_BASIC_INFORMATION region;
  for (const BYTE* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;
       at = static_cast<const BYTE*>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
    if (static_cast<const BYTE*>(region.BaseAddress) + region.RegionSize < at) break;
  }
  return total;
}

Footprint TakeFootprint() {
  // Memory first, before this footprint's own lists take any.
  Footprint footprint;
  footprint.heapBytes = HeapBytesInUse();
  footprint.committedBytes = CommittedPrivateBytes();
  footprint.tlsIndexes = TlsIndexesInUse();
  footprint.handles = HandlesByType();
  return footprint;
}

// What cycles of load, use and free added to the process.
struct Growth {
  bool measured = false;  // every load and use succeeded
  std::map<std::wstring, long> handles;
  long tlsIndexes = 0;
  long long heapBytes = 0;
  long long committedBytes = 0;
};

// One use of a loaded module; false when the module was not what the test expects.
using Use = std::function<bool(HMODULE)>;

Growth Difference(const Footprint& before, const Footprint& after) {
  Growth growth;
  growth.measured = true;
  for (const auto& [type, count] : after.handles) growth.handles[type] += count;
  for (const auto& [type, count] : before.handles) growth.handles[type] -= count;
  growth.tlsIndexes = after.tlsIndexes - before.tlsIndexes;
  growth.heapBytes = after.heapBytes - before.heapBytes;
  growth.committedBytes = after.committedBytes - before.committedBytes;
  return growth;
}

// The lesser of two batches' growth, field by field: what every cycle leaves,
// without what the system takes once now and then (a heap's new page, say).
Growth Lesser(const Growth& a, const Growth& b) {
  Growth growth = a;
  for (auto& [type, count] : growth.handles) {
    const auto other = b.handles.find(type);
    count = std::min(count, other == b.handles.end() ? 0 : other->second);
  }
  growth.tlsIndexes = std::min(a.tlsIndexes, b.tlsIndexes);
  growth.heapBytes = std::min(a.heapBytes, b.heapBytes);
  growth.committedBytes = std::min(a.committedBytes, b.committedBytes);
  return growth;
}

// What each batch of cycles of load, use and free adds to the process, at the least.
Growth MeasureCycles(const char* path, const Use& use, int cycles) {
  auto batch = [&](int count) {
    for (int i = 0; i < count; ++i) {
      HMODULE module = LoadLibraryA(path);
      if (module == nullptr) return false;
      const bool used = use(module);
      if (!FreeLibrary(module) || !used) return false;
    }
    return true;
  };
  // The first loads settle what the process keeps once, whoever asks first.
  if (!batch(3)) return Growth();
  const Footprint start = TakeFootprint();
  if (!batch(cycles)) return Growth();
  const Footprint middle = TakeFootprint();
  if (!batch(cycles)) return Growth();
  const Footprint end = TakeFootprint();
  return Lesser(Difference(start, middle), Difference(middle, end));
}

template <class F>
F Export(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Runs work on a thread of its own to its end; false when it failed.
bool RunOnNewThread(const std::function<bool()>& work) {
  struct Job {
    const std::function<bool()>* work;
    bool succeeded;
  } job = {&work, false};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID parameter) WINAPI -> DWORD {
        auto* j = static_cast<Job*>(parameter);
        j->succeeded = (*j->work)();
        return 0;
      },
      &job, 0, nullptr);
  if (thread == nullptr) return false;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return job.succeeded;
}

constexpr int kCycles = 50;  // in each of two batches
constexpr long kUnwinderSemaphoresPerLoad = 1;

class LoadLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fio_test::MakeTempDirectory();
    ASSERT_FALSE(dir_.empty());
    // A PNG that ends inside its header: inspection fails by an exception inside the module.
    truncated_ = (dir_ / "truncated.png").string();
    std::ofstream(truncated_, std::ios::binary).write("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0", 20);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Inspects a good and a broken file, as a host's file dialog would.
  bool UseModule(HMODULE module) const {
    auto getFormatInfo = Export<decltype(&tfDLLGetFormatInfo)>(module, "tfDLLGetFormatInfo");
    auto getFileData = Export<decltype(&tfDLLGetFileData)>(module, "tfDLLGetFileData");
    if (getFormatInfo == nullptr || getFileData == nullptr) return false;
    HGLOBAL formatInfo = reinterpret_cast<HGLOBAL>(static_cast<INT_PTR>(getFormatInfo()));
    if (formatInfo == nullptr || GlobalFree(formatInfo) != nullptr) return false;
    const struct {
      std::string path;
      bool readable;
    } files[] = {{FIO_PNGSUITE_DIR "/basn2c08.png", true}, {truncated_, false}};
    for (const auto& f : files) {
      CHostFile file(f.path);
      if (!file.IsOpen()) return false;
      const int32_t record = getFileData(file.Get(), 0, 0, 0);
      if (record != 0) GlobalFree(reinterpret_cast<HGLOBAL>(static_cast<INT_PTR>(record)));
      if ((record != 0) != f.readable) return false;
    }
    return true;
  }

  std::filesystem::path dir_;
  std::string truncated_;
};

// Writes an image of several chunks of image data, which the module compresses on
// threads of its own; false when the write did not succeed.
bool WriteLargeImage(HMODULE module, const std::string& path) {
  auto fileWrite = Export<decltype(&tfDLLFileWrite)>(module, "tfDLLFileWrite");
  if (fileWrite == nullptr) return false;
  static const HostImage image = MakeHostImage(HDT_RGB24, 1000, 1100, false);
  CHostRecord record(image);
  CRowSupplier rows(image);
  const HFILE file = _lcreat(path.c_str(), 0);
  if (file == HFILE_ERROR) return false;
  const int32_t result =
      fileWrite(file, static_cast<int32_t>(reinterpret_cast<INT_PTR>(record.Handle())),
                rows.Context(), rows.Callback());
  _lclose(file);
  return result == 1;
}

void PrintGrowth(const char* what, const Growth& growth, int cycles = kCycles) {
  std::printf(
      "%s, %d cycles, the lesser of two batches: TLS indexes %+ld, heap %+lld bytes, committed "
      "%+lld bytes;",
      what, cycles, growth.tlsIndexes, growth.heapBytes, growth.committedBytes);
  for (const auto& [type, count] : growth.handles) {
    if (count != 0) std::printf(" %ls %+ld", type.c_str(), count);
  }
  std::printf("\n");
}

// The instrument itself: a handle and a TLS index the test takes are seen.
TEST_F(LoadLoopTest, TheFootprintCountsHandlesByTypeAndTlsIndexes) {
  const Footprint before = TakeFootprint();
  ASSERT_FALSE(before.handles.empty());
  HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 1, nullptr);
  const DWORD index = TlsAlloc();
  const Footprint during = TakeFootprint();
  CloseHandle(semaphore);
  TlsFree(index);
  const auto count = [](const Footprint& f) {
    const auto found = f.handles.find(L"Semaphore");
    return found == f.handles.end() ? 0 : found->second;
  };
  EXPECT_EQ(count(during) - count(before), 1);
  EXPECT_EQ(during.tlsIndexes - before.tlsIndexes, 1);
}

TEST_F(LoadLoopTest, LoadingAndFreeingTheModuleLeavesNoMoreThanABareDll) {
  const Growth bare = MeasureCycles(
      FIO_BARE_MODULE_PATH,
      [](HMODULE module) {
        auto probe = Export<int (*)()>(module, "Probe");
        return probe != nullptr && probe() == 1;
      },
      kCycles);
  const Growth module = MeasureCycles(
      FIO_MODULE_PATH, [this](HMODULE m) { return UseModule(m); }, kCycles);
  ASSERT_TRUE(bare.measured);
  ASSERT_TRUE(module.measured);
  PrintGrowth("bare DLL", bare);
  PrintGrowth("PNG32.fio", module);

  // Kernel objects of every type: at most what the system itself keeps for any
  // DLL, but for the lock of the C++ unwinder's registry of the module's frames.
  // The statically linked unwinder creates that semaphore when the module's start-up
  // registers its frames, keeps it in a variable of its own and never closes it.
  for (const auto& [type, count] : module.handles) {
    const auto baseline = bare.handles.find(type);
    const long allowed = (baseline == bare.handles.end() ? 0 : baseline->second) +
                         (type == L"Semaphore" ? kUnwinderSemaphoresPerLoad * kCycles : 0);
    EXPECT_LE(count, allowed) << std::string(type.begin(), type.end());
  }
  EXPECT_EQ(module.tlsIndexes, 0);
  EXPECT_EQ(bare.tlsIndexes, 0);
  // Memory: the system's own share per load, give or take a few bytes.
  EXPECT_LE((module.heapBytes - bare.heapBytes) / kCycles, 8);
  EXPECT_LE((module.committedBytes - bare.committedBytes) / kCycles, 8);
}

// A write of a large image starts threads inside the call and ends them
// before it returns: loading, writing and freeing leaves no thread, handle,
// TLS index or memory more than loading and inspecting does.
TEST_F(LoadLoopTest, WritingAnImageOfSeveralChunksLeavesNoThreadHandleOrTlsIndex) {
  const std::string out = (dir_ / "large.png").string();
  constexpr int kWriteCycles = 8;
  const int threadsBefore = ThreadsOfProcess();
  const Growth inspecting = MeasureCycles(
      FIO_MODULE_PATH, [this](HMODULE m) { return UseModule(m); }, kWriteCycles);
  const Growth writing = MeasureCycles(
      FIO_MODULE_PATH, [&](HMODULE m) { return UseModule(m) && WriteLargeImage(m, out); },
      kWriteCycles);
  ASSERT_TRUE(inspecting.measured);
  ASSERT_TRUE(writing.measured);
  PrintGrowth("PNG32.fio inspecting", inspecting, kWriteCycles);
  PrintGrowth("PNG32.fio inspecting and writing", writing, kWriteCycles);
  EXPECT_EQ(ThreadsOfProcess(), threadsBefore);
  for (const auto& [type, count] : writing.handles) {
    const auto baseline = inspecting.handles.find(type);
    EXPECT_LE(count, baseline == inspecting.handles.end() ? 0 : baseline->second)
        << std::string(type.begin(), type.end());
  }
  EXPECT_EQ(writing.tlsIndexes, 0);
  EXPECT_LE((writing.heapBytes - inspecting.heapBytes) / kWriteCycles, 8);
  EXPECT_LE((writing.committedBytes - inspecting.committedBytes) / kWriteCycles, 8);
}

// A host that inspects each file on a thread of its own: every thread that
// ends leaves nothing of the module's behind while the module stays loaded.
TEST_F(LoadLoopTest, ThreadsThatEndInTheModuleLeaveNothingBehind) {
  HMODULE module = LoadLibraryA(FIO_MODULE_PATH);
  ASSERT_NE(module, nullptr);
  constexpr int kThreads = 50;
  ASSERT_TRUE(RunOnNewThread([&] { return UseModule(module); }));
  const long long before = HeapBytesInUse();
  for (int i = 0; i < kThreads; ++i) {
    ASSERT_TRUE(RunOnNewThread([&] { return UseModule(module); })) << i;
  }
  const long long after = HeapBytesInUse();
  EXPECT_TRUE(FreeLibrary(module));
  std::printf("%d threads: heap %+lld bytes\n", kThreads, after - before);
  EXPECT_LE((after - before) / kThreads, 8);
}

// A process that has used up its TLS indexes: the module still inspects files,
// its exceptions still caught, with one state for all threads.
TEST_F(LoadLoopTest, WithoutATlsIndexLeftTheModuleStillWorks) {
  std::vector<DWORD> taken;
  for (DWORD index; (index = TlsAlloc()) != TLS_OUT_OF_INDEXES;) taken.push_back(index);
  ASSERT_FALSE(taken.empty());
  bool used = false;
  for (int load = 0; load < 2; ++load) {
    HMODULE module = LoadLibraryA(FIO_MODULE_PATH);
    if (module == nullptr) break;
    used = UseModule(module) && RunOnNewThread([&] { return UseModule(module); });
    FreeLibrary(module);
    if (!used) break;
  }
  for (DWORD index : taken) TlsFree(index);
  EXPECT_TRUE(used);
}

}  // namespace
