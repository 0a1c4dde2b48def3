#include "write/image_writer.h"

#include <png.h>

#include <algorithm>
#include <cstring>

#include "codec/png_codec.h"
#include "framework/checked_size.h"
#include "framework/exceptions.h"
#include "framework/heap_buffer.h"
#include "image_data/adam7_passes.h"
#include "image_data/deflate_parameters.h"
#include "image_data/image_data_writer.h"
#include "records/host_records.h"
#include "records/host_types.h"
#include "write/ancillary_chunks.h"
#include "write/host_palette.h"
#include "write/image_classification.h"
#include "write/row_conversion.h"
#include "write/transparency_rebuild.h"

namespace {

constexpr int32_t kWritten = 1;
constexpr int32_t kNoRowFromHost = -1;
constexpr int32_t kFailed = 0;

// The first three characters of "Tamso".
constexpr char kAuthorText[] = "Tam";
constexpr char kSoftwareText[] = "TAmso System";

// What the host's record says about the image, checked before anything is written.
struct ImageLayout {
  HostImageClass image;
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t hostBitsPerPixel = 0;
};

// The chunks of one group (before the image data; the texts), in writing order.
struct ChunkList {
  static constexpr int kCapacity = 4;
  ChunkData items[kCapacity];
  int count = 0;

  void Add(const ChunkData& chunk) { items[count++] = chunk; }
};

// Row sizes in bytes: the host's row, and the buffer that also holds the row
// the codec reads (plus one byte), whatever bitsPerPixel the record claims.
struct RowSizes {
  SIZE_T hostRow = 0;
  SIZE_T buffer = 0;
};

// A short record is grown (movable, the added bytes zero) before any field is read.
HGLOBAL GrowShortRecord(HGLOBAL fileData) {
  if (GlobalSize(fileData) >= FileData::kSize) return fileData;
  return GlobalReAlloc(fileData, FileData::kSize, GMEM_MOVEABLE | GMEM_ZEROINIT);
}

bool ReadImageLayout(const CRecordView& record, ImageLayout* layout) {
  const int32_t width = record.Get<FileData::Width>();
  const int32_t height = record.Get<FileData::Height>();
  if (width <= 0 || height <= 0) return false;
  if (!ClassifyHostImage(record.Get<FileData::DataType>(), record.Get<FileData::HasAlpha>() != 0,
                         &layout->image)) {
    return false;
  }
  layout->width = static_cast<uint32_t>(width);
  layout->height = static_cast<uint32_t>(height);
  layout->hostBitsPerPixel = record.Get<FileData::BitsPerPixel>();
  return true;
}

// (bits × width + 7) / 8 without wrapping; false when it does not fit.
bool RowBytes(uint64_t bitsPerPixel, uint32_t width, uint64_t* out) {
  uint64_t bits = 0;
  if (!CheckedMultiply(bitsPerPixel, width, &bits) || !CheckedAdd(bits, 7, &bits)) return false;
  *out = bits / 8;
  return true;
}

// Bits per pixel of the row the codec reads: with packing, one byte per
// sample, which it packs itself.
uint64_t CodecBitsPerPixel(const HostImageClass& image) {
  const uint64_t sampleBits = (image.writeFlags & WF_PACK) != 0 ? 8 : image.bitDepth;
  return sampleBits * SamplesPerPixel(image.colorType);
}

// A CMemoryException when a size does not fit, as when its allocation fails.
RowSizes ComputeRowSizes(const ImageLayout& layout) {
  if (layout.hostBitsPerPixel < 0) AfxThrowMemoryException();
  uint64_t hostRow = 0;
  uint64_t codecRow = 0;
  RowSizes sizes;
  if (!RowBytes(static_cast<uint64_t>(layout.hostBitsPerPixel), layout.width, &hostRow) ||
      !RowBytes(CodecBitsPerPixel(layout.image), layout.width, &codecRow) ||
      !CheckedAdd(codecRow, 1, &codecRow) || !FitsSize(hostRow, &sizes.hostRow) ||
      !FitsSize(std::max(hostRow, codecRow), &sizes.buffer)) {
    AfxThrowMemoryException();
  }
  return sizes;
}

PngHeader MakeHeader(const ImageLayout& layout, const PngSettings& settings) {
  PngHeader header;
  header.width = layout.width;
  header.height = layout.height;
  header.bitDepth = layout.image.bitDepth;
  header.colorType = layout.image.colorType;
  header.interlaceMethod = settings.interlace != 0 ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;
  return header;
}

// Grey images get no PLTE (the PNG standard forbids it there); a palette
// image's PLTE holds no more entries than its bit depth can index.
HostPalette ReadPlteEntries(const CRecordView& record, const HostImageClass& image) {
  if (!HasColorSamples(image.colorType) && image.colorType != PNG_COLOR_TYPE_PALETTE) return {};
  const int maxEntries =
      image.colorType == PNG_COLOR_TYPE_PALETTE ? 1 << image.bitDepth : kMaxPaletteEntries;
  return ReadHostPalette(PaletteFromValue(record.Get<FileData::Palette>()), maxEntries);
}

// Puts the texts the file gets into the record and returns their chunks.
ChunkList SetTexts(CRecordView& record, const PngSettings& settings) {
  record.SetText<FileData::AuthorText>(kAuthorText);
  record.SetText<FileData::SoftwareText>(kSoftwareText);
  record.SetText<FileData::DescriptionText>(settings.description);

  struct TextEntry {
    const char* keyword;
    char text[FileData::DescriptionText::width];
  };
  TextEntry entries[] = {{"Author", {}}, {"Software", {}}, {"Description", {}}};
  record.GetText<FileData::AuthorText>(entries[0].text, sizeof entries[0].text);
  record.GetText<FileData::SoftwareText>(entries[1].text, sizeof entries[1].text);
  record.GetText<FileData::DescriptionText>(entries[2].text, sizeof entries[2].text);

  ChunkList chunks;
  for (const TextEntry& entry : entries) {
    if (entry.text[0] != '\0') chunks.Add(MakeTextChunk(entry.keyword, entry.text));
  }
  return chunks;
}

void WriteChunks(CPngWriteContext& png, const ChunkList& chunks) {
  for (int i = 0; i < chunks.count; ++i) {
    png.WriteChunk(chunks.items[i].type, chunks.items[i].bytes, chunks.items[i].length);
  }
}

// The header, the palette, the record's table and texts, and every chunk before IDAT.
// Returns the text chunks, which are written again after the image data.
ChunkList WriteChunksBeforeImageData(CPngWriteContext& png, CRecordView& record,
                                     const ImageLayout& layout, const PngSettings& settings) {
  const HostImageClass& image = layout.image;
  png.SetHeader(MakeHeader(layout, settings));
  const HostPalette palette = ReadPlteEntries(record, image);
  if (palette.count > 0) png.SetPalette(palette.entries, palette.count);

  ChunkList chunks;
  RebuildPaletteEntries(record, image.colorType, palette);
  if (record.Get<FileData::TransparentColorValid>() != 0) {
    MarkTransparentColor(record, image.colorType, palette,
                         PaletteFromValue(record.Get<FileData::Palette>()));
    if (auto tRNS = MakeTransparencyChunk(image, record)) chunks.Add(*tRNS);
  }
  if (auto bKGD = MakeBackgroundChunk(image, palette, settings.backgroundColor)) {
    chunks.Add(*bKGD);
  }
  chunks.Add(
      MakePhysicalChunk(record.Get<FileData::XResolution>(), record.Get<FileData::YResolution>()));
  SYSTEMTIME now;
  GetLocalTime(&now);
  chunks.Add(MakeTimeChunk(now));

  const ChunkList texts = SetTexts(record, settings);
  png.WriteInfo();
  WriteChunks(png, chunks);
  WriteChunks(png, texts);
  return texts;
}

// Copies the host's row for one channel into buffer; false when the host has none.
bool FetchHostRow(HostTransferContext* context, WriteRowCallback writeRowProc, uint32_t row,
                  uint32_t width, uint32_t channel, BYTE* buffer, SIZE_T bytes) {
  const INT_PTR result = writeRowProc(context, 0, static_cast<int32_t>(row),
                                      static_cast<int32_t>(width), 1, ROWF_ROW, -1, channel);
  if (result == 0 || result == -1) return false;
  const BYTE* data = *reinterpret_cast<BYTE* const*>(result);
  if (data == nullptr) return false;
  std::memcpy(buffer, data, bytes);
  return true;
}

// Every row of every pass, pulled from the host. False when the host refused a
// row. Every row is requested in every pass; those without a pixel in the pass
// need no conversion, since the image data skips them.
bool WriteImageRows(CPngWriteContext& png, const ImageLayout& layout, const PngSettings& settings,
                    HostTransferContext* context, WriteRowCallback writeRowProc) {
  const HostImageClass& image = layout.image;
  const PngHeader header = MakeHeader(layout, settings);
  const int passes = header.interlaceMethod != PNG_INTERLACE_NONE ? kAdam7Passes : 1;

  const RowSizes sizes = ComputeRowSizes(layout);
  CHeapBuffer row(sizes.buffer, true);
  const bool withAlpha = HasAlphaChannel(image.colorType);
  CHeapBuffer alpha;
  if (withAlpha) alpha.Allocate(sizes.buffer, true);
  CImageDataWriter imageData(png, header, SamplesPerPixel(image.colorType),
                             (image.writeFlags & WF_PACK) != 0, DeflateLevel(settings.speed),
                             settings.threads);

  for (int pass = 0; pass < passes; ++pass) {
    for (uint32_t y = 0; y < layout.height; ++y) {
      const bool encoded = RowInPass(y, layout.width, pass, passes);
      if (!FetchHostRow(context, writeRowProc, y, layout.width, ROWCH_COLOR, row.Data(),
                        encoded ? sizes.hostRow : 0)) {
        return false;
      }
      if (encoded && (image.writeFlags & WF_HICOLOR) != 0) {
        ExpandHiColorRow(row.Data(), layout.width);
      }
      if (withAlpha) {
        if (!FetchHostRow(context, writeRowProc, y, layout.width, ROWCH_ALPHA, alpha.Data(),
                          encoded ? layout.width : 0)) {
          return false;
        }
        if (encoded) {
          InterleaveAlphaSamples(row.Data(), alpha.Data(), image.colorType, layout.width);
        }
      }
      imageData.WriteRow(row.Data());
    }
  }
  imageData.Finish();
  return true;
}

int32_t WriteRecordImage(HFILE hFile, HGLOBAL fileData, HostTransferContext* context,
                         WriteRowCallback writeRowProc, const PngSettings& settings,
                         DWORD* writeFailure) {
  fileData = GrowShortRecord(fileData);
  if (fileData == nullptr) return kFailed;
  CLockedBlock block(fileData);
  if (!block.IsLocked()) return kFailed;
  CRecordView record = block.View();
  ImageLayout layout;
  if (!ReadImageLayout(record, &layout)) return kFailed;

  CPngWriteContext png(hFile, settings.speed, writeFailure);
  const ChunkList texts = WriteChunksBeforeImageData(png, record, layout, settings);
  if (!WriteImageRows(png, layout, settings, context, writeRowProc)) return kNoRowFromHost;
  WriteChunks(png, texts);
  png.WriteEnd();
  return kWritten;
}

}  // namespace

int32_t WritePngFile(HFILE hFile, HGLOBAL fileData, HostTransferContext* context,
                     WriteRowCallback writeRowProc, const PngSettings& settings) {
  // Without a callback there are no rows: nothing is written, not even the header.
  if (writeRowProc == nullptr) return kFailed;
  // The system's reason when the file could not be written, set as the last
  // step: the teardown before it (the record unlocked, the codec destroyed)
  // must not replace it. Any other ending leaves NO_ERROR.
  DWORD writeFailure = NO_ERROR;
  const int32_t result = TryCatchAll(
      [&] {
        return WriteRecordImage(hFile, fileData, context, writeRowProc, settings, &writeFailure);
      },
      [] { return kFailed; });
  SetLastError(writeFailure);
  return result;
}
