/*
 * Fills rectangles by drawing empty opaque text, which needs no brush, and builds frames from four
 * such fills.
 */
#include "framework/dc.h"

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  // The device context keeps this background colour afterwards.
  SetBkColor(m_hDC, color);
  RECT rect;
  SetRect(&rect, x, y, x + cx, y + cy);
  ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
  FillSolidRect(x, y, cx - 1, 1, topLeft);
  FillSolidRect(x, y, 1, cy - 1, topLeft);
  FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
  FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}
