// Placement of the Properties dialog: centred over a reference window, or the
// screen when there is none or it is hidden, and kept on the screen.
#pragma once

#include "platform/win32.h"

// Moves window, without resizing or repainting it. The window starts at the
// screen's left and top edges at the least, unless it is larger than the
// screen, where its right and bottom edges win.
void PlaceWindow(HWND window, HWND reference);
