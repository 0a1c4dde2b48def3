// Logical palettes as GDI objects in the handle table.
#include <algorithm>
#include <vector>

#include "../win32.h"
#include "handle_table.h"
#include "window/gdi_surface.h"

namespace fiowin {
namespace {

constexpr WORD kPaletteVersion = 0x300;

class Palette : public HandleObject {
 public:
  static constexpr HandleKind kKind = HandleKind::kPalette;

  // Filled once in CreatePalette and only read afterwards, so readers take no lock. It is never
  // empty, which GetNearestPaletteIndex relies on when it reads entry 0.
  std::vector<PALETTEENTRY> entries;
};

std::shared_ptr<Palette> FindPalette(HPALETTE palette) {
  std::shared_ptr<Palette> object = FindHandle<Palette>(palette);
  if (object == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

// The channels are subtracted as int, so differences may be negative; the largest result, 3 * 255
// * 255 = 195075, fits easily. peFlags plays no part.
int SquaredDistance(const PALETTEENTRY& entry, COLORREF color) {
  int red = entry.peRed - GetRValue(color);
  int green = entry.peGreen - GetGValue(color);
  int blue = entry.peBlue - GetBValue(color);
  return red * red + green * green + blue * blue;
}

}  // namespace
}  // namespace fiowin

using fiowin::Palette;

extern "C" {

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  // An empty palette is refused, as is any version but the one GDI knows.
  if (palette == nullptr || palette->palVersion != fiowin::kPaletteVersion ||
      palette->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    auto object = std::make_shared<Palette>();
    // Copies the entries, so the caller may release its LOGPALETTE afterwards; palPalEntry must
    // really hold palNumEntries elements.
    object->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    HPALETTE handle = static_cast<HPALETTE>(fiowin::AddHandle(std::move(object)));
    // A full table is reported by null rather than an exception, so this path sets the error
    // itself.
    if (handle == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handle;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  std::shared_ptr<Palette> object = fiowin::FindPalette(palette);
  if (object == nullptr) return 0;
  size_t size = object->entries.size();
  // A null buffer asks for the palette's size, whatever start and count are.
  if (entries == nullptr) return static_cast<UINT>(size);
  if (start >= size) return 0;
  // The subtraction cannot wrap, as start is below size here. With 256 entries, start 250 and
  // count 10, 6 are copied.
  size_t copied = std::min<size_t>(count, size - start);
  std::copy_n(object->entries.begin() + start, copied, entries);
  return static_cast<UINT>(copied);
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
  std::shared_ptr<Palette> object = fiowin::FindPalette(palette);
  if (object == nullptr) return CLR_INVALID;
  UINT nearest = 0;
  int nearestDistance = fiowin::SquaredDistance(object->entries[0], color);
  for (UINT i = 1; i < object->entries.size(); ++i) {
    int distance = fiowin::SquaredDistance(object->entries[i], color);
    // Strictly less, so the lowest index wins among equally near entries.
    if (distance < nearestDistance) {
      nearest = i;
      nearestDistance = distance;
    }
  }
  return nearest;
}

BOOL DeleteObject(HGDIOBJ object) {
  // The lookup checks the kind, so a brush handle passes through untouched to DeleteBrush. Removal
  // drops only the table's reference: a call already using the palette on another thread can
  // finish.
  if (fiowin::RemoveHandle<Palette>(object) != nullptr) return TRUE;
  if (fiowin::DeleteBrush(object)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

}  // extern "C"
