#include "read/file_inspection.h"

#include "codec/png_codec.h"
#include "framework/exceptions.h"
#include "read/classify_png_image.h"
#include "read/global_block_owner.h"
#include "read/make_logical_palette.h"
#include "read/read_text_fields.h"
#include "read/read_transparency.h"
#include "records/host_data_type.h"
#include "records/host_records.h"
#include "records/host_types.h"

namespace {

// The palette belongs to the record only once the record is returned.
class CPaletteOwner {
 public:
  CPaletteOwner() = default;
  ~CPaletteOwner() {
    if (m_palette != nullptr) DeleteObject(m_palette);
  }
  CPaletteOwner(const CPaletteOwner&) = delete;
  CPaletteOwner& operator=(const CPaletteOwner&) = delete;

  void Own(HPALETTE palette) { m_palette = palette; }
  HPALETTE Get() const { return m_palette; }
  void Release() { m_palette = nullptr; }

 private:
  HPALETTE m_palette = nullptr;
};

// The constants of a fresh record; the fields whose constant is 0 keep the
// zeros of the zero-filled block.
void StoreFixedValues(CRecordView& record) {
  record.Set<FileData::PresetWord560>(1);
  record.Set<FileData::PresetWord562>(1);
  record.Set<FileData::Readable>(1);
  record.Set<FileData::PresetLong580>(10);
  record.Set<FileData::PresetLong584>(3);
  record.Set<FileData::ExtensionSize>(FileData::kExtensionSize);
  record.Set<FileData::PresetLong692>(-1);
}

// Records keep pixels per inch times 10000 in 32 bits.
constexpr uint32_t kMostDotsPerInch = INT32_MAX / 10000;

// Pixels per metre to the nearest whole pixels per inch, so that the pixels per
// metre written for a whole resolution read back as that resolution.
uint32_t DotsPerInch(uint32_t pixelsPerMetre) {
  return static_cast<uint32_t>((uint64_t{pixelsPerMetre} * 254 + 5000) / 10000);
}

int32_t RecordResolution(int32_t dotsPerInch) {
  return static_cast<int32_t>(static_cast<uint32_t>(dotsPerInch) * 10000u);
}

// The resolution of a pHYs in pixels per metre, when the file has one that the
// record can hold (unit 0 gives only an aspect ratio).
bool ReadPhysicalResolution(const CPngReadContext& codec, int32_t* xDpi, int32_t* yDpi) {
  uint32_t xPixels = 0;
  uint32_t yPixels = 0;
  int unit = 0;
  if (!codec.PhysicalDimensions(&xPixels, &yPixels, &unit) || unit != PNG_RESOLUTION_METER) {
    return false;
  }
  const uint32_t x = DotsPerInch(xPixels);
  const uint32_t y = DotsPerInch(yPixels);
  if (x > kMostDotsPerInch || y > kMostDotsPerInch) return false;
  *xDpi = static_cast<int32_t>(x);
  *yDpi = static_cast<int32_t>(y);
  return true;
}

// The file's resolution, else the screen's.
void StoreResolution(CRecordView& record, const CPngReadContext& codec) {
  int32_t xDpi = 0;
  int32_t yDpi = 0;
  if (!ReadPhysicalResolution(codec, &xDpi, &yDpi)) GetDisplayResolution(&xDpi, &yDpi);
  record.Set<FileData::XResolution>(RecordResolution(xDpi));
  record.Set<FileData::YResolution>(RecordResolution(yDpi));
}

void DescribeImage(CRecordView& record, const CPngReadContext& codec, CPaletteOwner& palette) {
  const PngHeader header = codec.Header();
  ReadTextFields(codec, record);
  StoreFixedValues(record);
  record.Set<FileData::Width>(static_cast<int32_t>(header.width));
  record.Set<FileData::Height>(static_cast<int32_t>(header.height));
  StoreResolution(record, codec);
  uint32_t readFlags = 0;
  const uint32_t dataType = ClassifyPngImage(header.colorType, header.bitDepth, &readFlags);
  record.Set<FileData::DataType>(dataType);
  record.Set<FileData::BitsPerPixel>(BitsPerPixel(dataType));
  palette.Own(MakeLogicalPalette(codec));
  record.Set<FileData::Palette>(ValueFromPalette(palette.Get()));
  if (readFlags & RF_ALPHA) record.Set<FileData::HasAlpha>(1);
  ReadTransparency(record, codec);
  if (header.interlaceMethod != PNG_INTERLACE_NONE) record.Set<FileData::Interlaced>(1);
}

HGLOBAL InspectPngFile(HFILE hFile) {
  CPngReadContext codec(hFile);
  codec.ReadInfo();
  CGlobalBlockOwner record(GlobalAlloc(GHND, FileData::kSize));
  if (record.Get() == nullptr) AfxThrowMemoryException();
  {
    CLockedBlock locked(record.Get());
    if (!locked.IsLocked()) AfxThrowMemoryException();
    CRecordView view = locked.View();
    CPaletteOwner palette;
    DescribeImage(view, codec, palette);
    palette.Release();
  }
  return record.Release();
}

}  // namespace

HGLOBAL GetPngFileData(HFILE hFile) {
  return TryCatchAll([hFile] { return InspectPngFile(hFile); }, [] { return HGLOBAL{nullptr}; });
}
