// Drawing on a device context: opaque solid fills and the two-colour 3-D frame
// of a rectangle.
#pragma once

#include "platform/win32.h"

class CDC {
 public:
  explicit CDC(HDC dc) : m_hDC(dc) {}

  // An opaque rectangle of color at x, y of cx by cy pixels.
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
  // Four 1-pixel lines: in topLeft the top edge (cx - 1 pixels) and the left
  // edge (cy - 1 pixels), in bottomRight the right edge (cy pixels) and the
  // bottom edge (cx pixels).
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);

  HDC m_hDC;
};
