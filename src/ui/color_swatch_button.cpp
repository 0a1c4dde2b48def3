/*
 * Paints an owner-drawn button: DrawItem picks one of two face painters by the system's major
 * version, then lays a rectangle of the button's colour over the middle. Both painters take the
 * same position, size and pressed state and read the system colours afresh on each call. The face
 * has to come first, since it fills the area that the swatch then covers.
 */
#include "ui/color_swatch_button.h"

#include "framework/dc.h"

namespace {

// The frame that systems from major version 4 on draw around a button face.
void DrawFlatStyleFace(CDC& dc, int x, int y, int cx, int cy, bool pressed) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
  dc.FillSolidRect(x, y, cx, cy, face);
  if (pressed) {
    // The first colour goes to the top and left edges, the second to the bottom and right, so dark
    // before light looks sunken.
    dc.Draw3dRect(x, y, cx, cy, frame, highlight);
    dc.Draw3dRect(x + 1, y + 1, cx - 2, cy - 2, shadow, face);
  } else {
    dc.Draw3dRect(x, y, cx, cy, highlight, frame);
    dc.Draw3dRect(x + 1, y + 1, cx - 2, cy - 2, face, shadow);
  }
}

// The earlier button: a window-frame border without its corner pixels around
// a face with a raised or sunken edge.
void DrawBorderedFace(CDC& dc, int x, int y, int cx, int cy, bool pressed) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
  // Each border line stops one pixel short of both ends: for a width of 10 the top line covers 8
  // pixels from x + 1.
  dc.FillSolidRect(x + 1, y, cx - 2, 1, frame);
  dc.FillSolidRect(x + 1, y + cy - 1, cx - 2, 1, frame);
  dc.FillSolidRect(x, y + 1, 1, cy - 2, frame);
  dc.FillSolidRect(x + cx - 1, y + 1, 1, cy - 2, frame);
  // From here on the rectangle is the inside of the border.
  x += 1;
  y += 1;
  cx -= 2;
  cy -= 2;
  dc.FillSolidRect(x, y, cx, cy, face);
  if (pressed) {
    dc.Draw3dRect(x, y, cx, cy, shadow, face);
  } else {
    dc.Draw3dRect(x, y, cx, cy, highlight, shadow);
    dc.Draw3dRect(x + 1, y + 1, cx - 2, cy - 2, face, shadow);
  }
}

}  // namespace

void CColorSwatchButton::DrawItem(LPDRAWITEMSTRUCT item) {
  CDC dc(item->hDC);
  const RECT& r = item->rcItem;
  const int cx = r.right - r.left;
  const int cy = r.bottom - r.top;
  const bool pressed = (item->itemState & ODS_SELECTED) != 0;
  const DWORD majorVersion = LOBYTE(LOWORD(GetVersion()));
  if (majorVersion >= 4) {
    DrawFlatStyleFace(dc, r.left, r.top, cx, cy, pressed);
  } else {
    DrawBorderedFace(dc, r.left, r.top, cx, cy, pressed);
  }

  RECT swatch = {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
  // A new brush is made for each paint, so it must be deleted below or GDI handles leak.
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(item->hDC, &swatch, brush);
  DeleteObject(brush);
}
