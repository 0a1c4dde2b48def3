#include "read/read_transparency.h"

#include "read/row_conversions.h"
#include "records/host_records.h"

namespace {

void SetTransparentColor(CRecordView& record, BYTE red, BYTE green, BYTE blue) {
  record.Set<FileData::TransparentColorValid>(1);
  record.Set<FileData::TransparentRed>(red);
  record.Set<FileData::TransparentGreen>(green);
  record.Set<FileData::TransparentBlue>(blue);
}

// Every palette entry opaque in the table: the tRNS alpha values only decide
// which entry, the first fully transparent one, is the transparent colour.
void ReadPaletteTransparency(CRecordView& record, png_const_colorp palette, int paletteCount,
                             png_const_bytep alpha, int alphaCount) {
  for (int i = 0; i < paletteCount; ++i) {
    TransparencyTable::SetEntry(record, i, RGB(palette[i].red, palette[i].green, palette[i].blue),
                                255);
  }
  for (int j = 0; j < alphaCount && j < paletteCount; ++j) {
    if (alpha[j] == 0) {
      SetTransparentColor(record, palette[j].red, palette[j].green, palette[j].blue);
      return;
    }
  }
}

// The transparent colour is the tRNS sample as the host receives it in the rows.
// 16-bit samples arrive as their high byte. An 8-bit sample is its low byte, as
// the PNG standard puts it; files from this module's earlier writer carry the
// component in the high byte instead, and read back as they always did.
BYTE RgbComponentAsDelivered(png_uint_16 sample, bool highBytes) {
  return static_cast<BYTE>(highBytes ? sample >> 8 : sample & 0xFF);
}

void ReadRgbTransparency(CRecordView& record, const png_color_16& color, int bitDepth) {
  const bool highBytes = bitDepth == 16 || (color.red | color.green | color.blue) > 0xFF;
  const BYTE red = RgbComponentAsDelivered(color.red, highBytes);
  const BYTE green = RgbComponentAsDelivered(color.green, highBytes);
  const BYTE blue = RgbComponentAsDelivered(color.blue, highBytes);
  TransparencyTable::SetEntry(record, 0, RGB(red, green, blue), 0);
  SetTransparentColor(record, red, green, blue);
}

// Grey arrives as the rows carry it: 1-bit as the bit itself, 2- and 4-bit
// scaled to full brightness, 16-bit as its high byte. Bits beyond the depth
// are ignored, as libpng ignores them when it matches pixels.
BYTE GreyAsDelivered(png_uint_16 sample, int bitDepth) {
  switch (bitDepth) {
    case 1:
      return static_cast<BYTE>(sample & 0x01);
    case 2:
    case 4:
      return ScaleGreySample(sample, bitDepth);
    case 16:
      return static_cast<BYTE>(sample >> 8);
    default:
      return static_cast<BYTE>(sample & 0xFF);
  }
}

void ReadGreyTransparency(CRecordView& record, const png_color_16& color, int bitDepth) {
  const BYTE grey = GreyAsDelivered(color.gray, bitDepth);
  TransparencyTable::SetEntry(record, 0, RGB(grey, grey, grey), 0);
  SetTransparentColor(record, grey, grey, grey);
}

}  // namespace

void ReadTransparency(CRecordView& record, const CPngReadContext& codec) {
  const PngHeader header = codec.Header();
  const int colorType = header.colorType;
  png_const_colorp palette = nullptr;
  const int paletteCount = codec.Palette(&palette);
  const int32_t colorCount = colorType == PNG_COLOR_TYPE_PALETTE ? paletteCount : 1;
  record.Set<TransparencyTable::Count>(0);
  record.Set<TransparencyTable::ColorCount>(colorCount);

  png_const_bytep alpha = nullptr;
  int alphaCount = 0;
  png_const_color_16p color = nullptr;
  if (!codec.Transparency(&alpha, &alphaCount, &color)) return;
  record.Set<TransparencyTable::Count>(colorCount);
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    ReadPaletteTransparency(record, palette, paletteCount, alpha, alphaCount);
  } else if (colorType == PNG_COLOR_TYPE_RGB && color != nullptr) {
    ReadRgbTransparency(record, *color, header.bitDepth);
  } else if (colorType == PNG_COLOR_TYPE_GRAY && color != nullptr) {
    ReadGreyTransparency(record, *color, header.bitDepth);
  }
}
