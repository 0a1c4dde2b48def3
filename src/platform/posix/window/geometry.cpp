// Window rectangles, moves and coordinate mapping, and the rectangle helpers.
#include <algorithm>

#include "window.h"

namespace fiowin {
namespace {

// Moves and sizes window to rect (in its parent's client coordinates).
void PlaceWindowObject(Window& window, RECT rect, bool redraw) {
  // The size comparison has to come before window.rect is overwritten; after that both sides would
  // be equal and no resize would be noticed.
  bool resized = rect.right - rect.left != window.rect.right - window.rect.left ||
                 rect.bottom - rect.top != window.rect.bottom - window.rect.top;
  window.rect = rect;
  // A window without pixels stays without a surface; an existing surface has to follow the new
  // client size.
  if (resized && !window.surface.pixels.empty()) {
    window.surface.Resize(ClientWidth(window), ClientHeight(window));
  }
  // Painting is only requested here. The parent is marked too, since a moved window uncovers part
  // of it.
  if (redraw) {
    window.dirty = true;
    if (std::shared_ptr<Window> parent = FindWindowObject(window.parent)) parent->dirty = true;
  }
  // WM_SIZE goes out last, so its handler already finds the new rectangle and surface. A pure move
  // sends none.
  if (resized) {
    SendMessageA(window.handle, WM_SIZE, 0,
                 MAKELPARAM(static_cast<WORD>(ClientWidth(window)),
                            static_cast<WORD>(ClientHeight(window))));
  }
}

}  // namespace
}  // namespace fiowin

using fiowin::FindWindowObject;
using fiowin::Window;

extern "C" {

BOOL GetWindowRect(HWND window, LPRECT rect) {
  std::shared_ptr<Window> object = FindWindowObject(window);
  if (object == nullptr || rect == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = object->rect;
  // A child's rect is relative to its parent's client area: (10,20)-(60,40) under a client origin
  // of (104,130) becomes (114,150)-(164,170). A top-level rect is returned as stored.
  if (object->IsChild()) {
    if (std::shared_ptr<Window> parent = FindWindowObject(object->parent)) {
      POINT origin = fiowin::ClientOriginOnScreen(*parent);
      OffsetRect(rect, origin.x, origin.y);
    }
  }
  return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect) {
  std::shared_ptr<Window> object = FindWindowObject(window);
  if (object == nullptr || rect == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  SetRect(rect, 0, 0, fiowin::ClientWidth(*object), fiowin::ClientHeight(*object));
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  std::shared_ptr<Window> object = FindWindowObject(window);
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Negative sizes count as zero: x 10 with width -5 gives right 10, so the stored rectangle is
  // never inverted.
  fiowin::PlaceWindowObject(*object, RECT{x, y, x + std::max(0, width), y + std::max(0, height)},
                            repaint != FALSE);
  return TRUE;
}

// Z order is not modelled; insertAfter is ignored.
BOOL SetWindowPos(HWND window, HWND /*insertAfter*/, int x, int y, int width, int height,
                  UINT flags) {
  std::shared_ptr<Window> object = FindWindowObject(window);
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Starting from the current rectangle lets each flag keep its half. With (10,10)-(110,60) and a
  // request for 50,20,200,80, SWP_NOSIZE gives (50,20)-(150,70) and SWP_NOMOVE gives
  // (10,10)-(210,90). The move comes first because the size is measured from the new corner.
  RECT rect = object->rect;
  if ((flags & SWP_NOMOVE) == 0) OffsetRect(&rect, x - rect.left, y - rect.top);
  if ((flags & SWP_NOSIZE) == 0) {
    rect.right = rect.left + std::max(0, width);
    rect.bottom = rect.top + std::max(0, height);
  }
  fiowin::PlaceWindowObject(*object, rect, (flags & SWP_NOREDRAW) == 0);
  // Visibility changes after placement; with both flags set the window ends up hidden.
  if ((flags & SWP_SHOWWINDOW) != 0) ShowWindow(window, SW_SHOWNA);
  if ((flags & SWP_HIDEWINDOW) != 0) ShowWindow(window, SW_HIDE);
  return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
  std::shared_ptr<Window> object = FindWindowObject(window);
  if (object == nullptr || point == nullptr) return FALSE;
  POINT origin = fiowin::ClientOriginOnScreen(*object);
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point) {
  std::shared_ptr<Window> object = FindWindowObject(window);
  if (object == nullptr || point == nullptr) return FALSE;
  POINT origin = fiowin::ClientOriginOnScreen(*object);
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

// NULL on either side stands for the screen. The result is the vertical shift
// in the high word and the horizontal one in the low word, as on Windows.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  // The shift is from's client origin minus to's: (100,50) and (30,20) give (70,30), returned as
  // 0x001E0046. Both handles are looked up before any point changes, so a failed lookup leaves the
  // points untouched.
  POINT shift{0, 0};
  if (from != nullptr) {
    std::shared_ptr<Window> object = FindWindowObject(from);
    if (object == nullptr) return 0;
    POINT origin = fiowin::ClientOriginOnScreen(*object);
    shift.x += origin.x;
    shift.y += origin.y;
  }
  if (to != nullptr) {
    std::shared_ptr<Window> object = FindWindowObject(to);
    if (object == nullptr) return 0;
    POINT origin = fiowin::ClientOriginOnScreen(*object);
    shift.x -= origin.x;
    shift.y -= origin.y;
  }
  for (UINT i = 0; points != nullptr && i < count; ++i) {
    points[i].x += shift.x;
    points[i].y += shift.y;
  }
  // Negative shifts are cut to 16 bits, -5 becoming 0xFFFB, so the caller has to read each half as
  // a signed short.
  return MAKELONG(static_cast<WORD>(shift.x), static_cast<WORD>(shift.y));
}

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (rect == nullptr) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

// Negative amounts shrink without a limit: a width of 4 with dx -3 becomes -2, which IsRectEmpty
// reports as empty.
BOOL InflateRect(LPRECT rect, int dx, int dy) {
  if (rect == nullptr) return FALSE;
  rect->left -= dx;
  rect->top -= dy;
  rect->right += dx;
  rect->bottom += dy;
  return TRUE;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
  if (rect == nullptr) return FALSE;
  rect->left += dx;
  rect->top += dy;
  rect->right += dx;
  rect->bottom += dy;
  return TRUE;
}

BOOL IsRectEmpty(LPCRECT rect) {
  return rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top;
}

// Right and bottom are exclusive: (0,0)-(10,10) holds (9,9) but not (10,10), so adjoining
// rectangles share no point.
BOOL PtInRect(LPCRECT rect, POINT point) {
  return rect != nullptr && point.x >= rect->left && point.x < rect->right &&
         point.y >= rect->top && point.y < rect->bottom;
}

}  // extern "C"
