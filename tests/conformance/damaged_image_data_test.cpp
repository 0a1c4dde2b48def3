// Damaged image data read through the module's exports as a host reads it:
// each damage made from a good file by a small change, and each read compared,
// delivery by delivery (row, flags, channel, bytes) and in its result, with
// the streaming reference read of the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "records/host_records.h"
#include "support/host_file.h"
#include "support/inspected_record.h"
#include "support/loaded_module.h"
#include "support/png_builder.h"
#include "support/reference_png.h"
#include "support/row_collector.h"
#include "support/temp_directory.h"

namespace {

// What the host answers every delivery, so that the result shows where it came from.
constexpr int32_t kHostValue = 3;

struct ImageKind {
  const char* name;
  uint32_t width;
  uint32_t height;
  int bitDepth;
  int colorType;
  bool interlaced;
};

// Where the module's transformations differ: 1-bit grey stays packed, 16-bit
// samples lose their low byte and alpha goes to a row of its own, palette
// indexes are unpacked; each plain and interlaced. And two images of 2.5 to 5
// MB of rows, large enough for a read to be worth a second processor.
const ImageKind kKinds[] = {
    {"grey1", 61, 37, 1, 0, false},           {"grey1_adam7", 61, 37, 1, 0, true},
    {"rgba16", 23, 17, 16, 6, false},         {"rgba16_adam7", 23, 18, 16, 6, true},
    {"palette4", 33, 19, 4, 3, false},        {"palette4_adam7", 33, 19, 4, 3, true},
    {"rgba8_large", 1024, 1100, 8, 6, false}, {"rgb8_adam7_large", 1100, 800, 8, 2, true},
};

struct Chunk {
  std::string type;
  PngBytes data;
  bool wrongCrc = false;
};

// A good file in parts that a damage changes: the chunks before the image
// data, the stored rows (each with its filter byte, every filter in turn) and
// from them the zlib stream in four IDAT chunks.
struct GoodFile {
  PngBytes head;
  PngBytes rows;
  std::vector<size_t> rowStarts;

  PngBytes Stream() const { return Deflate(rows); }
};

// The stored rows' bytes vary from row to row and pixel to pixel; the filter
// bytes go through all five filters.
GoodFile MakeGoodFile(const ImageKind& kind) {
  GoodFile good;
  CPngBuilder head;
  head.Ihdr(kind.width, kind.height, kind.bitDepth, kind.colorType, kind.interlaced);
  if (kind.colorType == 3) {
    PngBytes palette;
    for (int i = 0; i < 3 << kind.bitDepth; ++i) palette.push_back(static_cast<uint8_t>(i * 37));
    head.Chunk("PLTE", palette);
  }
  good.head = head.Bytes();
  struct Pass {
    uint32_t x0, y0, dx, dy;
  };
  const Pass adam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                        {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  const Pass whole[] = {{0, 0, 1, 1}};
  const int bitsPerPixel = kind.bitDepth * PngChannels(kind.colorType);
  for (const Pass& pass : kind.interlaced ? std::vector<Pass>(adam7, adam7 + 7)
                                          : std::vector<Pass>(whole, whole + 1)) {
    const uint32_t columns = (kind.width - pass.x0 + pass.dx - 1) / pass.dx;
    const size_t rowBytes = (size_t{columns} * bitsPerPixel + 7) / 8;
    for (uint32_t y = pass.y0; y < kind.height; y += pass.dy) {
      const size_t index = good.rowStarts.size();
      good.rowStarts.push_back(good.rows.size());
      good.rows.push_back(static_cast<uint8_t>(index % 5));
      for (size_t i = 0; i < rowBytes; ++i) {
        good.rows.push_back(static_cast<uint8_t>(index * 29 + i * 13 + (i * index) / 7));
      }
    }
  }
  return good;
}

std::vector<Chunk> SplitIntoIdat(const PngBytes& stream, size_t count) {
  std::vector<Chunk> chunks;
  const size_t size = (stream.size() + count - 1) / count;
  for (size_t start = 0; start < stream.size(); start += size) {
    const size_t end = std::min(stream.size(), start + size);
    chunks.push_back({"IDAT", PngBytes(stream.begin() + start, stream.begin() + end)});
  }
  return chunks;
}

std::vector<Chunk> FourIdat(const PngBytes& stream) { return SplitIntoIdat(stream, 4); }

PngBytes Assemble(const PngBytes& head, const std::vector<Chunk>& chunks) {
  CPngBuilder builder(false);
  builder.Raw(head);
  for (const Chunk& chunk : chunks) {
    if (chunk.wrongCrc) {
      builder.ChunkWithWrongCrc(chunk.type, chunk.data);
    } else {
      builder.Chunk(chunk.type, chunk.data);
    }
  }
  return builder.Iend().Bytes();
}

// The offset of chunk index of the image data in the assembled file.
size_t ChunkOffset(const PngBytes& head, const std::vector<Chunk>& chunks, size_t index) {
  size_t offset = head.size();
  for (size_t i = 0; i < index; ++i) offset += 12 + chunks[i].data.size();
  return offset;
}

// The file assembled from the four IDAT chunks, cut where cutAt says.
PngBytes CutFile(const GoodFile& good,
                 const std::function<size_t(const std::vector<Chunk>&)>& cutAt) {
  const std::vector<Chunk> chunks = FourIdat(good.Stream());
  PngBytes file = Assemble(good.head, chunks);
  file.resize(good.head.size() + cutAt(chunks));
  return file;
}

size_t Offset(const GoodFile& good, const std::vector<Chunk>& chunks, size_t index) {
  return ChunkOffset(good.head, chunks, index) - good.head.size();
}

struct Damage {
  const char* name;
  std::function<PngBytes(const GoodFile&)> make;
};

const Damage kDamages[] = {
    {"intact", [](const GoodFile& g) { return Assemble(g.head, FourIdat(g.Stream())); }},
    {"crc_of_a_middle_idat",
     [](const GoodFile& g) {
       std::vector<Chunk> chunks = FourIdat(g.Stream());
       chunks[1].wrongCrc = true;
       return Assemble(g.head, chunks);
     }},
    {"crc_of_the_last_idat",
     [](const GoodFile& g) {
       std::vector<Chunk> chunks = FourIdat(g.Stream());
       chunks.back().wrongCrc = true;
       return Assemble(g.head, chunks);
     }},
    {"bad_filter_byte",
     [](const GoodFile& g) {
       GoodFile bad = g;
       bad.rows[bad.rowStarts[bad.rowStarts.size() / 2]] = 5;
       return Assemble(bad.head, FourIdat(bad.Stream()));
     }},
    {"stream_ends_rows_before_the_last",
     [](const GoodFile& g) {
       GoodFile cut = g;
       cut.rows.resize(cut.rowStarts[cut.rowStarts.size() * 2 / 3]);
       return Assemble(cut.head, FourIdat(cut.Stream()));
     }},
    {"stream_ends_a_byte_short",
     [](const GoodFile& g) {
       GoodFile cut = g;
       cut.rows.pop_back();
       return Assemble(cut.head, FourIdat(cut.Stream()));
     }},
    {"stream_holds_data_after_the_last_row",
     [](const GoodFile& g) {
       GoodFile longer = g;
       longer.rows.insert(longer.rows.end(), {0, 1, 2, 3, 4, 5, 6, 7, 8});
       return Assemble(longer.head, FourIdat(longer.Stream()));
     }},
    {"idat_after_the_stream_ends",
     [](const GoodFile& g) {
       std::vector<Chunk> chunks = FourIdat(g.Stream());
       chunks.push_back({"IDAT", Deflate({0, 1, 2})});
       return Assemble(g.head, chunks);
     }},
    {"bad_adler32",
     [](const GoodFile& g) {
       PngBytes stream = g.Stream();
       stream.back() ^= 0x5A;
       return Assemble(g.head, FourIdat(stream));
     }},
    {"bad_adler32_in_an_idat_of_its_own",
     [](const GoodFile& g) {
       PngBytes stream = g.Stream();
       stream.back() ^= 0x5A;
       std::vector<Chunk> chunks = FourIdat(PngBytes(stream.begin(), stream.end() - 4));
       chunks.push_back({"IDAT", PngBytes(stream.end() - 4, stream.end())});
       return Assemble(g.head, chunks);
     }},
    {"file_ends_in_a_middle_idats_data",
     [](const GoodFile& g) {
       return CutFile(g, [&](const std::vector<Chunk>& c) {
         return Offset(g, c, 2) + 8 + c[2].data.size() / 2;
       });
     }},
    {"file_ends_in_a_middle_idats_header",
     [](const GoodFile& g) {
       return CutFile(g, [&](const std::vector<Chunk>& c) { return Offset(g, c, 2) + 5; });
     }},
    {"file_ends_in_the_last_idats_crc",
     [](const GoodFile& g) {
       return CutFile(g, [&](const std::vector<Chunk>& c) { return Offset(g, c, 4) - 2; });
     }},
    {"text_chunk_between_idats",
     [](const GoodFile& g) {
       std::vector<Chunk> chunks = FourIdat(g.Stream());
       chunks.insert(chunks.begin() + 2, {"tEXt", TextChunkData("Comment", "between")});
       return Assemble(g.head, chunks);
     }},
    {"empty_idats",
     [](const GoodFile& g) {
       std::vector<Chunk> chunks = FourIdat(g.Stream());
       chunks.insert(chunks.begin() + 2, {"IDAT", {}});
       chunks.insert(chunks.begin(), {"IDAT", {}});
       return Assemble(g.head, chunks);
     }},
    {"idats_of_one_byte",
     [](const GoodFile& g) {
       const PngBytes stream = g.Stream();
       return Assemble(g.head, SplitIntoIdat(stream, stream.size()));
     }},
};

struct DamageCase {
  const ImageKind* kind;
  const Damage* damage;
};

std::vector<DamageCase> AllCases() {
  std::vector<DamageCase> cases;
  for (const ImageKind& kind : kKinds) {
    for (const Damage& damage : kDamages) cases.push_back({&kind, &damage});
  }
  return cases;
}

std::string CaseName(const testing::TestParamInfo<DamageCase>& info) {
  return std::string(info.param.kind->name) + "_" + info.param.damage->name;
}

class DamagedImageDataTest : public testing::TestWithParam<DamageCase> {
 protected:
  void TearDown() override { EXPECT_TRUE(m_tmp.EntriesStartingWith("PNG$").empty()); }

  CTempDirectory m_tmp;
  CLoadedModule m_module;
};

TEST_P(DamagedImageDataTest, DeliversWhatTheStreamingReferenceReads) {
  const ImageKind& kind = *GetParam().kind;
  const PngBytes bytes = GetParam().damage->make(MakeGoodFile(kind));
  ReferenceRead expected;
  std::string error;
  ASSERT_TRUE(ReplayReferenceRead(bytes, &expected, &error)) << error;

  CTempPngFile file(bytes);
  CHostFile host(file.Path());
  ASSERT_TRUE(host.IsOpen());
  CInspectedRecord record(GlobalFromValue(m_module.getFileData(host.Get(), 0, 0, 0)));
  ASSERT_NE(record.Get(), nullptr);
  CRowCollector collector(record.Field<FileData::BitsPerPixel>(),
                          static_cast<int32_t>(kind.height));
  collector.SetResponder([](const RowDelivery&, CRowCollector&) { return kHostValue; });
  _llseek(host.Get(), 0, 0);
  const int32_t result = m_module.fileRead(host.Get(), 0, ValueFromGlobal(record.Get()),
                                           collector.Context(), CRowCollector::Callback(), 0);

  const int32_t expectedResult = expected.complete             ? 1
                                 : expected.deliveries.empty() ? 0
                                                               : kHostValue;
  EXPECT_EQ(result, expectedResult);
  const std::vector<RowDelivery>& deliveries = collector.Deliveries();
  ASSERT_EQ(deliveries.size(), expected.deliveries.size());
  for (size_t i = 0; i < deliveries.size(); ++i) {
    const ReferenceDelivery& want = expected.deliveries[i];
    ASSERT_EQ(deliveries[i].top, want.top) << "delivery " << i;
    ASSERT_EQ(deliveries[i].rowFlags, want.rowFlags) << "delivery " << i;
    ASSERT_EQ(deliveries[i].channel, want.channel) << "delivery " << i;
    ASSERT_EQ(deliveries[i].bytes, want.bytes) << "delivery " << i << ", row " << want.top;
  }
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedImageDataTest, testing::ValuesIn(AllCases()), CaseName);

// The replay must itself see each damage where it is: an intact file reads to
// the end, to the image that the whole-file decoder gives, and every damage
// that the reading reaches stops it short.
TEST(DamagedImageDataReplay, StopsShortExactlyForTheDamagesItReaches) {
  const std::vector<std::string> complete = {"intact", "idat_after_the_stream_ends", "empty_idats",
                                             "idats_of_one_byte"};
  for (const ImageKind& kind : kKinds) {
    const GoodFile good = MakeGoodFile(kind);
    const uint32_t passes = kind.interlaced ? 7 : 1;
    const uint32_t channels = kind.colorType == 6 ? 2 : 1;
    for (const Damage& damage : kDamages) {
      SCOPED_TRACE(std::string(kind.name) + " " + damage.name);
      ReferenceRead read;
      std::string error;
      ASSERT_TRUE(ReplayReferenceRead(damage.make(good), &read, &error)) << error;
      const bool shouldComplete =
          std::find(complete.begin(), complete.end(), damage.name) != complete.end();
      EXPECT_EQ(read.complete, shouldComplete);
      EXPECT_EQ(read.deliveries.size() == passes * channels * kind.height, shouldComplete);
      if (!read.complete) continue;
      ReferenceImage image;
      ASSERT_TRUE(DecodeReferencePng(damage.make(good), &image, &error)) << error;
      std::vector<std::vector<uint8_t>> shownColor(kind.height);
      std::vector<std::vector<uint8_t>> shownAlpha(kind.height);
      for (const ReferenceDelivery& d : read.deliveries) {
        (d.channel == ROWCH_ALPHA ? shownAlpha : shownColor)[d.top] = d.bytes;
      }
      EXPECT_EQ(shownColor, image.colorRows);
      if (channels == 2) {
        EXPECT_EQ(shownAlpha, image.alphaRows);
      }
    }
  }
}

}  // namespace
