// How a user's click acts on a control, for the scripted input.
#pragma once

#include "window.h"

namespace fiowin {

// Clicks control as a user would; false when it is hidden, disabled or takes no clicks.
bool ClickControl(HWND control);

// A push button, default or not (not owner-drawn).
bool IsPushButton(const Window& window);

}  // namespace fiowin
