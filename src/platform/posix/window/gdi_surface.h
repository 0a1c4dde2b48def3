// What the rest of libfiowin needs of the window surfaces' GDI.
#pragma once

#include "window.h"

namespace fiowin {

// Gives window a surface of its client area's size (kept when it has one).
void PrepareSurface(Window& window);

// DeleteObject's part for brushes: true when object is a brush (a system
// colour brush stays usable, as deleting a stock object is harmless).
bool DeleteBrush(HGDIOBJ object);

}  // namespace fiowin
