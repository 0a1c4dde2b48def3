// GDI logical palettes as the host makes and reads them for records.
#pragma once

#include <cstdint>
#include <vector>

#include "host/files/owned_handles.h"

struct RgbColor {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const RgbColor&) const = default;
};

// Every entry of the palette, in order; none for a handle that is 0 or not a palette.
std::vector<RgbColor> ReadPaletteEntries(HPALETTE palette);

// A palette of version 0x300 with these entries (1 to 256); an invalid owner when
// GDI refuses it.
COwnedPalette CreateLogicalPalette(const std::vector<RgbColor>& colors);
