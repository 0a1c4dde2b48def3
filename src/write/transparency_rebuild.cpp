/*
 * Fills the record's transparency table in two steps. The palette step must come first, because
 * marking a transparent colour in a palette image reads an entry's colour back from the table.
 * Grey and colour images skip that step and get their single colour in entry 0.
 */
#include "write/transparency_rebuild.h"

#include <png.h>

#include "write/image_classification.h"

namespace {

COLORREF RecordTransparentColor(const CRecordView& record) {
  return RGB(record.Get<FileData::TransparentRed>(), record.Get<FileData::TransparentGreen>(),
             record.Get<FileData::TransparentBlue>());
}

void MakeNearestEntryTransparent(CRecordView& record, const HostPalette& palette,
                                 HPALETTE paletteHandle) {
  record.Set<TransparencyTable::Count>(palette.count);
  const UINT index = GetNearestPaletteIndex(paletteHandle, RecordTransparentColor(record));
  // The palette handle can hold more colours than PLTE was given, say 256 against 16 at 4 bits; a
  // match beyond the count, or a failed lookup, leaves the table fully opaque.
  if (index == CLR_INVALID || index >= static_cast<UINT>(palette.count)) return;
  const int32_t i = static_cast<int32_t>(index);
  // The entry keeps its own colour, and only its opacity drops from 255 to 0.
  TransparencyTable::SetEntry(record, i, TransparencyTable::GetEntryColor(record, i), 0);
}

}  // namespace

void RebuildPaletteEntries(CRecordView& record, int colorType, const HostPalette& palette) {
  if (colorType != PNG_COLOR_TYPE_PALETTE) return;
  record.Set<TransparencyTable::Count>(palette.count);
  for (int i = 0; i < palette.count; ++i) {
    TransparencyTable::SetEntry(record, i, PaletteEntryColor(palette.entries[i]), 255);
  }
}

void MarkTransparentColor(CRecordView& record, int colorType, const HostPalette& palette,
                          HPALETTE paletteHandle) {
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    MakeNearestEntryTransparent(record, palette, paletteHandle);
    return;
  }
  // Entry 0's opacity is left as it was; only the colour and the count change.
  record.Set<TransparencyTable::Count>(HasColorSamples(colorType) ? 3 : 1);
  record.SetAt<uint32_t>(TransparencyTable::EntryColorOffset(0), RecordTransparentColor(record));
}
