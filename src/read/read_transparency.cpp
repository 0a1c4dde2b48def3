#include "read/read_transparency.h"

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

// The module's writer stores each 8-bit component in the high byte of its sample.
void ReadRgbTransparency(CRecordView& record, const png_color_16& color) {
  const BYTE red = static_cast<BYTE>(color.red >> 8);
  const BYTE green = static_cast<BYTE>(color.green >> 8);
  const BYTE blue = static_cast<BYTE>(color.blue >> 8);
  TransparencyTable::SetEntry(record, 0, RGB(red, green, blue), 0);
  SetTransparentColor(record, red, green, blue);
}

void ReadGreyTransparency(CRecordView& record, const png_color_16& color) {
  const BYTE grey = static_cast<BYTE>(color.gray & 0xFF);
  TransparencyTable::SetEntry(record, 0, RGB(grey, grey, grey), 0);
  SetTransparentColor(record, grey, grey, grey);
}

}  // namespace

void ReadTransparency(CRecordView& record, const CPngReadContext& codec) {
  const int colorType = codec.Header().colorType;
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
    ReadRgbTransparency(record, *color);
  } else if (colorType == PNG_COLOR_TYPE_GRAY && color != nullptr) {
    ReadGreyTransparency(record, *color);
  }
}
