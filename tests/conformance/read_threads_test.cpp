// Reading under the module's Threads setting, through the exports as a host
// reads: every value gives the same deliveries and results over the reading
// corpus and over images large enough to be worth a second processor; and
// every way such a read can end leaves no thread and no temporary file behind,
// with every row delivered on the host's thread, beside at most one other.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "records/host_records.h"
#include "support/host_file.h"
#include "support/inspected_record.h"
#include "support/loaded_module.h"
#include "support/module_settings_file.h"
#include "support/png_builder.h"
#include "support/process_threads.h"
#include "support/reference_png.h"
#include "support/row_collector.h"
#include "support/temp_directory.h"

#ifndef _WIN32
#include "platform/fault_injection.h"
#include "support/unnamed_file.h"
#endif

namespace {

// What the host answers a delivery unless a case says otherwise.
constexpr int32_t kHostValue = 3;
// The image data's chunks in the large files, as writers commonly make them.
constexpr size_t kChunkBytes = 65536;

struct LargeKind {
  const char* name;
  uint32_t width;
  uint32_t height;
  int bitDepth;
  int colorType;
  bool interlaced;
};

// Each 4 to 5 MB of filtered rows; the interlaced one is taller than the row
// store's slots, so that its read keeps rows in the store's file.
const LargeKind kRgba{"rgba8", 1024, 1100, 8, 6, false};
const LargeKind kRgbAdam7{"rgb8_adam7", 1000, 1400, 8, 2, true};
const LargeKind kGreyAlpha16{"grey_alpha16", 1100, 1000, 16, 4, false};

// Rows of noise on a gradient, each with the filter byte of its number: every
// filter in turn, and image data that hardly compresses, so that the file is
// as large as its rows.
PngBytes LargeRows(const LargeKind& kind) {
  uint32_t seed = 12345;
  return RawImageData(kind.width, kind.height, kind.bitDepth, kind.colorType, kind.interlaced,
                      [&](int pass, uint32_t row, size_t index) {
                        seed = seed * 1103515245u + 12345u;
                        return static_cast<uint8_t>(index / 64 + row + pass * 9 + (seed >> 27));
                      });
}

enum class Damage { kNone, kWrongCrcMidway, kCutMidway };

PngBytes LargePng(const LargeKind& kind, Damage damage = Damage::kNone) {
  PngBytes rows = LargeRows(kind);
  // Every stored row's filter byte: RawImageData leaves 0 in each.
  const int bitsPerPixel = kind.bitDepth * PngChannels(kind.colorType);
  const struct {
    uint32_t x0, y0, dx, dy;
  } passes[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  size_t at = 0;
  size_t index = 0;
  for (int p = 0; p < (kind.interlaced ? 7 : 1); ++p) {
    const uint32_t x0 = kind.interlaced ? passes[p].x0 : 0;
    const uint32_t dx = kind.interlaced ? passes[p].dx : 1;
    const uint32_t y0 = kind.interlaced ? passes[p].y0 : 0;
    const uint32_t dy = kind.interlaced ? passes[p].dy : 1;
    const size_t rowBytes = (size_t{(kind.width - x0 + dx - 1) / dx} * bitsPerPixel + 7) / 8;
    for (uint32_t y = y0; y < kind.height; y += dy, ++index) {
      rows[at] = static_cast<uint8_t>(index % 5);
      at += rowBytes + 1;
    }
  }
  const PngBytes stream = Deflate(rows);
  CPngBuilder builder;
  builder.Ihdr(kind.width, kind.height, kind.bitDepth, kind.colorType, kind.interlaced);
  const size_t chunks = (stream.size() + kChunkBytes - 1) / kChunkBytes;
  size_t cutAt = 0;
  for (size_t i = 0; i < chunks; ++i) {
    const size_t end = std::min(stream.size(), (i + 1) * kChunkBytes);
    const PngBytes data(stream.begin() + i * kChunkBytes, stream.begin() + end);
    if (i == chunks / 2) cutAt = builder.Bytes().size() + 8 + data.size() / 3;
    if (damage == Damage::kWrongCrcMidway && i == chunks / 2) {
      builder.ChunkWithWrongCrc("IDAT", data);
    } else {
      builder.Chunk("IDAT", data);
    }
  }
  PngBytes file = builder.Iend().Bytes();
  if (damage == Damage::kCutMidway) file.resize(cutAt);
  return file;
}

// A read through the module's exports, every delivery kept.
struct Read {
  int32_t result = 0;
  std::vector<RowDelivery> deliveries;
  std::vector<std::vector<uint8_t>> colorRows;
  std::vector<std::vector<uint8_t>> alphaRows;
};

using Responder = std::function<int32_t(const RowDelivery&, CRowCollector&)>;

// false when inspection refuses the file.
bool ReadThrough(const CLoadedModule& module, const std::string& path, Read* read,
                 const Responder& responder = {},
                 const std::function<void(HFILE)>& beforeRead = {}) {
  CHostFile file(path);
  EXPECT_TRUE(file.IsOpen()) << path;
  CInspectedRecord record(GlobalFromValue(module.getFileData(file.Get(), 0, 0, 0)));
  if (record.Get() == nullptr) return false;
  CRowCollector collector(record.Field<FileData::BitsPerPixel>(), record.Field<FileData::Height>());
  collector.SetResponder(responder ? responder
                                   : [](const RowDelivery&, CRowCollector&) { return kHostValue; });
  _llseek(file.Get(), 0, 0);
  if (beforeRead) beforeRead(file.Get());
  read->result = module.fileRead(file.Get(), 0, ValueFromGlobal(record.Get()), collector.Context(),
                                 CRowCollector::Callback(), 0);
  read->deliveries = collector.Deliveries();
  read->colorRows = collector.ColorRows();
  read->alphaRows = collector.AlphaRows();
  return true;
}

void ExpectSameDeliveries(const std::vector<RowDelivery>& actual,
                          const std::vector<RowDelivery>& expected, size_t count) {
  ASSERT_LE(count, actual.size());
  ASSERT_LE(count, expected.size());
  for (size_t i = 0; i < count; ++i) {
    const RowDelivery& a = actual[i];
    const RowDelivery& e = expected[i];
    ASSERT_EQ(a.top, e.top) << "delivery " << i;
    ASSERT_EQ(a.rowFlags, e.rowFlags) << "delivery " << i;
    ASSERT_EQ(a.channel, e.channel) << "delivery " << i;
    ASSERT_EQ(a.left, e.left) << "delivery " << i;
    ASSERT_EQ(a.pixelCount, e.pixelCount) << "delivery " << i;
    ASSERT_EQ(a.rowSpan, e.rowSpan) << "delivery " << i;
    ASSERT_EQ(a.reserved, e.reserved) << "delivery " << i;
    ASSERT_EQ(a.bytes, e.bytes) << "delivery " << i << ", row " << a.top;
  }
}

void ExpectSameRead(const Read& actual, const Read& expected) {
  EXPECT_EQ(actual.result, expected.result);
  ASSERT_EQ(actual.deliveries.size(), expected.deliveries.size());
  ExpectSameDeliveries(actual.deliveries, expected.deliveries, expected.deliveries.size());
}

// The deliveries at which a test counts the process's threads: the first and
// every 128th, since a count is a call to the system (on Windows a snapshot of
// every thread).
bool IsCountingCall(size_t call) { return call % 128 == 0; }

struct CorpusFile {
  std::string name;
  std::string path;
};

TEST(ReadThreadsTest, EveryThreadsSettingGivesTheSameDeliveries) {
  CTempDirectory tmp;
  std::vector<CorpusFile> corpus;
  for (const auto& entry : std::filesystem::directory_iterator(FIO_PNGSUITE_DIR)) {
    if (entry.path().extension() == ".png") {
      corpus.push_back({entry.path().filename().string(), entry.path().string()});
    }
  }
  std::sort(corpus.begin(), corpus.end(),
            [](const CorpusFile& a, const CorpusFile& b) { return a.name < b.name; });
  ASSERT_GE(corpus.size(), 170u);
  std::vector<std::unique_ptr<CTempPngFile>> large;
  std::vector<PngBytes> largeBytes;
  for (const LargeKind& kind : {kRgba, kRgbAdam7, kGreyAlpha16}) {
    largeBytes.push_back(LargePng(kind));
    large.push_back(std::make_unique<CTempPngFile>(largeBytes.back()));
    corpus.push_back({kind.name, large.back()->Path()});
  }

  // The settings a user may have: one thread, two, and the key left out.
  const char* const settings[] = {"Threads=1\n", "Threads=2\n", ""};
  std::vector<Read> first(corpus.size());
  std::vector<bool> inspected(corpus.size());
  for (const char* setting : settings) {
    SCOPED_TRACE(*setting != '\0' ? setting : "no Threads key");
    CModuleSettingsFile file(setting);
    CLoadedModule module;
    // One thread reads with Threads=1, at most two otherwise.
    const int threadsBefore = ThreadsOfProcess();
    const int allowed = setting == settings[0] ? threadsBefore : threadsBefore + 1;
    int mostThreads = threadsBefore;
    size_t calls = 0;
    const Responder countThreads = [&](const RowDelivery&, CRowCollector&) {
      if (IsCountingCall(calls++)) mostThreads = std::max(mostThreads, ThreadsOfProcess());
      return kHostValue;
    };
    for (size_t i = 0; i < corpus.size(); ++i) {
      SCOPED_TRACE(corpus[i].name);
      Read read;
      const bool readable = ReadThrough(module, corpus[i].path, &read, countThreads);
      EXPECT_LE(mostThreads, allowed);
      if (setting == settings[0]) {
        inspected[i] = readable;
        first[i] = std::move(read);
        continue;
      }
      ASSERT_EQ(readable, inspected[i]);
      ExpectSameRead(read, first[i]);
    }
    EXPECT_TRUE(tmp.EntriesStartingWith("PNG$").empty());
  }

  // The large images read to the image the reference decoder gives.
  for (size_t i = 0; i < large.size(); ++i) {
    const Read& read = first[corpus.size() - large.size() + i];
    SCOPED_TRACE(large[i]->Path());
    ReferenceImage reference;
    std::string error;
    ASSERT_TRUE(DecodeReferencePng(largeBytes[i], &reference, &error)) << error;
    EXPECT_EQ(read.result, 1);
    EXPECT_TRUE(read.colorRows == reference.colorRows);
    EXPECT_TRUE(read.alphaRows == reference.alphaRows || reference.alphaRows.empty());
  }
}

// Set up around one read: the file to read, what the host answers, and
// whatever the case changes for the read's length.
struct Ending {
  const char* name;
  Damage damage;
  // The host's answer to delivery number call (from 1), given the number of all deliveries.
  std::function<int32_t(size_t call, size_t all)> answer;
  // Whether the host's file cannot be read past the point where the cut file ends.
  bool readFailsMidway;
  std::function<std::shared_ptr<void>()> arrange;
};

int32_t AlwaysHostValue(size_t, size_t) { return kHostValue; }

#ifndef _WIN32
class ThreadCreationFailure {
 public:
  explicit ThreadCreationFailure(long nth) { FioFailNthThreadCreation(nth); }
  ~ThreadCreationFailure() { FioFailNthThreadCreation(0); }
};

// Reads of the host's file past offset fail, as a device that gives up does.
class FileReadFailure {
 public:
  ~FileReadFailure() { FioFailFileReadsPast(HFILE_ERROR, 0); }
  void Arm(HFILE file, long long offset) { FioFailFileReadsPast(file, offset); }
};
#endif

TEST(ReadThreadsTest, EveryEndingLeavesNoThreadNorTemporaryFile) {
  CTempDirectory tmp;
  CModuleSettingsFile settings("Threads=2\n");
  CLoadedModule module;
  const Ending endings[] = {
      {"success", Damage::kNone, AlwaysHostValue, false, nullptr},
      {"the host stops at the first row", Damage::kNone,
       [](size_t call, size_t) { return call == 1 ? 0 : kHostValue; }, false, nullptr},
      {"the host stops a third of the way", Damage::kNone,
       [](size_t call, size_t all) { return call == all / 3 ? -2 : kHostValue; }, false, nullptr},
      {"a wrong CRC midway", Damage::kWrongCrcMidway, AlwaysHostValue, false, nullptr},
      {"the file ends midway", Damage::kCutMidway, AlwaysHostValue, false, nullptr},
#ifndef _WIN32
      {"the host's file cannot be read midway", Damage::kNone, AlwaysHostValue, true, nullptr},
      {"no thread can be created", Damage::kNone, AlwaysHostValue, false,
       [] { return std::make_shared<ThreadCreationFailure>(1); }},
#endif
  };
  for (const LargeKind& kind : {kRgba, kRgbAdam7}) {
    SCOPED_TRACE(kind.name);
    const CTempPngFile intact(LargePng(kind));
    // A runtime may start a helper thread of its own with a process's first
    // threads (the thread sanitizer's does): a whole read comes before the counts.
    Read whole;
    ASSERT_TRUE(ReadThrough(module, intact.Path(), &whole,
                            [](const RowDelivery&, CRowCollector&) { return 1; }));
    ASSERT_EQ(whole.result, 1);
    const size_t all = whole.deliveries.size();
    // Where the cut file ends, and what a read of it delivers.
    const PngBytes cut = LargePng(kind, Damage::kCutMidway);
    ReferenceRead cutRead;
    std::string error;
    ASSERT_TRUE(ReplayReferenceRead(cut, &cutRead, &error)) << error;
    ASSERT_FALSE(cutRead.deliveries.empty());
    for (const Ending& ending : endings) {
      SCOPED_TRACE(ending.name);
      const PngBytes bytes =
          ending.damage == Damage::kNone ? PngBytes{} : LargePng(kind, ending.damage);
      std::unique_ptr<CTempPngFile> damaged;
      if (!bytes.empty()) damaged = std::make_unique<CTempPngFile>(bytes);
      const std::string path = damaged ? damaged->Path() : intact.Path();

      const int threadsBefore = ThreadsOfProcess();
      const std::thread::id host = std::this_thread::get_id();
      int mostThreads = threadsBefore;
      size_t calls = 0;
      bool otherThread = false;
      Read read;
      {
        std::shared_ptr<void> arranged = ending.arrange ? ending.arrange() : nullptr;
#ifndef _WIN32
        FileReadFailure readFailure;
#endif
        ASSERT_TRUE(ReadThrough(
            module, path, &read,
            [&](const RowDelivery&, CRowCollector&) {
              otherThread = otherThread || std::this_thread::get_id() != host;
              if (IsCountingCall(calls++)) mostThreads = std::max(mostThreads, ThreadsOfProcess());
              return ending.answer(calls, all);
            },
            [&](HFILE file) {
#ifndef _WIN32
              if (ending.readFailsMidway) readFailure.Arm(file, static_cast<long long>(cut.size()));
#endif
              static_cast<void>(file);
            }));
      }
      EXPECT_EQ(ThreadsOfProcessOnceEnded(threadsBefore), threadsBefore);
      EXPECT_LE(mostThreads, threadsBefore + 1);
      EXPECT_FALSE(otherThread);
      EXPECT_TRUE(tmp.EntriesStartingWith("PNG$").empty());
#ifndef _WIN32
      EXPECT_TRUE(OwnUnnamedFiles(tmp.Path(), "PNG$").empty());
#endif

      // The result and the rows are those of the same ending before threads.
      const std::vector<RowDelivery>& got = read.deliveries;
      if (ending.damage != Damage::kNone) {
        ReferenceRead expected;
        ASSERT_TRUE(ReplayReferenceRead(bytes, &expected, &error)) << error;
        ASSERT_FALSE(expected.complete);
        ASSERT_FALSE(expected.deliveries.empty());
        EXPECT_EQ(read.result, kHostValue);
        EXPECT_EQ(got.size(), expected.deliveries.size());
        ExpectSameDeliveries(got, whole.deliveries, std::min(got.size(), all));
        continue;
      }
      size_t stopsAt = 0;
      for (size_t call = 1; call <= all && stopsAt == 0; ++call) {
        if (ending.answer(call, all) < 1) stopsAt = call;
      }
      if (stopsAt != 0) {
        EXPECT_EQ(read.result, ending.answer(stopsAt, all));
        EXPECT_EQ(got.size(), stopsAt);
      } else if (ending.readFailsMidway) {
        // No row that needs what could not be read: no more than the cut file gives.
        EXPECT_EQ(read.result, got.empty() ? 0 : kHostValue);
        EXPECT_LE(got.size(), cutRead.deliveries.size());
      } else {
        EXPECT_EQ(read.result, 1);
        EXPECT_EQ(got.size(), all);
      }
      ExpectSameDeliveries(got, whole.deliveries, std::min(got.size(), all));
    }
  }
}

}  // namespace
