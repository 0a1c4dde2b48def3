/*
 * Converts between GDI palette handles and plain lists of RGB colours, dropping the entry flags on
 * reading and writing them as 0. A handle or list it cannot use gives an empty list or a default
 * owner.
 */
#include "host/images/logical_palette.h"

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace {

constexpr UINT kMaxEntries = 256;
constexpr WORD kPaletteVersion = 0x300;

}  // namespace

std::vector<RgbColor> ReadPaletteEntries(HPALETTE palette) {
  if (palette == nullptr) return {};
  PALETTEENTRY entries[kMaxEntries];
  // GetPaletteEntries returns 0 when it fails, so the loop then adds nothing.
  UINT count = GetPaletteEntries(palette, 0, kMaxEntries, entries);
  std::vector<RgbColor> colors;
  for (UINT i = 0; i < count && i < kMaxEntries; ++i) {
    colors.push_back({entries[i].peRed, entries[i].peGreen, entries[i].peBlue});
  }
  return colors;
}

COwnedPalette CreateLogicalPalette(const std::vector<RgbColor>& colors) {
  if (colors.empty() || colors.size() > kMaxEntries) return COwnedPalette();
  // LOGPALETTE declares one entry and is followed by the others.
  size_t bytes = offsetof(LOGPALETTE, palPalEntry) + colors.size() * sizeof(PALETTEENTRY);
  // For 3 colours this is 4 + 3 × 4 = 16 bytes.
  std::unique_ptr<BYTE[]> storage(new BYTE[bytes]);
  auto* logical = reinterpret_cast<LOGPALETTE*>(storage.get());
  logical->palVersion = kPaletteVersion;
  logical->palNumEntries = static_cast<WORD>(colors.size());
  for (size_t i = 0; i < colors.size(); ++i) {
    logical->palPalEntry[i] = {colors[i].red, colors[i].green, colors[i].blue, 0};
  }
  return COwnedPalette(CreatePalette(logical));
}
