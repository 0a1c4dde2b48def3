/*
 * Copies the codec's colour entries into a temporary LOGPALETTE block and has GDI build a palette
 * from it; the caller owns the returned handle and must free it with DeleteObject.
 */
#include "read/make_logical_palette.h"

#include <algorithm>
#include <cstddef>

#include "framework/exceptions.h"
#include "read/global_block_owner.h"

namespace {

constexpr WORD kLogicalPaletteVersion = 0x300;

}  // namespace

HPALETTE MakeLogicalPalette(const CPngReadContext& codec) {
  if (codec.Header().colorType != PNG_COLOR_TYPE_PALETTE) return nullptr;
  png_const_colorp entries = nullptr;
  // libpng keeps at most 256 entries; the bound makes the block size plain.
  const int count = std::min(codec.Palette(&entries), PNG_MAX_PALETTE_LENGTH);
  if (count <= 0) return nullptr;

  // LOGPALETTE already declares one entry, so the size counts from the offset of palPalEntry: 256
  // entries take 4 + 256 * 4 = 1028 bytes.
  CGlobalBlockOwner block(GlobalAlloc(
      GHND, offsetof(LOGPALETTE, palPalEntry) + sizeof(PALETTEENTRY) * static_cast<SIZE_T>(count)));
  if (block.Get() == nullptr) AfxThrowMemoryException();
  auto* logical = static_cast<LOGPALETTE*>(GlobalLock(block.Get()));
  if (logical == nullptr) AfxThrowMemoryException();
  logical->palVersion = kLogicalPaletteVersion;
  logical->palNumEntries = static_cast<WORD>(count);
  PALETTEENTRY* out = logical->palPalEntry;
  for (int i = 0; i < count; ++i) {
    out[i] = PALETTEENTRY{entries[i].red, entries[i].green, entries[i].blue, 0};
  }
  HPALETTE palette = CreatePalette(logical);
  // Unlocked before the result is checked, so that the owner frees an unlocked block even when the
  // throw below is taken.
  GlobalUnlock(block.Get());
  if (palette == nullptr) AfxThrowUserException();
  return palette;
}
