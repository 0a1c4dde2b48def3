// GDI on windows' surfaces: system colours, solid brushes, device contexts of
// windows, opaque fills and pixels, and painting (invalidation and WM_PAINT).
#include "gdi_surface.h"

#include <algorithm>
#include <array>
#include <optional>

#include "window.h"

namespace fiowin {
namespace {

// The classic 3-D scheme.
constexpr std::array<COLORREF, 23> kSystemColors = {
    0xC8C8C8,  // COLOR_SCROLLBAR
    0x808000,  // COLOR_BACKGROUND
    0x800000,  // COLOR_ACTIVECAPTION
    0x808080,  // COLOR_INACTIVECAPTION
    0xC0C0C0,  // COLOR_MENU
    0xFFFFFF,  // COLOR_WINDOW
    0x000000,  // COLOR_WINDOWFRAME
    0x000000,  // COLOR_MENUTEXT
    0x000000,  // COLOR_WINDOWTEXT
    0xFFFFFF,  // COLOR_CAPTIONTEXT
    0xC0C0C0,  // COLOR_ACTIVEBORDER
    0xC0C0C0,  // COLOR_INACTIVEBORDER
    0x808080,  // COLOR_APPWORKSPACE
    0x800000,  // COLOR_HIGHLIGHT
    0xFFFFFF,  // COLOR_HIGHLIGHTTEXT
    0xC0C0C0,  // COLOR_BTNFACE
    0x808080,  // COLOR_BTNSHADOW
    0x808080,  // COLOR_GRAYTEXT
    0x000000,  // COLOR_BTNTEXT
    0xC0C0C0,  // COLOR_INACTIVECAPTIONTEXT
    0xFFFFFF,  // COLOR_BTNHIGHLIGHT
    0x000000,  // COLOR_3DDKSHADOW
    0xC0C0C0,  // COLOR_3DLIGHT
};

class Brush : public HandleObject {
 public:
  static constexpr HandleKind kKind = HandleKind::kBrush;
  Brush(COLORREF c, bool s) : color(c), stock(s) {}
  const COLORREF color;
  const bool stock;  // a system colour brush: deleting it leaves it usable
};

// Holds the window's handle, not the window, so a device context does not keep its window alive
// and each use looks it up again. The background colour belongs to the context: every new one
// starts with white.
class WindowDC : public HandleObject {
 public:
  static constexpr HandleKind kKind = HandleKind::kWindowDC;
  explicit WindowDC(HWND w) : window(w) {}
  const HWND window;
  COLORREF background = 0xFFFFFF;
};

bool ValidColorIndex(int index) {
  return index >= 0 && index < static_cast<int>(kSystemColors.size());
}

// The surface behind dc, sized to its window's client area.
std::shared_ptr<Window> SurfaceWindow(HDC dc, std::shared_ptr<WindowDC>* context = nullptr) {
  std::shared_ptr<WindowDC> object = FindHandle<WindowDC>(dc);
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::shared_ptr<Window> window = FindWindowObject(object->window);
  // The context can outlive its window; drawing through it then fails.
  if (window == nullptr) return nullptr;
  // Done at each use, so that the surface follows a window whose size has changed since the last
  // drawing.
  PrepareSurface(*window);
  if (context != nullptr) *context = object;
  return window;
}

// The colour of a brush handle, or of a system colour given as index + 1.
std::optional<COLORREF> BrushColor(HBRUSH brush) {
  // Small values are not handles but system colour indexes plus 1, the offset keeping index 0
  // apart from a null brush. The value 16 means index 15, COLOR_BTNFACE, and gives 0xC0C0C0. Only
  // values outside 1 to 23 are looked up as handles.
  uintptr_t value = reinterpret_cast<uintptr_t>(brush);
  if (value >= 1 && value <= kSystemColors.size()) return kSystemColors[value - 1];
  std::shared_ptr<Brush> object = FindHandle<Brush>(brush);
  if (object == nullptr) return std::nullopt;
  return object->color;
}

}  // namespace

// Brings the surface to the client size, each side limited to kMaxSurfaceSide. It is resized only
// when the size differs or no pixels exist yet, so what was drawn before survives repeated calls.
void PrepareSurface(Window& window) {
  int width = std::min(ClientWidth(window), kMaxSurfaceSide);
  int height = std::min(ClientHeight(window), kMaxSurfaceSide);
  if (window.surface.width != width || window.surface.height != height ||
      window.surface.pixels.empty()) {
    window.surface.Resize(width, height);
  }
}

// Returns whether object is a brush, not whether it was removed: a system colour brush reports
// success and keeps its handle, which GetSysColorBrush goes on handing out.
bool DeleteBrush(HGDIOBJ object) {
  std::shared_ptr<Brush> brush = FindHandle<Brush>(object);
  if (brush == nullptr) return false;
  if (!brush->stock) RemoveHandle<Brush>(object);
  return true;
}

}  // namespace fiowin

using fiowin::Window;

extern "C" {

// An index out of range gives 0, which cannot be told from black.
DWORD GetSysColor(int index) {
  return fiowin::ValidColorIndex(index) ? fiowin::kSystemColors[index] : 0;
}

HBRUSH GetSysColorBrush(int index) {
  // Each system brush is made at its first request and the same handle is returned from then on.
  // This relies on the stock flag, since deleting a brush would otherwise leave a dead handle in
  // the array. A failed creation stores null and is tried again next time.
  static std::array<HBRUSH, fiowin::kSystemColors.size()> brushes{};
  if (!fiowin::ValidColorIndex(index)) return nullptr;
  if (brushes[index] == nullptr) {
    brushes[index] = static_cast<HBRUSH>(
        fiowin::AddHandle(std::make_shared<fiowin::Brush>(fiowin::kSystemColors[index], true)));
  }
  return brushes[index];
}

HBRUSH CreateSolidBrush(COLORREF color) {
  try {
    // The mask keeps the three colour bytes and drops the top one, so stored colours compare equal
    // to pixels read back.
    HBRUSH brush = static_cast<HBRUSH>(
        fiowin::AddHandle(std::make_shared<fiowin::Brush>(color & 0x00FFFFFF, false)));
    if (brush == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return brush;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  std::optional<COLORREF> color = fiowin::BrushColor(brush);
  std::shared_ptr<Window> window = fiowin::SurfaceWindow(dc);
  // Any of the three failures reports ERROR_INVALID_PARAMETER, which replaces the error that
  // SurfaceWindow set for a bad context.
  if (window == nullptr || rect == nullptr || !color) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  window->surface.Fill(*rect, *color);
  return 1;
}

// Returns the old colour so that the caller can restore it. The colour only matters to
// ExtTextOutA; FillRect takes its own from the brush.
COLORREF SetBkColor(HDC dc, COLORREF color) {
  std::shared_ptr<fiowin::WindowDC> context;
  if (fiowin::SurfaceWindow(dc, &context) == nullptr) return CLR_INVALID;
  COLORREF old = context->background;
  context->background = color & 0x00FFFFFF;
  return old;
}

COLORREF GetBkColor(HDC dc) {
  std::shared_ptr<fiowin::WindowDC> context;
  if (fiowin::SurfaceWindow(dc, &context) == nullptr) return CLR_INVALID;
  return context->background;
}

// The surfaces hold fills only: the opaque rectangle is drawn, text is not
// supported (the renderer draws control texts).
BOOL ExtTextOutA(HDC dc, int /*x*/, int /*y*/, UINT options, const RECT* rect, LPCSTR /*text*/,
                 UINT count, const INT* /*dx*/) {
  std::shared_ptr<fiowin::WindowDC> context;
  std::shared_ptr<Window> window = fiowin::SurfaceWindow(dc, &context);
  if (window == nullptr) return FALSE;
  // Refused before the rectangle is filled, so a call with text changes nothing. With count 0 and
  // ETO_OPAQUE the function is a plain fill in the background colour, which needs no brush.
  if (count != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if ((options & ETO_OPAQUE) != 0 && rect != nullptr) {
    window->surface.Fill(*rect, context->background);
  }
  return TRUE;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  std::shared_ptr<Window> window = fiowin::SurfaceWindow(dc);
  // CLR_INVALID has its top byte set, so it cannot be mistaken for a colour that SetPixel stored,
  // which has only 24 bits.
  if (window == nullptr || !window->surface.Contains(x, y)) return CLR_INVALID;
  return window->surface.At(x, y);
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  std::shared_ptr<Window> window = fiowin::SurfaceWindow(dc);
  if (window == nullptr || !window->surface.Contains(x, y)) return CLR_INVALID;
  window->surface.At(x, y) = color & 0x00FFFFFF;
  return color & 0x00FFFFFF;
}

// Makes a new context at every call, to be given back with ReleaseDC. NULL is refused: there is no
// context for the whole screen.
HDC GetDC(HWND window) {
  if (window == nullptr || !IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  try {
    HDC dc = static_cast<HDC>(fiowin::AddHandle(std::make_shared<fiowin::WindowDC>(window)));
    if (dc == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return dc;
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

int ReleaseDC(HWND window, HDC dc) {
  std::shared_ptr<fiowin::WindowDC> context = fiowin::FindHandle<fiowin::WindowDC>(dc);
  // A context is released only together with the window it was made for; with another window it
  // stays valid.
  if (context == nullptr || context->window != window) return 0;
  fiowin::RemoveHandle<fiowin::WindowDC>(dc);
  return 1;
}

// Returns the handle stored in the context without checking that the window still exists.
HWND WindowFromDC(HDC dc) {
  std::shared_ptr<fiowin::WindowDC> context = fiowin::FindHandle<fiowin::WindowDC>(dc);
  return context == nullptr ? nullptr : context->window;
}

// The whole window waits for painting (rect and erase make no difference here);
// NULL invalidates every window.
BOOL InvalidateRect(HWND window, LPCRECT /*rect*/, BOOL /*erase*/) {
  if (window == nullptr) {
    std::vector<HWND> windows = fiowin::TopLevelWindows();
    // The list grows while it is walked, so that children at every depth are reached: for
    // top-level windows A and B, a child of A is appended and visited after B. It goes by index
    // because inserting can move the elements and would invalidate iterators.
    for (size_t i = 0; i < windows.size(); ++i) {
      if (std::shared_ptr<Window> object = fiowin::FindWindowObject(windows[i])) {
        object->dirty = true;
        windows.insert(windows.end(), object->children.begin(), object->children.end());
      }
    }
    return TRUE;
  }
  std::shared_ptr<Window> object = fiowin::FindWindowObject(window);
  if (object == nullptr) return FALSE;
  // Marks this window alone, not its children, and paints nothing yet.
  object->dirty = true;
  return TRUE;
}

BOOL UpdateWindow(HWND window) {
  std::shared_ptr<Window> object = fiowin::FindWindowObject(window);
  if (object == nullptr) return FALSE;
  // WM_PAINT is sent directly, so the painting is done when the call returns. A hidden window is
  // not painted and stays marked.
  if (object->dirty && IsWindowVisible(window)) SendMessageA(window, WM_PAINT, 0, 0);
  // Children follow their parent, so they paint over it. The copy is needed because a paint
  // handler may change the list of children.
  for (HWND child : std::vector<HWND>(object->children)) UpdateWindow(child);
  return TRUE;
}

// Reads the surface as it was last drawn: unlike GetPixel it needs no device context and does not
// resize the surface first, so looking at a pixel changes nothing.
COLORREF FioGetWindowPixel(HWND window, int x, int y) {
  std::shared_ptr<Window> object = fiowin::FindWindowObject(window);
  if (object == nullptr || !object->surface.Contains(x, y)) return CLR_INVALID;
  return object->surface.At(x, y);
}

}  // extern "C"
