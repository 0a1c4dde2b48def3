/*
 * Centres a window on a rectangle in screen coordinates, then clamps each axis separately to the
 * screen.
 */
#include "ui/place_window.h"

void PlaceWindow(HWND window, HWND reference) {
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  RECT rect;
  GetWindowRect(window, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;

  RECT around;
  if (reference == nullptr || !IsWindowVisible(reference) || !GetWindowRect(reference, &around)) {
    SetRect(&around, 0, 0, screenWidth, screenHeight);
  }
  // A reference from 100 to 500 and a width of 200 give 300 - 100 = 200.
  int x = (around.left + around.right) / 2 - width / 2;
  int y = (around.top + around.bottom) / 2 - height / 2;
  if (x < 0) x = 0;
  if (x > screenWidth - width) x = screenWidth - width;
  if (y < 0) y = 0;
  if (y > screenHeight - height) y = screenHeight - height;
  // These are screen coordinates, which MoveWindow expects for a top-level window.
  MoveWindow(window, x, y, width, height, FALSE);
}
