// The record's TransparencyTable as the writer leaves it: rebuilt from the
// palette and the record's transparent colour before tRNS is made from it.
#pragma once

#include "records/host_records.h"
#include "write/host_palette.h"

// Palette images get one opaque entry per PLTE entry.
void RebuildPaletteEntries(CRecordView& record, int colorType, const HostPalette& palette);

// Marks the record's transparent colour in the table: the nearest palette
// entry becomes transparent, or entry 0 holds the colour of other images.
void MarkTransparentColor(CRecordView& record, int colorType, const HostPalette& palette,
                          HPALETTE paletteHandle);
