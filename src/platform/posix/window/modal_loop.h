// The modal loop: what stands in for a user in front of a modal window.
#pragma once

#include "window.h"

namespace fiowin {

// Applies the queued user actions to dialog until it ends; when they run out
// first, closes it as the close box would, and ends it with IDCANCEL if even
// that leaves it open.
void RunModalLoop(HWND dialog);

}  // namespace fiowin
