/*
 * Copies the colours of a GDI palette into PNG palette entries and turns such an entry back into a
 * COLORREF.
 */
#include "write/host_palette.h"

#include <algorithm>

HostPalette ReadHostPalette(HPALETTE palette, int maxEntries) {
  HostPalette result;
  if (palette == nullptr || maxEntries <= 0) return result;
  PALETTEENTRY entries[kMaxPaletteEntries];
  const UINT wanted = static_cast<UINT>(std::min(maxEntries, kMaxPaletteEntries));
  // A failed call returns 0, which leaves an empty palette; the cap keeps the loop within the
  // entries asked for.
  const UINT got = std::min(GetPaletteEntries(palette, 0, wanted, entries), wanted);
  for (UINT i = 0; i < got; ++i) {
    result.entries[i] = {entries[i].peRed, entries[i].peGreen, entries[i].peBlue};
  }
  result.count = static_cast<int>(got);
  return result;
}

COLORREF PaletteEntryColor(const png_color& entry) {
  return RGB(entry.red, entry.green, entry.blue);
}
