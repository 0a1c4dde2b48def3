// The host's logical palette as the entries of a PLTE chunk.
#pragma once

#include <png.h>

#include "platform/win32.h"

constexpr int kMaxPaletteEntries = 256;

struct HostPalette {
  png_color entries[kMaxPaletteEntries] = {};
  int count = 0;
};

// Up to maxEntries entries from entry 0 on (at most 256); none for a handle
// that yields none.
HostPalette ReadHostPalette(HPALETTE palette, int maxEntries);

COLORREF PaletteEntryColor(const png_color& entry);
